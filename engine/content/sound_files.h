#pragma once

// A package may carry its sounds apart, each as a file of its own named after the sound: the
// packer writes those files and the browser fetches them, so both take the rule from here.

#include <string>
#include <string_view>

namespace dressup::content {

inline constexpr std::string_view kSoundFileExtension = ".ogg";
inline constexpr size_t kMaxSoundNameLength = 100;

// Letters, digits, `_` and `-` only: such a name cannot leave its folder, hide a file or name a
// device, whatever the package says.
inline bool isPlainSoundName(std::string_view name) {
  if (name.empty() || name.size() > kMaxSoundNameLength) return false;
  for (char c : name) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '_' || c == '-';
    if (!plain) return false;
  }
  return true;
}

// Why a sound's name cannot be a file name, for a message; empty when it can.
inline std::string soundNameProblem(std::string_view name) {
  if (isPlainSoundName(name)) return {};
  if (name.empty()) return "a sound has no name";
  std::string shown(name.substr(0, 40));
  for (char& c : shown)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f) c = '?';
  if (name.size() > kMaxSoundNameLength)
    return "the sound name '" + shown + "...' is longer than " +
           std::to_string(kMaxSoundNameLength) + " characters";
  return "the sound name '" + shown + (name.size() > 40 ? "..." : "") +
         "' is not a plain file name (only letters, digits, _ and - may be used)";
}

// The file that holds a sound with a plain name.
inline std::string soundFileName(std::string_view name) {
  return std::string(name) + std::string(kSoundFileExtension);
}

}  // namespace dressup::content
