#pragma once

// Writes a whole file or nothing: the bytes go to a file in the target's folder that has no name
// until it is whole and flushed (O_TMPFILE, then a link, or a rename over an existing target);
// where the file system has no unnamed files, to a short hidden temporary instead, which a later
// save into the same folder removes if a kill left it behind. Once the file has its name, the
// folder is flushed as well. A reader never sees a half-written file, and a failure leaves the
// folder as it was.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace dressup::platform {

struct [[nodiscard]] WriteResult {
  bool ok = false;
  std::string error;  // what went wrong, for the maintainer
  // Written over the old file itself (its folder takes no new file): not whole-or-nothing, since a
  // crash meanwhile leaves it short.
  bool inPlace = false;
  explicit operator bool() const { return ok; }
};

// A new file gets the permissions an ordinary new file would get (0666 less the umask); an
// existing one keeps its mode and, where the writer may set it, its owner. A symbolic link is
// followed and the file it names is written. Refused with a reason: a folder, anything else that
// is not a regular file (a pipe, a device), a read-only file, a file that appeared after the
// writer looked (it is left as it is). In a folder that takes no new file, a writable file there
// is emptied and written in place (see WriteResult::inPlace), never holding new bytes followed by
// old ones; a failed write puts the old bytes back where they could be read first.
WriteResult writeFileAtomically(const std::filesystem::path& target,
                                std::span<const uint8_t> bytes);

}  // namespace dressup::platform
