#include "platform/unixsock.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace lotrin::plat {
namespace {

bool Address(const std::string& path, sockaddr_un& a) {
  a = sockaddr_un{};
  a.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof a.sun_path) return false;
  std::memcpy(a.sun_path, path.data(), path.size());
  return true;
}

}  // namespace

std::string UserSocketDir(std::string_view chosen, std::string_view name) {
  if (!chosen.empty()) return std::string(chosen);
  const char* xdg = std::getenv("XDG_RUNTIME_DIR");
  if (xdg != nullptr && xdg[0] == '/') return std::string(xdg) + "/" + std::string(name);
  const uid_t uid = geteuid();
  const std::string run = "/run/user/" + std::to_string(uid);
  struct stat st {};
  if (lstat(run.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == uid) {
    return run + "/" + std::string(name);
  }
  return "/tmp/" + std::string(name) + "-" + std::to_string(uid);
}

bool PrivateDir(const std::string& dir, std::string& problem) {
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    problem = dir + ": " + std::strerror(errno);
    return false;
  }
  struct stat st {};
  if (lstat(dir.c_str(), &st) != 0) {
    problem = dir + ": " + std::strerror(errno);
    return false;
  }
  if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 077) != 0) {
    problem = dir + " is not a directory of this user's alone";
    return false;
  }
  return true;
}

int ListenLocal(const std::string& path) {
  sockaddr_un a{};
  if (!Address(path, a)) return -1;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  struct stat st {};
  if (lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode))
    static_cast<void>(unlink(path.c_str()));
  // The socket is made with no rights for anyone else from the start.
  const mode_t old = umask(077);
  const int b = bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a);
  umask(old);
  if (b != 0 || chmod(path.c_str(), 0600) != 0 || listen(fd, 4) != 0) {
    if (b == 0) static_cast<void>(unlink(path.c_str()));
    close(fd);
    return -1;
  }
  return fd;
}

int AcceptLocal(int listenFd) {
  for (;;) {
    const int fd = accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd >= 0 || errno != EINTR) return fd;
  }
}

int ConnectLocal(const std::string& path) {
  sockaddr_un a{};
  if (!Address(path, a)) return -1;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  int r;
  do {
    r = connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a);
  } while (r != 0 && errno == EINTR);
  if (r != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

bool PeerUid(int fd, uid_t& uid) {
  ucred cred{};
  socklen_t len = sizeof cred;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred) return false;
  uid = cred.uid;
  return true;
}

long SendNow(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n =
        send(fd, bytes.data() + done, bytes.size() - done, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    return -1;
  }
  return static_cast<long>(done);
}

long ReadNow(int fd, char* buf, std::size_t n) {
  for (;;) {
    const ssize_t r = recv(fd, buf, n, MSG_DONTWAIT);
    if (r > 0) return static_cast<long>(r);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
    return -1;
  }
}

}  // namespace lotrin::plat
