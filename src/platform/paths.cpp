// Paths and directory entries with DOS semantics on Linux.
//
// Names. Every component of a path is looked up in its directory without
// regard to ASCII case: an exact match wins, otherwise the first matching
// entry in byte order. Once a component is missing, the rest of the path
// keeps the spelling given (it cannot exist).
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "common/ascii.h"
#include "platform/files.h"
#include "platform/files_internal.h"

namespace lotrin::plat {

using namespace files_internal;

namespace {

bool IsSep(char c) {
  return c == '/' || c == '\\';
}

bool HasLetter(std::string_view s) {
  return std::any_of(s.begin(), s.end(),
                     [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); });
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

}  // namespace

bool files_internal::DirExists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The DOS result for a failed open, create, erase or rename of `path`.
int files_internal::DosError(int err, const std::string& path) {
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

int files_internal::WriteOpenError(int err, const std::string& path) {
  struct stat st;
  if (err == ELOOP && lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    return kDosAccessDenied;
  }
  return DosError(err, path);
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

bool IsRegularFile(std::string_view path) {
  if (path.empty() || BadName(path)) return false;
  struct stat st;
  return stat(ResolvePath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsLink(std::string_view path) {
  if (path.empty() || BadName(path)) return false;
  struct stat st;
  return lstat(ResolvePath(path).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool CanEnter(std::string_view path) {
  if (path.empty() || BadName(path)) return false;
  const std::string real = ResolvePath(path);
  return DirExists(real) && access(real.c_str(), X_OK) == 0;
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
