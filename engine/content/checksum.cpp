/*
 * Computes an XXH64 hash and uses it to seal a package body and to check that seal later.
 * sealPackage appends the seal; unsealPackage tests it from the end of the file in the order
 * magic, size, hash, so that each step can rely on the one before and the hash over the whole body
 * comes last. Both go through little-endian helpers, so the bytes don't depend on the machine.
 */
#include "engine/content/checksum.h"

#include <bit>
#include <cstring>

namespace dressup::content {
namespace {

constexpr uint64_t kPrime1 = 0x9E3779B185EBCA87ull;
constexpr uint64_t kPrime2 = 0xC2B2AE3D27D4EB4Full;
constexpr uint64_t kPrime3 = 0x165667B19E3779F9ull;
constexpr uint64_t kPrime4 = 0x85EBCA77C2B2AE63ull;
constexpr uint64_t kPrime5 = 0x27D4EB2F165667C5ull;

uint64_t read64(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

// Each byte is widened before its shift; as a plain int, p[3] would overflow from 128 up.
uint32_t read32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

uint64_t round(uint64_t acc, uint64_t input) {
  acc += input * kPrime2;
  return std::rotl(acc, 31) * kPrime1;
}

uint64_t merge(uint64_t acc, uint64_t lane) {
  acc ^= round(0, lane);
  return acc * kPrime1 + kPrime4;
}

void append(std::vector<uint8_t>& out, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace

uint64_t xxh64(std::span<const uint8_t> bytes, uint64_t seed) {
  const uint8_t* p = bytes.data();
  const uint8_t* const end = p + bytes.size();
  uint64_t h;
  // Takes 32 bytes a round in four lanes. A 45-byte input runs one round, and the 13 bytes left go
  // below as one 8, one 4 and one single byte.
  if (bytes.size() >= 32) {
    uint64_t v1 = seed + kPrime1 + kPrime2, v2 = seed + kPrime2, v3 = seed, v4 = seed - kPrime1;
    for (; end - p >= 32; p += 32) {
      v1 = round(v1, read64(p));
      v2 = round(v2, read64(p + 8));
      v3 = round(v3, read64(p + 16));
      v4 = round(v4, read64(p + 24));
    }
    h = std::rotl(v1, 1) + std::rotl(v2, 7) + std::rotl(v3, 12) + std::rotl(v4, 18);
    h = merge(merge(merge(merge(h, v1), v2), v3), v4);
  } else {
    h = seed + kPrime5;
  }
  h += bytes.size();
  for (; end - p >= 8; p += 8) h = std::rotl(h ^ round(0, read64(p)), 27) * kPrime1 + kPrime4;
  if (end - p >= 4) {
    h = std::rotl(h ^ (uint64_t{read32(p)} * kPrime1), 23) * kPrime2 + kPrime3;
    p += 4;
  }
  for (; p < end; ++p) h = std::rotl(h ^ (*p * kPrime5), 11) * kPrime1;
  h ^= h >> 33;
  h *= kPrime2;
  h ^= h >> 29;
  h *= kPrime3;
  h ^= h >> 32;
  return h;
}

std::vector<uint8_t> sealPackage(std::span<const uint8_t> body) {
  std::vector<uint8_t> out;
  out.reserve(body.size() + kSealBytes);
  out.assign(body.begin(), body.end());
  out.insert(out.end(), std::begin(kSealMagic), std::end(kSealMagic));
  // Four bytes hold the size, so a body must stay below 4 GiB for unsealPackage to accept it.
  append(out, body.size(), 4);
  append(out, xxh64(body), 8);
  return out;
}

Unsealed unsealPackage(std::span<const uint8_t> file) {
  // The length test comes first, as the subtraction would wrap on a shorter file.
  if (file.size() < kSealBytes ||
      std::memcmp(file.data() + file.size() - kSealBytes, kSealMagic, sizeof kSealMagic) != 0) {
    return {{},
            "the package is damaged: it does not end with its checksum (cut short, or "
            "something was appended)"};
  }
  const uint8_t* seal = file.data() + file.size() - kSealBytes;
  const size_t bodySize = file.size() - kSealBytes;
  // A doubled file is caught here: with a 100-byte body it has 232 bytes, so the last seal says
  // 100 while 216 come before it.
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
  // The body is a view into `file`, whose bytes have to outlive it.
  return {body, {}};
}

}  // namespace dressup::content
