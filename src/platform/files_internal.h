// What the files' sources share among themselves: DOS results for errno
// values, opening a descriptor, a name the kernel can take, the share
// locks an open takes. Not for use outside platform/.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace lotrin::plat::files_internal {

// A name with a NUL in it cannot be handed to the kernel.
inline bool BadName(std::string_view s) {
  return s.find('\0') != std::string_view::npos;
}

// Ends with a descriptor on an error path, where nothing more can be done
// about a failing close.
void Discard(int fd);

// open(2) with O_CLOEXEC and O_NOCTTY, again after EINTR; -1 with errno.
int OpenFd(const std::string& path, int flags, mode_t mode);

bool DirExists(const std::string& path);

// The DOS result for a failed open, create, erase or rename of `path`.
int DosError(int err, const std::string& path);
// The DOS result for a failed open of `path` that writes (O_NOFOLLOW): a
// link in the file's place is access denied, not a path that is missing.
int WriteOpenError(int err, const std::string& path);
// The DOS result for a failed write or truncation on an open file.
int WriteError(int err);

// Takes an open's share locks, with the DOS sharing retries; false on a
// conflict. `readable`: the descriptor may read; `writer`: the open has
// write access; `denier`: it denies write to others.
bool ShareAcquire(int fd, bool readable, bool writer, bool denier);

}  // namespace lotrin::plat::files_internal
