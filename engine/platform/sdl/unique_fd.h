/*
 * Ownership moves but cannot be copied: a moved-from object holds -1, which reset() does not
 * close, so a descriptor handed on is closed by its last holder alone.
 */
#pragma once

// An owned file descriptor, closed with the object.

#include <unistd.h>

#include <utility>

namespace dressup::platform::sdl {

class UniqueFd {
 public:
  explicit UniqueFd(int fd = -1) : fd_(fd) {}
  ~UniqueFd() { reset(); }
  UniqueFd(UniqueFd&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& o) noexcept {
    if (this != &o) {
      reset();
      fd_ = std::exchange(o.fd_, -1);
    }
    return *this;
  }
  int get() const { return fd_; }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

}  // namespace dressup::platform::sdl
