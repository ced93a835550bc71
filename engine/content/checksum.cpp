/*
 * Appends the seal to a package body and, on the way back, checks it before the body is handed
 * out. Writing and reading both go byte by byte, lowest first, so the seal does not depend on the
 * host's byte order. Unsealing runs from cheap to costly: length and magic, the recorded size,
 * then the hash of the whole body. The body it returns is a view into the caller's bytes, which
 * must outlive it.
 */
#include "engine/content/checksum.h"

#include <cstring>

// Header-only: the same code in the desktop and the browser build, with no library to link.
#define XXH_INLINE_ALL
#define XXH_NO_XXH3
#include <xxhash.h>

namespace dressup::content {
namespace {

uint32_t read32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// Unused where fuzzing skips the checksum.
[[maybe_unused]] uint64_t read64(const uint8_t* p) {
  return uint64_t{read32(p)} | uint64_t{read32(p + 4)} << 32;
}

void append(std::vector<uint8_t>& out, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace

uint64_t xxh64(std::span<const uint8_t> bytes, uint64_t seed) {
  return XXH64(bytes.data(), bytes.size(), seed);
}

std::vector<uint8_t> sealPackage(std::span<const uint8_t> body) {
  std::vector<uint8_t> out;
  out.reserve(body.size() + kSealBytes);
  out.assign(body.begin(), body.end());
  out.insert(out.end(), std::begin(kSealMagic), std::end(kSealMagic));
  append(out, body.size(), 4);
  append(out, xxh64(body), 8);
  return out;
}

Unsealed unsealPackage(std::span<const uint8_t> file) {
  // The length test must come first: on a shorter file the subtraction would wrap and memcmp would
  // read outside the buffer.
  if (file.size() < kSealBytes ||
      std::memcmp(file.data() + file.size() - kSealBytes, kSealMagic, sizeof kSealMagic) != 0) {
    return {{},
            "the package is damaged: it does not end with its checksum (cut short, or "
            "something was appended)"};
  }
  const uint8_t* seal = file.data() + file.size() - kSealBytes;
  const size_t bodySize = file.size() - kSealBytes;
  // A 100-byte file must record 84 here. Doubled to 200 bytes it still ends with the magic, but
  // records 84 against 184.
  if (read32(seal + 4) != bodySize) {
    return {{},
            "the package is damaged: its checksum covers " + std::to_string(read32(seal + 4)) +
                " bytes, the file holds " + std::to_string(bodySize)};
  }
  const std::span<const uint8_t> body = file.first(bodySize);
#ifndef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
  // A fuzzer's mutations would never get past the checksum to the structure behind it.
  if (read64(seal + 8) != xxh64(body)) {
    return {{}, "the package is damaged: its checksum does not match its contents"};
  }
#endif
  if (body.empty()) return {{}, "the package is empty"};
  return {body, {}};
}

}  // namespace dressup::content
