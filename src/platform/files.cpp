// Files with DOS semantics on Linux.
//
// Names. Every component of a path is looked up in its directory without
// regard to ASCII case: an exact match wins, otherwise the first matching
// entry in byte order. Once a component is missing, the rest of the path
// keeps the spelling given (it cannot exist).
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
// Files opened for writing only are opened read-write underneath, so that
// their advertisement can be a shared lock like every other; FileRead still
// refuses them. Only where the file is not readable is it opened write-only.
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <utility>

namespace lotrin::plat {
namespace {

constexpr off_t kMutexByte = 0x7FFFFF00;
constexpr off_t kWriteByte = kMutexByte + 1;
constexpr off_t kDenyByte = kMutexByte + 2;  // kWriteByte and kDenyByte are adjacent

constexpr std::size_t kTextChunk = 4096;  // bytes a text reader asks for at once

int gShareRetries = 0;
long gShareDelayNs = 0;
bool gClassicLocks = false;  // the kernel answered EINVAL to an OFD lock
unsigned gTempCounter = 0;
RetryWait gRetryWait = nullptr;  // a plain sleep when none is installed

bool IsSep(char c) {
  return c == '/' || c == '\\';
}
char AsciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
}

bool HasLetter(std::string_view s) {
  return std::any_of(s.begin(), s.end(),
                     [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); });
}

bool SameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

// A name with a NUL in it cannot be handed to the kernel.
bool BadName(std::string_view s) {
  return s.find('\0') != std::string_view::npos;
}

// Ends with a descriptor on an error path, where nothing more can be done
// about a failing close.
void Discard(int fd) {
  if (fd >= 0 && close(fd) != 0) return;
}

// Removes a file of our own on an error path; the error being reported
// matters more than one about the clean-up.
void RemoveQuietly(const std::string& path) {
  if (unlink(path.c_str()) != 0) return;
}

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
  gRetryWait(static_cast<int>(std::max(1L, (ns + 500000L) / 1000000L)));
}

// The entry of `dir` (empty or ending in "/") that `name` means, or empty
// when there is none.
std::string MatchEntry(const std::string& dir, const std::string& name) {
  if (name.empty() || BadName(name)) return {};
  struct stat st;
  if (lstat((dir + name).c_str(), &st) == 0) return name;
  if (errno != ENOENT || !HasLetter(name)) return {};
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return {};
  std::string best;
  while (const dirent* e = readdir(d)) {
    const std::string_view n = e->d_name;
    // std::string_view compares as unsigned bytes: byte order.
    if (SameNoCase(n, name) && (best.empty() || n < best)) best = n;
  }
  closedir(d);  // fails only for a stream that is not open
  return best;
}

// The directory part of a resolved path, for "does the directory exist".
std::string ParentOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool DirExists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The DOS result for a failed open, create, erase or rename of `path`.
int DosError(int err, const std::string& path) {
  switch (err) {
    case ENOENT: return DirExists(ParentOf(path)) ? kDosFileNotFound : kDosPathNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return kDosPathNotFound;
    case EMFILE:
    case ENFILE: return kDosTooManyFiles;
    case ENOSPC:
    case EDQUOT:
    case EIO:
    case EFBIG: return kDosWriteError;
    default:  // EACCES, EPERM, EROFS, EISDIR, ETXTBSY, EBUSY, EEXIST, ...
      return kDosAccessDenied;
  }
}

// The DOS result for a failed write or truncation on an open file.
int WriteError(int err) {
  switch (err) {
    case EBADF:
    case EACCES:
    case EPERM:
    case EROFS: return kDosAccessDenied;
    default: return kDosWriteError;
  }
}

int OpenFd(const std::string& path, int flags, mode_t mode) {
  for (;;) {
    const int fd = open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY, mode);
    if (fd >= 0 || errno != EINTR) return fd;
  }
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

// Takes the share locks, with the DOS sharing retries; false on a conflict.
bool ShareAcquire(int fd, bool readable, bool writer, bool denier) {
  for (int attempt = 0;; ++attempt) {
    if (ShareTake(fd, readable, writer, denier) != ShareTry::kBusy) return true;
    if (attempt >= gShareRetries) return false;
    RetryPause(gShareDelayNs);
  }
}

enum OpenKind { kOpenExisting, kOpenCreate, kOpenNew, kOpenAppend };

int OpenDos(DosFile& f, std::string_view path, Access access, Share share, OpenKind kind) {
  if (f.fd >= 0) FileClose(f);
  if (BadName(path)) return kDosPathNotFound;
  const std::string real = ResolvePath(path);
  int flags = access == Access::kRead ? O_RDONLY : O_RDWR;
  if (kind == kOpenCreate) flags |= O_CREAT;
  if (kind == kOpenNew) flags |= O_CREAT | O_EXCL;
  if (kind == kOpenAppend) flags |= O_APPEND;
  int fd = OpenFd(real, flags, 0666);
  bool readable = true;
  if (fd < 0 && errno == EACCES && access == Access::kWrite) {
    fd = OpenFd(real, (flags & ~O_ACCMODE) | O_WRONLY, 0666);
    readable = false;
  }
  if (fd < 0) return DosError(errno, real);

  struct stat st;
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    Discard(fd);
    return kDosAccessDenied;
  }
  if (!ShareAcquire(fd, readable, access != Access::kRead, share == Share::kDenyWrite)) {
    Discard(fd);
    return kDosAccessDenied;
  }
  // A create truncates only once the sharing check let it in.
  if (kind == kOpenCreate) {
    int rc;
    while ((rc = ftruncate(fd, 0)) != 0 && errno == EINTR) {
    }
    if (rc != 0) {
      const int err = errno;
      Discard(fd);
      return WriteError(err);
    }
  }
  if (kind == kOpenAppend && lseek(fd, 0, SEEK_END) < 0) {
    Discard(fd);
    return kDosAccessDenied;
  }
  f.fd = fd;
  f.access = access;
  f.path = real;
  return kDosOk;
}

}  // namespace

DosFile::DosFile(DosFile&& other) noexcept
    : fd(other.fd), access(other.access), path(std::move(other.path)) {
  other.fd = -1;
}

DosFile& DosFile::operator=(DosFile&& other) noexcept {
  if (this != &other) {
    Discard(fd);
    fd = other.fd;
    access = other.access;
    path = std::move(other.path);
    other.fd = -1;
  }
  return *this;
}

DosFile::~DosFile() {
  Discard(fd);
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

std::string ResolvePath(std::string_view dosPath) {
  std::string out;
  std::size_t i = 0;
  const std::size_t n = dosPath.size();
  if (n > 0 && IsSep(dosPath[0])) out.push_back('/');
  bool matching = true;
  while (i < n) {
    while (i < n && IsSep(dosPath[i])) ++i;
    if (i >= n) break;
    std::size_t j = i;
    while (j < n && !IsSep(dosPath[j])) ++j;
    std::string comp(dosPath.substr(i, j - i));
    if (matching) {
      std::string found = MatchEntry(out, comp);
      if (found.empty()) {
        matching = false;
      } else {
        comp = std::move(found);
      }
    }
    out += comp;
    if (j < n) out += '/';
    i = j;
  }
  return out;
}

int FileOpen(DosFile& f, std::string_view path, Access access, Share share) {
  return OpenDos(f, path, access, share, kOpenExisting);
}

int FileCreate(DosFile& f, std::string_view path, Share share) {
  return OpenDos(f, path, Access::kReadWrite, share, kOpenCreate);
}

int FileCreateNew(DosFile& f, std::string_view path, Share share) {
  return OpenDos(f, path, Access::kReadWrite, share, kOpenNew);
}

int FileAppend(DosFile& f, std::string_view path, Share share) {
  return OpenDos(f, path, Access::kWrite, share, kOpenAppend);
}

int FileClose(DosFile& f) {
  if (f.fd < 0) return kDosNotOpen;
  const int fd = f.fd;
  f.fd = -1;
  // The descriptor is gone whatever close answers; an error here is a
  // write that did not reach the disk (NFS reports them late).
  if (close(fd) != 0 && errno != EINTR) return kDosWriteError;
  return kDosOk;
}

int FileRead(DosFile& f, void* buf, std::size_t n, std::size_t* got) {
  std::size_t done = 0;
  if (got != nullptr) *got = 0;
  if (f.fd < 0) return kDosNotOpen;
  if (f.access == Access::kWrite) return kDosAccessDenied;
  char* p = static_cast<char*>(buf);
  while (done < n) {
    const ssize_t r = read(f.fd, p + done, n - done);
    if (r < 0) {
      if (errno == EINTR) continue;
      if (got != nullptr) *got = done;
      return errno == EBADF || errno == EISDIR ? kDosAccessDenied : kDosReadPastEnd;
    }
    if (r == 0) break;
    done += static_cast<std::size_t>(r);
  }
  if (got != nullptr) *got = done;
  return kDosOk;
}

int FileWrite(DosFile& f, const void* buf, std::size_t n) {
  if (f.fd < 0) return kDosNotOpen;
  if (f.access == Access::kRead) return kDosAccessDenied;
  const char* p = static_cast<const char*>(buf);
  std::size_t done = 0;
  while (done < n) {
    const ssize_t w = write(f.fd, p + done, n - done);
    if (w < 0) {
      if (errno == EINTR) continue;
      return WriteError(errno);
    }
    if (w == 0) return kDosWriteError;
    done += static_cast<std::size_t>(w);
  }
  return kDosOk;
}

int FileWriteClose(DosFile& f, const void* buf, std::size_t n) {
  const int rc = FileWrite(f, buf, n);
  const int cr = FileClose(f);
  return rc != kDosOk ? rc : cr;
}

int FileSeek(DosFile& f, std::int64_t pos) {
  if (f.fd < 0) return kDosNotOpen;
  // A position before the start can never be read: as past the end.
  if (pos < 0) return kDosReadPastEnd;
  if (lseek(f.fd, static_cast<off_t>(pos), SEEK_SET) < 0) return kDosAccessDenied;
  return kDosOk;
}

int FileTruncate(DosFile& f) {
  if (f.fd < 0) return kDosNotOpen;
  if (f.access == Access::kRead) return kDosAccessDenied;
  const off_t here = lseek(f.fd, 0, SEEK_CUR);
  if (here < 0) return kDosAccessDenied;
  for (;;) {
    if (ftruncate(f.fd, here) == 0) return kDosOk;
    if (errno != EINTR) return errno == EINVAL ? kDosAccessDenied : WriteError(errno);
  }
}

int FileReadRecord(DosFile& f, std::int64_t pos, void* buf, std::size_t n) {
  const int rc = FileSeek(f, pos);
  if (rc != kDosOk) return rc;
  std::size_t got = 0;
  const int rr = FileRead(f, buf, n, &got);
  if (rr != kDosOk) return rr;
  return got < n ? kDosReadPastEnd : kDosOk;
}

int FileErase(std::string_view path) {
  if (BadName(path)) return kDosPathNotFound;
  const std::string real = ResolvePath(path);
  if (unlink(real.c_str()) == 0) return kDosOk;
  return DosError(errno, real);
}

int FileRename(std::string_view from, std::string_view to) {
  if (BadName(from) || BadName(to)) return kDosPathNotFound;
  const std::string src = ResolvePath(from);
  struct stat st;
  if (lstat(src.c_str(), &st) != 0) return DosError(errno, src);
  const std::string dst = ResolvePath(to);
  if (dst == src) return kDosOk;  // the same name, perhaps in another case
  if (renameat2(AT_FDCWD, src.c_str(), AT_FDCWD, dst.c_str(), RENAME_NOREPLACE) == 0) {
    return kDosOk;
  }
  int err = errno;
  if (err == EINVAL || err == ENOSYS) {
    // No RENAME_NOREPLACE on this file system: test first.
    if (lstat(dst.c_str(), &st) == 0) return kDosAccessDenied;
    if (rename(src.c_str(), dst.c_str()) == 0) return kDosOk;
    err = errno;
  }
  if (err == EEXIST || err == ENOTEMPTY) return kDosAccessDenied;
  if (err == ENOENT) return kDosPathNotFound;  // the source exists: the target's directory does not
  return DosError(err, dst);
}

bool FileExists(std::string_view path) {
  if (path.empty() || BadName(path)) return false;
  struct stat st;
  return lstat(ResolvePath(path).c_str(), &st) == 0;
}

std::int64_t FileSize(std::string_view path) {
  if (path.empty() || BadName(path)) return 0;
  struct stat st;
  if (stat(ResolvePath(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  return static_cast<std::int64_t>(st.st_size);
}

bool IsDirectory(std::string_view path) {
  if (path.empty() || BadName(path)) return false;
  return DirExists(ResolvePath(path));
}

bool CanEnter(std::string_view path) {
  if (path.empty() || BadName(path)) return false;
  const std::string real = ResolvePath(path);
  return DirExists(real) && access(real.c_str(), X_OK) == 0;
}

namespace {

// Makes a new file named stem + a counter + ".tmp", never over one that is
// there: its path in `path`, its descriptor in `fd`.
int CreateTempFile(const std::string& stem, std::string& path, int& fd) {
  fd = -1;
  for (int tries = 0; tries < 100 && fd < 0; ++tries) {
    path = stem + std::to_string(gTempCounter++) + ".tmp";
    fd = OpenFd(path, O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (fd < 0 && errno != EEXIST) return DosError(errno, path);
  }
  return fd < 0 ? kDosAccessDenied : kDosOk;
}

}  // namespace

int FileReplaceBegin(PendingReplace& r, std::string_view path, std::string_view content) {
  r = PendingReplace{};
  r.failed = ReplaceStep::kCreate;
  if (path.empty() || BadName(path)) return kDosPathNotFound;
  std::string real = ResolvePath(path);
  struct stat old;
  if (lstat(real.c_str(), &old) == 0 && S_ISLNK(old.st_mode)) {
    // The new file goes beside the file the link names, keeping the link.
    if (char* target = realpath(real.c_str(), nullptr)) {
      real = target;
      std::free(target);
    }
  }
  const bool hasOld = stat(real.c_str(), &old) == 0 && S_ISREG(old.st_mode);

  const std::size_t slash = real.find_last_of('/');
  const std::string dir = slash == std::string::npos ? std::string() : real.substr(0, slash + 1);
  const std::string base =
      slash == std::string::npos ? real : real.substr(slash + 1, std::string::npos);
  const std::string stem = dir + "." + base.substr(0, 180) + "." + std::to_string(getpid()) + ".";
  std::string tmp;
  int fd = -1;
  const int made = CreateTempFile(stem, tmp, fd);
  if (made != kDosOk) return made;

  if (hasOld) {
    // Keep the old file's permission bits and, where we may, its owner.
    // A file system without them (vfat) refuses; the content matters more.
    const bool modeKept = fchmod(fd, old.st_mode & 07777) == 0;
    const bool ownerKept = (old.st_uid == geteuid() && old.st_gid == getegid()) ||
                           fchown(fd, old.st_uid, old.st_gid) == 0;
    static_cast<void>(modeKept);
    static_cast<void>(ownerKept);
  }
  DosFile tf;
  tf.fd = fd;
  tf.access = Access::kWrite;
  int rc = FileWrite(tf, content.data(), content.size());
  if (rc == kDosOk && fsync(fd) != 0 && errno != EINVAL) rc = kDosWriteError;
  const int cr = FileClose(tf);
  if (rc == kDosOk) rc = cr;
  if (rc != kDosOk) {
    RemoveQuietly(tmp);
    r.failed = ReplaceStep::kWrite;
    return rc;
  }
  r.temp = tmp;
  r.target = real;
  r.dir = dir;
  r.failed = ReplaceStep::kNone;
  return kDosOk;
}

int FileReplaceCommit(PendingReplace& r) {
  if (r.temp.empty()) return kDosNotOpen;
  if (rename(r.temp.c_str(), r.target.c_str()) != 0) {
    const int rc = DosError(errno, r.target);
    FileReplaceDrop(r);
    r.failed = ReplaceStep::kCreate;
    return rc;
  }
  r.temp.clear();
  // Make the rename itself durable; the new file is in place either way.
  const int dfd = OpenFd(r.dir.empty() ? "." : r.dir, O_RDONLY | O_DIRECTORY, 0);
  if (dfd >= 0) {
    const bool synced = fsync(dfd) == 0;  // some file systems cannot sync a directory
    static_cast<void>(synced);
    Discard(dfd);
  }
  return kDosOk;
}

void FileReplaceDrop(PendingReplace& r) {
  if (!r.temp.empty()) RemoveQuietly(r.temp);
  r.temp.clear();
}

int FileReplace(std::string_view path, std::string_view content) {
  return FileReplace(path, content, nullptr);
}

int FileReplace(std::string_view path, std::string_view content, ReplaceStep* failed) {
  PendingReplace r;
  int rc = FileReplaceBegin(r, path, content);
  if (rc == kDosOk) rc = FileReplaceCommit(r);
  if (failed != nullptr) *failed = r.failed;
  return rc;
}

int ProbeNewFile(std::string_view dir, std::string_view name) {
  if (BadName(dir) || BadName(name)) return kDosPathNotFound;
  std::string real = dir.empty() ? std::string() : ResolvePath(dir);
  if (!real.empty() && real.back() != '/') real += '/';
  if (!real.empty() && !DirExists(real)) return kDosPathNotFound;
  const std::string stem = real + "." + std::string(name) + "." + std::to_string(getpid()) + ".";
  std::string probe;
  int fd = -1;
  const int made = CreateTempFile(stem, probe, fd);
  if (made != kDosOk) return made;
  DosFile pf;
  pf.fd = fd;
  pf.access = Access::kWrite;
  int rc = FileClose(pf);
  while (unlink(probe.c_str()) != 0) {
    if (errno == EINTR) continue;
    if (rc == kDosOk) rc = DosError(errno, probe);
    break;
  }
  return rc;
}

int ProbeWritable(std::string_view path) {
  if (path.empty() || BadName(path)) return kDosPathNotFound;
  const std::string real = ResolvePath(path);
  // Non-blocking, so that a FIFO in the file's place cannot hold the door.
  const int fd = OpenFd(real, O_WRONLY | O_NONBLOCK | O_NOCTTY, 0);
  if (fd < 0) return DosError(errno, real);
  Discard(fd);
  return kDosOk;
}

namespace {

// The process number in a replacement's new-file name
// ".<name>.<pid>.<n>.tmp", or 0 when the name is not one.
pid_t ReplacementPid(std::string_view name) {
  constexpr std::string_view kTail = ".tmp";
  if (name.size() < 8 || name[0] != '.' || name.substr(name.size() - kTail.size()) != kTail) {
    return 0;
  }
  std::string_view rest = name.substr(0, name.size() - kTail.size());
  auto lastNumber = [&rest](std::string_view& digits) {
    const std::size_t dot = rest.find_last_of('.');
    if (dot == std::string_view::npos || dot == 0) return false;
    digits = rest.substr(dot + 1);
    rest = rest.substr(0, dot);
    return !digits.empty() && digits.size() <= 10 &&
           std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  std::string_view n, pid;
  if (!lastNumber(n) || !lastNumber(pid) || rest.size() < 2) return 0;
  const long long v = std::stoll(std::string(pid));
  return v > 0 && v <= 0x7FFFFFFF ? static_cast<pid_t>(v) : 0;
}

// The program a process runs, "" when that cannot be seen.
std::string ProgramOf(const std::string& proc) {
  std::string buf(4096, '\0');
  const ssize_t n = readlink((proc + "/exe").c_str(), buf.data(), buf.size());
  if (n <= 0 || static_cast<std::size_t>(n) >= buf.size()) {
    if (n > 0) errno = ENAMETOOLONG;
    return {};
  }
  buf.resize(static_cast<std::size_t>(n));
  return buf;
}

// The process that made a replacement is gone: no such process, or one
// that runs another program (its number was given out again). At start
// this process has made none yet, so its own number counts as gone too.
// A process that cannot be looked at (another user's) is taken as alive.
bool ReplacerGone(pid_t pid) {
  if (pid == getpid()) return true;
  if (kill(pid, 0) != 0) return errno == ESRCH;
  const std::string theirs = ProgramOf("/proc/" + std::to_string(pid));
  if (theirs.empty()) return errno == ENOENT;
  return theirs != ProgramOf("/proc/self");
}

}  // namespace

int RemoveStaleReplacements(std::string_view dir) {
  if (BadName(dir)) return 0;
  std::string real = dir.empty() ? std::string() : ResolvePath(dir);
  if (!real.empty() && real.back() != '/') real += '/';
  DIR* d = opendir(real.empty() ? "." : real.c_str());
  if (d == nullptr) return 0;
  std::vector<std::string> stale;
  while (const dirent* e = readdir(d)) {
    const pid_t pid = ReplacementPid(e->d_name);
    if (pid > 0 && ReplacerGone(pid)) stale.emplace_back(e->d_name);
  }
  closedir(d);  // fails only for a stream that is not open
  int removed = 0;
  for (const std::string& name : stale) {
    struct stat st;
    const std::string path = real + name;
    if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && unlink(path.c_str()) == 0) {
      ++removed;
    }
  }
  return removed;
}

int FileReadAll(DosFile& f, std::string& out) {
  out.clear();
  char buf[kTextChunk];
  for (;;) {
    std::size_t got = 0;
    const int rc = FileRead(f, buf, sizeof buf, &got);
    out.append(buf, got);
    if (rc != kDosOk) return rc;
    if (got < sizeof buf) return kDosOk;
  }
}

void SetShareRetry(int retries, int delay) {
  gShareRetries = std::clamp(retries, 0, 1000);
  gShareDelayNs = static_cast<long>(std::clamp(delay, 0, 1000)) * 100000L;  // 10 units: 1 ms
}

void SetRetryWait(RetryWait wait) {
  gRetryWait = wait;
}

bool GivesUp(GiveUp rule, int rc) {
  switch (rule) {
    case GiveUp::kOnMissing: return rc == kDosFileNotFound || rc == kDosPathNotFound;
    case GiveUp::kOnFileMissing: return rc == kDosFileNotFound;
    case GiveUp::kOnPathMissing: return rc == kDosPathNotFound;
    case GiveUp::kUnlessDenied: return rc != kDosAccessDenied;
  }
  return true;
}

int FileOpenRetry(DosFile& f, std::string_view path, Access access, Share share, int attempts,
                  GiveUp rule) {
  return RetryOpen(attempts, rule, [&] { return FileOpen(f, path, access, share); });
}

bool LockAcquire(FileLock& lock, std::string_view path, int ms, int* why) {
  LockRelease(lock);
  if (why != nullptr) *why = kDosOk;
  if (path.empty() || BadName(path)) {
    if (why != nullptr) *why = kDosPathNotFound;
    return false;
  }
  const std::string real = ResolvePath(path);
  const int fd = OpenFd(real, O_RDWR | O_CREAT, 0666);
  if (fd < 0) {
    if (why != nullptr) *why = DosError(errno, real);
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

void TextBegin(TextReader& r, DosFile& f) {
  r.file = &f;
  r.buf.clear();
  r.pos = 0;
  r.eof = false;
  r.pendingCr = false;
  r.error = 0;
}

namespace {

bool TextRefill(TextReader& r) {
  r.buf.resize(kTextChunk);
  std::size_t got = 0;
  const int rc = FileRead(*r.file, r.buf.data(), kTextChunk, &got);
  r.buf.resize(got);
  r.pos = 0;
  if (rc != kDosOk) {
    r.error = rc;
    r.eof = true;
    return false;
  }
  if (got == 0) r.eof = true;
  return got > 0;
}

}  // namespace

bool TextReadLine(TextReader& r, std::string& line, std::size_t maxLen) {
  line.clear();
  if (r.file == nullptr) {
    r.error = kDosNotOpen;
    return false;
  }
  if (r.error != 0) return false;
  bool any = false;
  for (;;) {
    if (r.pos >= r.buf.size() && (r.eof || !TextRefill(r))) return r.error == 0 && any;
    if (r.pendingCr) {
      r.pendingCr = false;
      if (r.buf[r.pos] == '\n') {
        ++r.pos;
        continue;
      }
    }
    const std::size_t end = r.buf.find_first_of("\r\n", r.pos);
    const std::size_t stop = end == std::string::npos ? r.buf.size() : end;
    if (stop > r.pos) any = true;
    if (line.size() < maxLen) {
      line.append(r.buf, r.pos, std::min(stop - r.pos, maxLen - line.size()));
    }
    r.pos = stop;
    if (end == std::string::npos) continue;
    r.pendingCr = r.buf[end] == '\r';
    ++r.pos;
    return true;
  }
}

std::vector<LineSpan> SplitLines(std::string_view text) {
  std::vector<LineSpan> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    LineSpan l;
    l.start = pos;
    const std::size_t end = text.find_first_of("\r\n", pos);
    l.textEnd = end == std::string_view::npos ? text.size() : end;
    l.next = l.textEnd;
    if (l.next < text.size()) {
      const bool cr = text[l.next] == '\r';
      ++l.next;
      if (cr && l.next < text.size() && text[l.next] == '\n') ++l.next;
    }
    lines.push_back(l);
    pos = l.next;
  }
  return lines;
}

TextResult ReadLines(DosFile file, std::size_t maxLen, const LineVisitor& visit) {
  TextResult result;
  TextReader r;
  TextBegin(r, file);
  std::string line;
  while (TextReadLine(r, line, maxLen) && visit(line) == Visit::kNext) {
  }
  result.read = r.error;
  result.close = FileClose(file);
  return result;
}

TextResult ReadTextFile(std::string_view path, const TextOpen& how, const LineVisitor& visit) {
  DosFile f;
  TextResult result;
  result.open = FileOpenRetry(f, path, Access::kRead, how.share, how.attempts, how.giveUp);
  if (result.open != kDosOk) return result;
  return ReadLines(std::move(f), how.maxLen, visit);
}

std::string ExecutableDir() {
  std::string buf(256, '\0');
  for (;;) {
    const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
    if (n < 0) return {};
    if (static_cast<std::size_t>(n) < buf.size()) {
      buf.resize(static_cast<std::size_t>(n));
      break;
    }
    if (buf.size() >= 65536) return {};
    buf.resize(buf.size() * 2);
  }
  const std::size_t slash = buf.find_last_of('/');
  if (slash == std::string::npos) return {};
  return buf.substr(0, slash + 1);
}

std::string CurrentDir() {
  std::string buf(256, '\0');
  for (;;) {
    if (getcwd(buf.data(), buf.size()) != nullptr) break;
    if (errno != ERANGE || buf.size() >= 65536) return {};
    buf.resize(buf.size() * 2);
  }
  buf.resize(buf.find('\0'));
  if (buf.empty() || buf[0] != '/') return {};  // "(unreachable)": outside our root
  if (buf.back() != '/') buf += '/';
  return buf;
}

int ChangeDir(std::string_view path) {
  if (path.empty() || BadName(path)) return kDosPathNotFound;
  if (chdir(ResolvePath(path).c_str()) == 0) return kDosOk;
  return errno == EACCES || errno == EPERM ? kDosAccessDenied : kDosPathNotFound;
}

}  // namespace lotrin::plat
