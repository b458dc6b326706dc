/*
 * Checks IsCallerAllowed against a table of peer credentials taken from this machine's user
 * database. The table uses the "nobody" user, a group it does not hold, and a uid that no user
 * has. It then checks a user who belongs to a group only as a listed supplementary member, if the
 * database has one. LookupGroup is checked with a known group, an unknown name and an empty name.
 */
#include "bmm/PeerCheck.h"

#include "bmm/tests/PeerTestHelpers.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace slwbmm::test {
namespace {

TEST(PeerCheck, RootAndMembersOfTheGroupAreServedAndNobodyElse)
{
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr) << "the user database has no \"nobody\"";
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;
    const std::string name = nobody->pw_name;
    const auto lacked = GroupLackedBy(name.c_str(), gid);
    ASSERT_TRUE(lacked.has_value());
    // No user has this uid, so the case can be allowed only through the gid it runs with, as the
    // last two cases show.
    const uid_t unknownUid = 3999999; // in no user database

    struct Case {
        const char* what;
        PeerCredentials peer;
        std::optional<gid_t> group;
        bool allowed;
    };
    // Root is served whether or not a group is configured, and even from outside it.
    const Case cases[] = {
        {"root without a group", {1, 0, 0}, std::nullopt, true},
        {"root outside the group", {1, 0, 0}, lacked->first, true},
        {"a user whose own group it is", {1, uid, gid}, gid, true},
        {"a user outside the group", {1, uid, gid}, lacked->first, false},
        {"a user when no group exists", {1, uid, gid}, std::nullopt, false},
        {"an unknown user running with the group", {1, unknownUid, lacked->first}, lacked->first, true},
        {"an unknown user without it", {1, unknownUid, gid}, lacked->first, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsCallerAllowed(c.peer, c.group), c.allowed) << c.what;

    // A supplementary member, as the user database lists it.
    ::setgrent();
    std::optional<std::pair<uid_t, gid_t>> member; // the member's uid and primary group
    gid_t supplementary = 0;
    // Looks for a non-root user named in some group's member list whose primary group is a
    // different one, so only the supplementary membership can admit them.
    while (const group* g = ::getgrent()) {
        for (char** m = g->gr_mem; m && *m && !member; ++m) {
            const passwd* pw = ::getpwnam(*m);
            if (pw && pw->pw_uid != 0 && pw->pw_gid != g->gr_gid) {
                member = std::make_pair(pw->pw_uid, pw->pw_gid);
                supplementary = g->gr_gid;
            }
        }
        if (member)
            break;
    }
    ::endgrent();
    // This part is skipped on machines whose group database lists no such member.
    if (member) {
        EXPECT_TRUE(IsCallerAllowed({1, member->first, member->second}, supplementary));
    }
}

TEST(PeerCheck, GroupsAreLookedUpByName)
{
    // Whatever name gid 0 has, looking that name up must give back 0.
    EXPECT_EQ(LookupGroup(GroupName(0)), std::optional<gid_t>(0));
    EXPECT_EQ(LookupGroup("no-such-group-slwbmm-test"), std::nullopt);
    EXPECT_EQ(LookupGroup(""), std::nullopt);
}

} // namespace
} // namespace slwbmm::test
