// Users and groups of this machine that the peer-check tests can rely on.
#pragma once

#include <grp.h>
#include <optional>
#include <pwd.h>
#include <string>
#include <sys/types.h>
#include <vector>

namespace slwbmm::test {

inline std::vector<gid_t> GroupsOf(const char* user, gid_t primary)
{
    std::vector<gid_t> groups(256);
    int count = static_cast<int>(groups.size());
    if (::getgrouplist(user, primary, groups.data(), &count) < 0)
        return {};
    groups.resize(static_cast<size_t>(count));
    return groups;
}

// A group of the database that `user` is not a member of (primary or supplementary).
inline std::optional<std::pair<gid_t, std::string>> GroupLackedBy(const char* user, gid_t primary)
{
    const std::vector<gid_t> held = GroupsOf(user, primary);
    std::optional<std::pair<gid_t, std::string>> found;
    ::setgrent();
    while (const group* g = ::getgrent()) {
        bool member = false;
        for (const gid_t h : held)
            member = member || h == g->gr_gid;
        if (!member) {
            found = std::make_pair(g->gr_gid, std::string(g->gr_name));
            break;
        }
    }
    ::endgrent();
    return found;
}

inline std::string GroupName(gid_t gid)
{
    const group* g = ::getgrgid(gid);
    return g ? g->gr_name : std::string();
}

} // namespace slwbmm::test
