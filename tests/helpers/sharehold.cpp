// Another node on the same files, for tests: opens a file in a DOS sharing
// mode (or takes a lock file), tells its parent, holds on, then exits.
//
//   lotrin_sharehold <path> <mode> <ms>
//
// mode: rw-denywrite, rw-denynone, r-denywrite, r-denynone, or lock (an
// exclusive FileLock on <path>). Prints "held\n" once the file is held,
// then holds it for <ms> milliseconds, or until standard input reaches its
// end when <ms> is 0. Exit status: 0, the DOS result when the open failed,
// 5 when the lock could not be taken, 64 for bad arguments.
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/files.h"

namespace {

using lotrin::plat::Access;
using lotrin::plat::Share;

struct Mode {
  const char* name;
  Access access;
  Share share;
};

constexpr Mode kModes[] = {
    {"rw-denywrite", Access::kReadWrite, Share::kDenyWrite},
    {"rw-denynone", Access::kReadWrite, Share::kDenyNone},
    {"r-denywrite", Access::kRead, Share::kDenyWrite},
    {"r-denynone", Access::kRead, Share::kDenyNone},
};

bool WriteAll(int fd, const char* s, std::size_t n) {
  while (n > 0) {
    const ssize_t w = write(fd, s, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    s += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

void Hold(long ms) {
  if (ms > 0) {
    timespec ts{ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
    return;
  }
  char buf[256];
  for (;;) {
    const ssize_t r = read(0, buf, sizeof buf);
    if (r == 0 || (r < 0 && errno != EINTR)) return;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s <path> <mode> <ms>\n", argv[0]);
    return 64;
  }
  char* end = nullptr;
  const long ms = std::strtol(argv[3], &end, 10);
  if (end == argv[3] || *end != '\0' || ms < 0 || ms > 3600000) {
    std::fprintf(stderr, "bad time: %s\n", argv[3]);
    return 64;
  }
  const char* held = "held\n";
  if (std::strcmp(argv[2], "lock") == 0) {
    lotrin::plat::FileLock lock;
    if (!lotrin::plat::LockAcquire(lock, argv[1], 0)) return 5;
    if (!WriteAll(1, held, std::strlen(held))) return 1;
    Hold(ms);
    lotrin::plat::LockRelease(lock);
    return 0;
  }
  for (const Mode& m : kModes) {
    if (std::strcmp(argv[2], m.name) != 0) continue;
    lotrin::plat::DosFile f;
    const int rc = lotrin::plat::FileOpen(f, argv[1], m.access, m.share);
    if (rc != lotrin::plat::kDosOk) return rc;
    if (!WriteAll(1, held, std::strlen(held))) return 1;
    Hold(ms);
    return lotrin::plat::FileClose(f);
  }
  std::fprintf(stderr, "bad mode: %s\n", argv[2]);
  return 64;
}
