// Who may call slwbmm: a local process whose peer credentials show root or a member of the configured group.
#pragma once

#include <optional>
#include <string>
#include <sys/types.h>

namespace slwbmm {

struct PeerCredentials {
    pid_t pid = 0;
    uid_t uid = 0;
    gid_t gid = 0;
};

// The credentials the kernel recorded for the other end of a connected Unix-domain socket.
bool ReadPeerCredentials(int fd, PeerCredentials& peer);

// The group's id, or nothing when no such group exists.
std::optional<gid_t> LookupGroup(const std::string& name);

// Root always; otherwise a caller whose group list (the user database's, with the process's own group) holds
// `group`. Without a group only root is served.
bool IsCallerAllowed(const PeerCredentials& peer, std::optional<gid_t> group);

} // namespace slwbmm
