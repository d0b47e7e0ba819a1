// Sharing between processes: the DOS sharing modes and lock files.
//
// Sharing. An open with write access, or one that denies write to others,
// advertises that with a record lock on a byte far past any real data:
// kWriteByte for "open with write access", kDenyByte for "denies write".
// A new open tests the byte it conflicts with (F_OFD_GETLK) and takes its
// own while it holds kMutexByte, so that two opens that exclude each other
// cannot both pass the test. The mutex is a write lock for an open with
// write access and a read lock for a read-only one: a descriptor can only
// take the lock kinds its access allows, and two read-only opens never
// exclude each other anyway. Locks belong to the open file description, so
// they end with the open (also when the process is killed), and two opens
// in one process conflict as opens from two processes do. Where the kernel
// has no OFD locks (EINVAL), process-owned locks are used instead; then
// opens within one process do not see each other. A file system without
// record locks (ENOLCK) cannot enforce sharing; opens proceed there as on
// DOS without SHARE.
//
// Lock files. A whole-file record lock on a small file serialises a
// multi-step update between processes; it ends with the descriptor, so a
// killed process never leaves it held.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "platform/files.h"
#include "platform/files_internal.h"

namespace lotrin::plat {

using namespace files_internal;

namespace {

constexpr off_t kMutexByte = 0x7FFFFF00;
constexpr off_t kWriteByte = kMutexByte + 1;
constexpr off_t kDenyByte = kMutexByte + 2;  // kWriteByte and kDenyByte are adjacent

// How every open of the process treats another's share lock: the door's
// start-up sets the retries and the wait between them once, and what the
// kernel answered once holds for the process. The opens that read them sit
// under every file of every floor, so they are the process's and not a
// value passed down to each.
int gShareRetries = 0;
long gShareDelayNs = 0;
bool gClassicLocks = false;      // the kernel answered EINVAL to an OFD lock
RetryWait gRetryWait = nullptr;  // a plain sleep when none is installed
void* gRetryContext = nullptr;

void SleepNs(long ns) {
  if (ns <= 0) return;
  timespec ts{ns / 1000000000L, ns % 1000000000L};
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

// The pause between two attempts of a file operation.
void RetryPause(long ns) {
  if (ns <= 0) return;
  if (gRetryWait == nullptr) {
    SleepNs(ns);
    return;
  }
  gRetryWait(gRetryContext, static_cast<int>(std::max(1L, (ns + 500000L) / 1000000L)));
}

flock Range(short type, off_t start, off_t len) {
  flock fl{};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = start;
  fl.l_len = len;
  fl.l_pid = 0;  // OFD locks require 0
  return fl;
}

// One record-lock call; 0, or -1 with errno.
int LockCall(int fd, int ofdCmd, int classicCmd, flock& fl) {
  for (;;) {
    if (fcntl(fd, gClassicLocks ? classicCmd : ofdCmd, &fl) == 0) return 0;
    if (errno == EINTR) continue;
    if (errno == EINVAL && !gClassicLocks) {
      gClassicLocks = true;
      continue;
    }
    return -1;
  }
}

// Never waits: a lock held by another process answers at once (EAGAIN or
// EACCES), so no open or lock can hang on a process that never lets go.
int SetLock(int fd, short type, off_t start, off_t len) {
  flock fl = Range(type, start, len);
  return LockCall(fd, F_OFD_SETLK, F_SETLK, fl);
}

// 1 when an open other than this one holds a lock in the range, 0 when
// none does, -1 with errno on failure.
int HeldByOthers(int fd, off_t start, off_t len) {
  flock fl = Range(F_WRLCK, start, len);
  if (LockCall(fd, F_OFD_GETLK, F_GETLK, fl) != 0) return -1;
  return fl.l_type == F_UNLCK ? 0 : 1;
}

bool LockBusy(int err) {
  return err == EAGAIN || err == EACCES || err == EDEADLK;
}

enum class ShareTry { kTaken, kBusy, kNoLocks };

ShareTry ShareFailure(int err) {
  return LockBusy(err) ? ShareTry::kBusy : ShareTry::kNoLocks;
}

// One attempt at taking this open's share locks.
ShareTry ShareTake(int fd, bool readable, bool writer, bool denier) {
  if (!writer && !denier) return ShareTry::kTaken;  // read-only, deny none: never refused
  // A writer must find no deny-write open; a denier no open with write access.
  const off_t testStart = denier ? kWriteByte : kDenyByte;
  const off_t testLen = (writer && denier) ? 2 : 1;
  const off_t takeStart = writer ? kWriteByte : kDenyByte;
  const short mutexType = writer ? F_WRLCK : F_RDLCK;
  const short adType = readable ? F_RDLCK : F_WRLCK;

  // Another open holds the mutex only for the few calls of its own test;
  // a lock that stays on it (a foreign program's whole-file lock) is a
  // sharing conflict like any other.
  if (SetLock(fd, mutexType, kMutexByte, 1) != 0) return ShareFailure(errno);
  ShareTry result = ShareTry::kTaken;
  const int held = HeldByOthers(fd, testStart, testLen);
  if (held < 0) {
    result = ShareFailure(errno);
  } else if (held > 0) {
    result = ShareTry::kBusy;
  } else if (SetLock(fd, adType, takeStart, testLen) != 0) {
    result = ShareFailure(errno);
  }
  // A mutex that cannot be dropped stays with the open; refusing the open
  // closes it, which drops everything.
  if (SetLock(fd, F_UNLCK, kMutexByte, 1) != 0) return ShareTry::kBusy;
  return result;
}

}  // namespace

bool files_internal::ShareAcquire(int fd, bool readable, bool writer, bool denier) {
  for (int attempt = 0;; ++attempt) {
    if (ShareTake(fd, readable, writer, denier) != ShareTry::kBusy) return true;
    if (attempt >= gShareRetries) return false;
    RetryPause(gShareDelayNs);
  }
}

FileLock::FileLock(FileLock&& other) noexcept : fd(other.fd) {
  other.fd = -1;
}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    Discard(fd);
    fd = other.fd;
    other.fd = -1;
  }
  return *this;
}

FileLock::~FileLock() {
  Discard(fd);
}

void SetShareRetry(int retries, int delay) {
  gShareRetries = std::clamp(retries, 0, 1000);
  gShareDelayNs = static_cast<long>(std::clamp(delay, 0, 1000)) * 100000L;  // 10 units: 1 ms
}

void SetRetryWait(RetryWait wait, void* ctx) {
  gRetryWait = wait;
  gRetryContext = ctx;
}

bool LockAcquire(FileLock& lock, std::string_view path, int ms, int* why) {
  LockRelease(lock);
  if (why != nullptr) *why = kDosOk;
  if (path.empty() || BadName(path)) {
    if (why != nullptr) *why = kDosPathNotFound;
    return false;
  }
  const std::string real = ResolvePath(path);
  const int fd = OpenFd(real, O_RDWR | O_CREAT | O_NOFOLLOW, 0666);
  if (fd < 0) {
    if (why != nullptr) *why = WriteOpenError(errno, real);
    return false;
  }
  // Counted attempts, not a clock: a test's frozen clock must not hang us.
  const int tries = std::max(ms, 0);
  for (int i = 0;; ++i) {
    if (SetLock(fd, F_WRLCK, 0, 0) == 0 || !LockBusy(errno)) {
      // Without record locks on this file system there is nothing to wait for.
      lock.fd = fd;
      return true;
    }
    if (i >= tries) break;
    RetryPause(1000000L);
  }
  Discard(fd);
  return false;
}

void LockRelease(FileLock& lock) {
  Discard(lock.fd);
  lock.fd = -1;
}

}  // namespace lotrin::plat
