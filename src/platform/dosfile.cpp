// Open files with DOS results: opening in a sharing mode, reading, writing,
// seeking, truncating, closing, and the bounded open retries.
//
// Files opened for writing only are opened read-write underneath, so that
// their advertisement can be a shared lock like every other; FileRead still
// refuses them. Only where the file is not readable is it opened write-only.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/files.h"
#include "platform/files_internal.h"

namespace lotrin::plat {

using namespace files_internal;

namespace {

enum OpenKind { kOpenExisting, kOpenCreate, kOpenNew, kOpenAppend };

int OpenDos(DosFile& f, std::string_view path, Access access, Share share, OpenKind kind) {
  if (f.fd >= 0) FileClose(f);
  if (BadName(path)) return kDosPathNotFound;
  const std::string real = ResolvePath(path);
  // Non-blocking while it opens, so that a named pipe in a file's place
  // cannot hold the door in the open. An open that may write never goes
  // through a link in the file's place.
  int flags = (access == Access::kRead ? O_RDONLY : O_RDWR | O_NOFOLLOW) | O_NONBLOCK;
  if (kind == kOpenCreate) flags |= O_CREAT;
  if (kind == kOpenNew) flags |= O_CREAT | O_EXCL;
  if (kind == kOpenAppend) flags |= O_APPEND;
  int fd = OpenFd(real, flags, 0666);
  bool readable = true;
  if (fd < 0 && errno == EACCES && access == Access::kWrite) {
    fd = OpenFd(real, (flags & ~O_ACCMODE) | O_WRONLY, 0666);
    readable = false;
  }
  if (fd < 0) return access == Access::kRead ? DosError(errno, real) : WriteOpenError(errno, real);

  // A directory or a named pipe is no file: DOS refuses to open it. What
  // is opened is read and written blocking, as files are.
  struct stat st;
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode) || S_ISFIFO(st.st_mode)) {
    Discard(fd);
    return kDosAccessDenied;
  }
  const int status = fcntl(fd, F_GETFL);
  if (status < 0 || fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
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

int files_internal::WriteError(int err) {
  switch (err) {
    case EBADF:
    case EACCES:
    case EPERM:
    case EROFS: return kDosAccessDenied;
    default: return kDosWriteError;
  }
}

void files_internal::Discard(int fd) {
  if (fd >= 0 && close(fd) != 0) return;
}

int files_internal::OpenFd(const std::string& path, int flags, mode_t mode) {
  for (;;) {
    const int fd = open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY, mode);
    if (fd >= 0 || errno != EINTR) return fd;
  }
}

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

}  // namespace lotrin::plat
