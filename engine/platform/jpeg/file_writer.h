#pragma once

// Writes a whole file or nothing: the bytes go to a temporary file in the target's folder, which
// is flushed to disk and then renamed over the target. A reader never sees a half-written file,
// and a failure leaves the folder as it was.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace dressup::platform {

struct WriteResult {
  bool ok = false;
  std::string error;  // what went wrong, for the maintainer
  explicit operator bool() const { return ok; }
};

// The new file gets the permissions an ordinary new file would get (0666 less the umask). An
// existing target is replaced as a whole; a target that is a folder is refused.
WriteResult writeFileAtomically(const std::filesystem::path& target,
                                std::span<const uint8_t> bytes);

}  // namespace dressup::platform
