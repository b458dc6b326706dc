/*
 * Decides whether the process at the other end of a Unix-domain socket may use slwbmm.
 * ReadPeerCredentials takes pid, uid and gid from SO_PEERCRED, LookupGroup turns the configured
 * group name into a gid, and IsCallerAllowed admits uid 0, a caller whose gid is that group, or
 * one whose user's group list holds it. The user database lookups use the reentrant calls with a
 * buffer that doubles from 4 KiB on ERANGE up to 1 MiB.
 */
#include "bmm/PeerCheck.h"

#include <algorithm>
#include <grp.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace slwbmm {

bool ReadPeerCredentials(int fd, PeerCredentials& peer)
{
    ucred cred{};
    socklen_t size = sizeof cred;
    // A short size means the kernel filled less than a whole ucred.
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0 || size != sizeof cred)
        return false;
    peer.pid = cred.pid;
    peer.uid = cred.uid;
    peer.gid = cred.gid;
    return true;
}

std::optional<gid_t> LookupGroup(const std::string& name)
{
    if (name.empty())
        return std::nullopt;
    std::vector<char> buf(4096);
    group entry{};
    group* found = nullptr;
    while (true) {
        const int rc = ::getgrnam_r(name.c_str(), &entry, buf.data(), buf.size(), &found);
        // At 1 MiB the buffer stops growing and a further ERANGE falls through to the failure
        // below.
        if (rc == ERANGE && buf.size() < (1u << 20)) {
            buf.resize(buf.size() * 2);
            continue;
        }
        // An unknown name returns 0 with found left null.
        if (rc != 0 || !found)
            return std::nullopt;
        return found->gr_gid;
    }
}

namespace {

std::optional<std::string> UserName(uid_t uid)
{
    std::vector<char> buf(4096);
    passwd entry{};
    passwd* found = nullptr;
    while (true) {
        const int rc = ::getpwuid_r(uid, &entry, buf.data(), buf.size(), &found);
        if (rc == ERANGE && buf.size() < (1u << 20)) {
            buf.resize(buf.size() * 2);
            continue;
        }
        if (rc != 0 || !found)
            return std::nullopt;
        return std::string(found->pw_name);
    }
}

} // namespace

bool IsCallerAllowed(const PeerCredentials& peer, std::optional<gid_t> group)
{
    // Root is admitted even when no group is configured.
    if (peer.uid == 0)
        return true;
    if (!group)
        return false;
    if (peer.gid == *group)
        return true;
    const std::optional<std::string> name = UserName(peer.uid);
    if (!name)
        return false;
    std::vector<gid_t> groups(64);
    while (true) {
        int count = static_cast<int>(groups.size());
        // getgrouplist puts peer.gid in the list; when the array is too small it returns -1 and
        // sets count to the size needed.
        if (::getgrouplist(name->c_str(), peer.gid, groups.data(), &count) >= 0) {
            groups.resize(static_cast<size_t>(count));
            break;
        }
        // A count that did not grow, or one past 65536, denies the caller.
        if (count <= static_cast<int>(groups.size()) || count > 65536)
            return false;
        groups.resize(static_cast<size_t>(count));
    }
    return std::find(groups.begin(), groups.end(), *group) != groups.end();
}

} // namespace slwbmm
