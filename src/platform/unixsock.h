// Local stream sockets between programs of one user: a private directory
// for them, a listening socket only its owner can reach, the credentials
// of whoever connected, and sends and reads that never wait.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace lotrin::plat {

// The directory for a user's sockets named `name`: `chosen` when not empty,
// else $XDG_RUNTIME_DIR/name, else /run/user/UID/name when that runtime
// directory is the user's, else /tmp/name-UID.
std::string UserSocketDir(std::string_view chosen, std::string_view name);
// Makes the directory (mode 0700) when it is missing; true when it is a
// real directory (not a link) owned by this user that nobody else may
// enter or write. `problem` tells why not.
bool PrivateDir(const std::string& dir, std::string& problem);

// Listens on a new socket at path (mode 0600; a leftover at the path is
// replaced). Non-blocking, close-on-exec; -1 on failure.
int ListenLocal(const std::string& path);
// A connection waiting on a listening socket (non-blocking, close-on-exec),
// or -1.
int AcceptLocal(int listenFd);
// Connects to the socket at path (blocking, close-on-exec), or -1.
int ConnectLocal(const std::string& path);

// The user id of the process at the other end, false when unknown.
bool PeerUid(int fd, uid_t& uid);
// Who may connect to a program of user `own`: that user, and root.
constexpr bool PeerMayConnect(uid_t peer, uid_t own) {
  return peer == own || peer == 0;
}

// Sends what the socket takes now; the count sent, or -1 when the peer is
// gone (never a signal).
long SendNow(int fd, std::string_view bytes);
// Reads what is there now, at most n bytes: the count, 0 when nothing is
// waiting, -1 at end of file or on an error.
long ReadNow(int fd, char* buf, std::size_t n);

}  // namespace lotrin::plat
