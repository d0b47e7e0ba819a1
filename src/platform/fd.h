// A descriptor the program opened itself and must close: closed when its
// owner goes out of scope, handed on by moving.
#pragma once

#include <unistd.h>

namespace lotrin::plat {

class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  ~UniqueFd() { Reset(); }

  int Get() const { return fd_; }
  bool Valid() const { return fd_ >= 0; }
  explicit operator bool() const { return Valid(); }
  // Gives the descriptor up without closing it.
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // Closes what it holds (a failing close has nothing left to undo) and
  // takes fd.
  void Reset(int fd = -1) {
    if (fd_ >= 0 && fd_ != fd) static_cast<void>(close(fd_));
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

}  // namespace lotrin::plat
