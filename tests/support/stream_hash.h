// A 64-bit FNV-1a hash of a printer stream: a short, stable fingerprint of every byte, the
// same on every compiler and standard library, for tables of expected streams.
#pragma once

#include <cstdint>
#include <span>

namespace tarn5::testing {

constexpr uint64_t StreamHash(std::span<const uint8_t> bytes) {
  uint64_t h = 0xCBF29CE484222325ull;
  for (const uint8_t b : bytes) {
    h ^= b;
    h *= 0x100000001B3ull;
  }
  return h;
}

// The published FNV-1a test vectors.
static_assert(StreamHash({}) == 0xCBF29CE484222325ull);
static_assert([] {
  const uint8_t a[] = {'a'};
  const uint8_t foobar[] = {'f', 'o', 'o', 'b', 'a', 'r'};
  return StreamHash(a) == 0xAF63DC4C8601EC8Cull && StreamHash(foobar) == 0x85944171F73967E8ull;
}());

}  // namespace tarn5::testing
