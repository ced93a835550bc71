#pragma once

#include <cstdint>

namespace dressup::display {

// A number that no other object of the program has had: a copy takes a new one, so that what was
// made from one object is never taken for another that lives where a freed one did.
class Serial {
 public:
  Serial() : value_(next()) {}
  Serial(const Serial&) : value_(next()) {}
  Serial& operator=(const Serial&) {
    value_ = next();
    return *this;
  }
  uint64_t value() const { return value_; }
  // Takes the other's value: to whoever tells things apart by serial, the two are then one.
  void share(const Serial& other) { value_ = other.value_; }

 private:
  static uint64_t next();
  uint64_t value_;
};

}  // namespace dressup::display
