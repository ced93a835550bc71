// parsePackage: FlatBuffers verification, then the package's own consistency rules and limits, then
// the conversion into a display::Library. Nothing is built until every check has passed, so a bad
// package costs no more than reading it once.

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/checksum.h"
#include "engine/content/contract.h"
#include "engine/content/limits.h"
#include "engine/content/loader.h"
#include "engine/content/package_parts.h"

namespace dressup::content {
namespace {

using display::Library;

// Names are unique, and shared vectors cannot make the copies outgrow a package's size limit.
std::string payloadProblem(const fb::Package& package) {
  uint64_t total = 0;
  std::string problem;
  auto fail = [&](std::string why) {
    problem = std::move(why);
    return false;
  };
  auto check = [&](const char* what, const auto* list, auto sizeOf) {
    if (!list) return true;
    std::vector<std::string_view> names;
    for (const auto* entry : *list) {
      total += sizeOf(entry);
      if (total > kMaxPackageBytes) {
        return fail("sounds and byte entries hold more than " + std::to_string(kMaxPackageBytes) +
                    " bytes");
      }
      names.push_back(entry->name()->string_view());
    }
    std::sort(names.begin(), names.end());
    if (auto dup = std::adjacent_find(names.begin(), names.end()); dup != names.end()) {
      return fail(std::string(what) + " '" + std::string(*dup) + "' appears twice");
    }
    return true;
  };
  const bool kept =
      check("sound", package.sounds(),
            [](const fb::Sound* s) { return s->encoded() ? s->encoded()->size() : 0u; }) &&
      check("byte entry", package.bytes(),
            [](const fb::ByteEntry* e) { return e->data() ? e->data()->size() : 0u; });
  return kept ? std::string() : problem;
}

LoadResult failure(std::string error) {
  return {nullptr, std::move(error)};
}

// The verified package, or why there is none. Keeps the aligned copy when one was needed.
struct Verified {
  std::vector<uint64_t> aligned;
  const fb::Package* package = nullptr;
  PackageFacts facts;
  std::string error;
};

void verify(std::span<const uint8_t> bytes, Verified& out) {
  if (bytes.empty()) {
    out.error = "the package is empty";
    return;
  }
  if (bytes.size() > kMaxPackageBytes) {
    out.error = "the package is " + std::to_string(bytes.size()) +
                " bytes, more than the limit of " + std::to_string(kMaxPackageBytes);
    return;
  }
  const Unsealed unsealed = unsealPackage(bytes);
  if (!unsealed.error.empty()) {
    out.error = unsealed.error;
    return;
  }
  bytes = unsealed.body;
  if (bytes.size() < 8 || !fb::PackageBufferHasIdentifier(bytes.data())) {
    out.error = "not a package: the file identifier is not " + std::string(fb::PackageIdentifier());
    return;
  }
  // FlatBuffers reads scalars in place, so the buffer must be aligned like the builder's.
  const uint8_t* data = bytes.data();
  if (reinterpret_cast<uintptr_t>(data) % alignof(uint64_t) != 0) {
    out.aligned.resize((bytes.size() + sizeof(uint64_t) - 1) / sizeof(uint64_t));
    std::memcpy(out.aligned.data(), bytes.data(), bytes.size());
    data = reinterpret_cast<const uint8_t*>(out.aligned.data());
  }
  flatbuffers::Verifier::Options verifierOptions;
  verifierOptions.max_tables = kMaxTables;
  flatbuffers::Verifier verifier(data, bytes.size(), verifierOptions);
  if (!fb::VerifyPackageBuffer(verifier)) {
    out.error = "the package is truncated or corrupt (its FlatBuffers structure does not verify)";
    return;
  }
  out.package = fb::GetPackage(data);
  out.error = checkPackage(*out.package, out.facts);
  if (out.error.empty()) out.error = payloadProblem(*out.package);
}

}  // namespace

// Runs every check that parsePackage does apart from the art contract, which needs a converted
// library.
std::string verifyPackage(std::span<const uint8_t> bytes) {
  Verified verified;
  verify(bytes, verified);
  return verified.error;
}

LoadResult parsePackage(std::span<const uint8_t> bytes, const LoadOptions& options) {
  Verified verified;
  verify(bytes, verified);
  if (!verified.error.empty()) return failure(std::move(verified.error));
  std::shared_ptr<Library> library = convertPackage(*verified.package, verified.facts);
  if (options.contract) {
    std::vector<std::string> breaches = checkContract(*library, *options.contract);
    if (!breaches.empty()) {
      std::string error = "the package breaks the art contract:";
      for (const auto& breach : breaches) error += "\n" + breach;
      return failure(std::move(error));
    }
  }
  return {std::move(library), {}};
}

}  // namespace dressup::content
