#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/display/library.h"
#include "engine/display/loop.h"

namespace dressup::content {

class Contract;

struct LoadOptions {
  // When set, a package that breaks it is refused like a corrupt one. It must outlive the outcome
  // of an asynchronous load.
  const Contract* contract = nullptr;
};

struct [[nodiscard]] LoadResult {
  display::LibraryPtr library;  // null on failure
  std::string error;            // why, on failure
  explicit operator bool() const { return library != nullptr; }
};

// Verifies the bytes (FlatBuffers verifier, then internal consistency: every placement names an
// existing symbol, no cycles, states present) and turns them into a Library. Any bytes at all give
// a library or an error, never a crash.
LoadResult parsePackage(std::span<const uint8_t> bytes, const LoadOptions& options = {});
// The same checks without building anything: empty for a sound package, else why it is not.
std::string verifyPackage(std::span<const uint8_t> bytes);
LoadResult readPackageFile(const std::filesystem::path& path, const LoadOptions& options = {});

using OnLoaded = std::function<void(display::LibraryPtr)>;
using OnLoadFailed = std::function<void(const std::string& error)>;

// Asynchronous: the outcome always arrives as a later event of the loop, never during the call.
// Exactly one of the two callbacks runs; a file's error starts with its path.
void loadFile(display::EventLoop& loop, std::filesystem::path path, LoadOptions options,
              OnLoaded onComplete, OnLoadFailed onFailure);
void loadBytes(display::EventLoop& loop, std::vector<uint8_t> bytes, LoadOptions options,
               OnLoaded onComplete, OnLoadFailed onFailure);

}  // namespace dressup::content
