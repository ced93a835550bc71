#pragma once

// A package file is the FlatBuffers body followed by a 16-byte seal: "DRSK", the body's size
// (32 bits, little-endian) and the XXH64 of the body (seed 0, 64 bits, little-endian). The seal
// lets the loader tell a damaged file (a flipped bit, a cut or an appended tail, a doubled file)
// from a good one before it reads any of the body.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace dressup::content {

inline constexpr size_t kSealBytes = 16;
inline constexpr char kSealMagic[4] = {'D', 'R', 'S', 'K'};

uint64_t xxh64(std::span<const uint8_t> bytes, uint64_t seed = 0);

// The body with its seal appended.
std::vector<uint8_t> sealPackage(std::span<const uint8_t> body);

struct [[nodiscard]] Unsealed {
  std::span<const uint8_t> body;  // empty on failure
  std::string error;              // why the file is not a whole package
};
Unsealed unsealPackage(std::span<const uint8_t> file);

}  // namespace dressup::content
