#pragma once

#include <string>
#include <utility>

namespace dressup::display {

// Outcome of a runtime call that can be refused (a missing view, a state out of range).
// The tree is never changed by a refused call.
class [[nodiscard]] Status {
 public:
  static Status ok() { return Status(); }
  static Status fail(std::string message) { return Status(std::move(message)); }

  bool isOk() const { return message_.empty(); }
  explicit operator bool() const { return isOk(); }
  const std::string& message() const { return message_; }

 private:
  Status() = default;
  explicit Status(std::string message) : message_(std::move(message)) {
    if (message_.empty()) message_ = "failed";
  }
  std::string message_;
};

}  // namespace dressup::display
