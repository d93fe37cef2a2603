// Byte order, in one place. What the front end hands over (the settings record, the display
// list) and the side files are little-endian; every binary number of the printer stream, and
// the words of the planes and tiles, are big-endian. Pointers need no alignment.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace tarn5 {

constexpr uint16_t LoadLe16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
constexpr uint32_t LoadLe32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
constexpr void StoreLe16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
constexpr void StoreLe32(uint8_t* p, uint32_t v) {
  StoreLe16(p, v);
  StoreLe16(p + 2, v >> 16);
}

constexpr uint16_t LoadBe16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
constexpr uint32_t LoadBe32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
constexpr void StoreBe16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 8);
  p[1] = uint8_t(v);
}
constexpr void StoreBe32(uint8_t* p, uint32_t v) {
  StoreBe16(p, v >> 16);
  StoreBe16(p + 2, v);
}

// Eight bytes as one big-endian word (the band scanners read a row 64 dots at a time).
inline uint64_t LoadBe64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
  return v;
}

static_assert([] {
  uint8_t b[4] = {};
  StoreLe32(b, 0x11223344);
  const bool le =
      b[0] == 0x44 && b[3] == 0x11 && LoadLe32(b) == 0x11223344 && LoadLe16(b) == 0x3344;
  StoreBe32(b, 0x11223344);
  return le && b[0] == 0x11 && b[3] == 0x44 && LoadBe32(b) == 0x11223344 && LoadBe16(b) == 0x1122;
}());

}  // namespace tarn5
