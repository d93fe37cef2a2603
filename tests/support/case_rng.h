// A small PRNG for random cases by number: case n seeds it with n, so a failing case number
// reproduces the same draw on every standard library.
#pragma once

#include <cstdint>

namespace tarn5::testing {

// splitmix32-style generator.
class CaseRng {
 public:
  explicit CaseRng(uint32_t seed) : state_(seed * 0x9E3779B9u + 0x7F4A7C15u) {}
  uint32_t Next() {
    uint32_t z = (state_ += 0x9E3779B9u);
    z = (z ^ (z >> 16)) * 0x85EBCA6Bu;
    z = (z ^ (z >> 13)) * 0xC2B2AE35u;
    return z ^ (z >> 16);
  }
  // 0 .. bound - 1 (bound > 0); the small bias does not matter for test cases.
  uint32_t Below(uint32_t bound) { return Next() % bound; }
  bool Chance(uint32_t oneIn) { return Below(oneIn) == 0; }

 private:
  uint32_t state_;
};

// splitmix64, for the cases that draw 64 bits at a time: case n seeds it with n.
struct CasePrng {
  uint64_t state;
  explicit CasePrng(uint64_t seed) : state(seed) {}
  uint64_t Next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  uint32_t Below(uint32_t n) { return n ? uint32_t(Next() % n) : 0; }
  uint8_t Byte() { return uint8_t(Next()); }
};

}  // namespace tarn5::testing
