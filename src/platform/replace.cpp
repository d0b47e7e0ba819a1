// Replacing a whole file in one or two steps (a new file written beside the
// old one, then renamed over it; or, where the new file could not be the
// old one's owner's, the old one written over in place), removing what a
// run killed in between left, and the probes that tell beforehand whether
// a replacement can go through.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/files.h"
#include "platform/files_internal.h"

namespace lotrin::plat {

using namespace files_internal;

namespace {

// Names of the process's temporary files differ within the process by this
// count (and between processes by the process id), whatever value makes them.
unsigned gTempCounter = 0;

// Removes a file of our own on an error path; the error being reported
// matters more than one about the clean-up.
void RemoveQuietly(const std::string& path) {
  if (unlink(path.c_str()) != 0) return;
}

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

// Gives the new file the old one's owner, group and permission bits, as
// far as this process may: true once it has all three. The owner comes
// first, since a change of owner may clear the set-ID bits. A file system
// without owners (vfat) gives the new file the same ones as the old.
bool GiveAttributes(int fd, const struct stat& old) {
  const mode_t bits = old.st_mode & 07777;
  struct stat now;
  if (fstat(fd, &now) != 0) return false;
  if (now.st_uid != old.st_uid || now.st_gid != old.st_gid) {
    // Where the owner may not be given, the group still may be (one the
    // writer belongs to), and the mode with it.
    if (fchown(fd, old.st_uid, old.st_gid) != 0) {
      const bool group = fchown(fd, static_cast<uid_t>(-1), old.st_gid) == 0;
      static_cast<void>(group);
    }
    if (fstat(fd, &now) != 0) return false;
  }
  if ((now.st_mode & 07777) != bits) {
    if (fchmod(fd, bits) != 0 || fstat(fd, &now) != 0) return false;
  }
  return now.st_uid == old.st_uid && now.st_gid == old.st_gid && (now.st_mode & 07777) == bits;
}

// The first step of a replacement in place: the old file open for
// writing, and what can be known beforehand about the write checked. A
// link where the file should be is refused as access denied.
int BeginInPlace(PendingReplace& r, const std::string& real, std::string_view content) {
  // Non-blocking, so that a FIFO put in the file's place cannot hold the door.
  const int fd = OpenFd(real, O_WRONLY | O_NOFOLLOW | O_NONBLOCK, 0);
  if (fd < 0) return WriteOpenError(errno, real);
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    Discard(fd);
    return kDosAccessDenied;
  }
  r.failed = ReplaceStep::kWrite;
  // Past the file-size limit the write would stop half way (SIGXFSZ
  // ignored, it fails there as a full disk does): it is not begun.
  rlimit limit{};
  if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      content.size() > limit.rlim_cur) {
    Discard(fd);
    return kDosWriteError;
  }
  // The space, where the file system reserves it; where it cannot, the
  // write finds out.
  if (!content.empty()) {
    int rc;
    while ((rc = fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(content.size()))) != 0 &&
           errno == EINTR) {
    }
    if (rc != 0 && (errno == ENOSPC || errno == EDQUOT || errno == EFBIG || errno == EIO)) {
      Discard(fd);
      return kDosWriteError;
    }
  }
  r.fd = fd;
  r.content.assign(content);
  r.failed = ReplaceStep::kNone;
  return kDosOk;
}

}  // namespace

int FileReplaceBegin(PendingReplace& r, std::string_view path, std::string_view content,
                     Owner owner) {
  r = PendingReplace{};
  r.failed = ReplaceStep::kCreate;
  if (path.empty() || BadName(path)) return kDosPathNotFound;
  const std::string real = ResolvePath(path);
  // A link in the file's place is not the file: neither what it names is
  // written nor the link renamed over.
  struct stat old;
  const bool there = lstat(real.c_str(), &old) == 0;
  if (there && S_ISLNK(old.st_mode)) return kDosAccessDenied;
  const bool hasOld = there && S_ISREG(old.st_mode);

  const std::size_t slash = real.find_last_of('/');
  const std::string dir = slash == std::string::npos ? std::string() : real.substr(0, slash + 1);
  const std::string base =
      slash == std::string::npos ? real : real.substr(slash + 1, std::string::npos);
  const std::string stem = dir + "." + base.substr(0, 180) + "." + std::to_string(getpid()) + ".";
  std::string tmp;
  int fd = -1;
  const int made = CreateTempFile(stem, tmp, fd);
  if (made != kDosOk) return made;
  r.target = real;
  r.dir = dir;

  if (hasOld && !GiveAttributes(fd, old) && owner == Owner::kOld) {
    // A new file would not be the old one's: the old one is written over.
    Discard(fd);
    RemoveQuietly(tmp);
    return BeginInPlace(r, real, content);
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
  r.failed = ReplaceStep::kNone;
  return kDosOk;
}

namespace {

// The new file takes the old one's name.
int RenameIntoPlace(PendingReplace& r) {
  if (r.temp.empty()) return kDosNotOpen;
  if (rename(r.temp.c_str(), r.target.c_str()) != 0) {
    const int rc = DosError(errno, r.target);
    FileReplaceDrop(r);
    r.failed = ReplaceStep::kCreate;
    return rc;
  }
  r.temp.clear();
  return kDosOk;
}

// The bytes go over the old file in one write at its start; a longer file
// is cut to them, and the file is flushed and closed.
int WriteInPlace(PendingReplace& r) {
  const std::string& bytes = r.content;
  int rc = kDosOk;
  std::size_t done = 0;
  while (rc == kDosOk && done < bytes.size()) {
    const ssize_t w =
        pwrite(r.fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      rc = w < 0 ? WriteError(errno) : kDosWriteError;
    } else {
      done += static_cast<std::size_t>(w);  // only a signal or a full disk stops a write short
    }
  }
  struct stat st;
  if (rc == kDosOk && fstat(r.fd, &st) != 0) rc = kDosWriteError;
  if (rc == kDosOk && st.st_size > static_cast<off_t>(bytes.size())) {
    int tr;
    while ((tr = ftruncate(r.fd, static_cast<off_t>(bytes.size()))) != 0 && errno == EINTR) {
    }
    if (tr != 0) rc = WriteError(errno);
  }
  if (rc == kDosOk && fdatasync(r.fd) != 0 && errno != EINVAL) rc = kDosWriteError;
  if (close(r.fd) != 0 && errno != EINTR && rc == kDosOk) rc = kDosWriteError;
  r.fd = -1;
  r.content.clear();
  if (rc != kDosOk) r.failed = ReplaceStep::kWrite;
  return rc;
}

// One replacement's last step; `renamed` tells whether a directory entry
// changed.
int CommitOne(PendingReplace& r, bool& renamed) {
  renamed = r.fd < 0;
  return renamed ? RenameIntoPlace(r) : WriteInPlace(r);
}

// Makes the renames in a directory durable; the new files are in place
// either way.
void SyncDir(const std::string& dir) {
  const int dfd = OpenFd(dir.empty() ? "." : dir, O_RDONLY | O_DIRECTORY, 0);
  if (dfd >= 0) {
    const bool synced = fsync(dfd) == 0;  // some file systems cannot sync a directory
    static_cast<void>(synced);
    Discard(dfd);
  }
}

}  // namespace

int FileReplaceCommit(PendingReplace& r) {
  bool renamed = false;
  const int rc = CommitOne(r, renamed);
  if (rc == kDosOk && renamed) SyncDir(r.dir);
  return rc;
}

int FileReplaceCommitAll(std::vector<PendingReplace*> replacements, std::size_t* done) {
  if (done != nullptr) *done = 0;
  int rc = kDosOk;
  std::vector<std::string> dirs;
  for (PendingReplace* r : replacements) {
    bool renamed = false;
    if (rc == kDosOk) rc = CommitOne(*r, renamed);
    if (rc != kDosOk) {
      FileReplaceDrop(*r);
      continue;
    }
    if (done != nullptr) ++*done;
    if (renamed && std::find(dirs.begin(), dirs.end(), r->dir) == dirs.end()) {
      dirs.push_back(r->dir);
    }
  }
  for (const std::string& dir : dirs) SyncDir(dir);
  return rc;
}

void FileReplaceDrop(PendingReplace& r) {
  if (!r.temp.empty()) RemoveQuietly(r.temp);
  r.temp.clear();
  Discard(r.fd);
  r.fd = -1;
  r.content.clear();
}

bool FileReplacePending(const PendingReplace& r) {
  return !r.temp.empty() || r.fd >= 0;
}

int FileReplace(std::string_view path, std::string_view content, Owner owner) {
  return FileReplace(path, content, nullptr, owner);
}

int FileReplace(std::string_view path, std::string_view content, ReplaceStep* failed, Owner owner) {
  PendingReplace r;
  int rc = FileReplaceBegin(r, path, content, owner);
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

int ProbeReplaceKeepingOwner(std::string_view path) {
  const int rc = ProbeWritable(path);
  if (rc != kDosAccessDenied) return rc;
  struct stat st;
  const std::string real = ResolvePath(path);
  if (stat(real.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return rc;
  return geteuid() == 0 || st.st_uid == geteuid() ? kDosOk : rc;
}

int ProbeWritable(std::string_view path) {
  if (path.empty() || BadName(path)) return kDosPathNotFound;
  const std::string real = ResolvePath(path);
  // Non-blocking, so that a FIFO in the file's place cannot hold the door.
  const int fd = OpenFd(real, O_WRONLY | O_NONBLOCK | O_NOFOLLOW, 0);
  if (fd < 0) return WriteOpenError(errno, real);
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

}  // namespace lotrin::plat
