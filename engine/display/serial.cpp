/*
 * Hands out program-wide serials from one atomic counter, starting at 1.
 */
#include "engine/display/serial.h"

#include <atomic>

namespace dressup::display {

uint64_t Serial::next() {
  static std::atomic<uint64_t> last{0};
  return ++last;
}

}  // namespace dressup::display
