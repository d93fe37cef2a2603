// Raster-operation tables: the conversion of display-list codes to ink codes and the sorting
// of codes into families. Both are generated from their rules and checked against examples.
//
// A code's result bit for operand bits P, S, D is bit (4P + 2S + D) of the code.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>

namespace tarn5 {

// The display list's codes treat a set bit as white; planes and tiles hold ink. The ink code
// of r gives, for ink operands, the complement of r's result on the complemented operands:
// bit k of the ink code is the complement of bit 7 - k of r.
constexpr uint8_t InkRop(uint8_t code) {
  uint8_t ink = 0;
  for (int k = 0; k < 8; ++k)
    if (!((code >> (7 - k)) & 1)) ink |= uint8_t(1u << k);
  return ink;
}

namespace detail {
constexpr std::array<uint8_t, 256> MakeInkRopTable() {
  std::array<uint8_t, 256> table{};
  for (int code = 0; code < 256; ++code) table[code] = InkRop(uint8_t(code));
  return table;
}
}  // namespace detail

inline constexpr std::array<uint8_t, 256> InkRopTable = detail::MakeInkRopTable();

// Display-list code -> ink code, as the drawing state hands them over.
static_assert(InkRopTable[0xCC] == 0xCC && InkRopTable[0x33] == 0x33);
static_assert(InkRopTable[0xF0] == 0xF0 && InkRopTable[0x0F] == 0x0F);
static_assert(InkRopTable[0xAA] == 0xAA && InkRopTable[0x55] == 0x55);
static_assert(InkRopTable[0x00] == 0xFF && InkRopTable[0xFF] == 0x00);
static_assert(InkRopTable[0x88] == 0xEE && InkRopTable[0xEE] == 0x88);
static_assert(InkRopTable[0x66] == 0x99 && InkRopTable[0x5A] == 0xA5);
static_assert(InkRopTable[0xA0] == 0xFA && InkRopTable[0xB8] == 0xE2);
static_assert(InkRopTable[0xCA] == 0xAC && InkRopTable[0x96] == 0x96);

// Which operands a code looks at. Each family has its own span-fill routine, which fetches
// and aligns only the operands the family needs.
enum class RopFamily : uint8_t {
  Constant,     // D only, or nothing
  PatternDest,  // P and D
  SourceDest,   // S and D
  General,      // S, P and D
};

constexpr bool RopUsesSource(uint8_t code) { return (code & 0x33) != ((code >> 2) & 0x33); }
constexpr bool RopUsesPattern(uint8_t code) { return (code & 0x0F) != (code >> 4); }

constexpr RopFamily FamilyOf(uint8_t code) {
  const bool s = RopUsesSource(code), p = RopUsesPattern(code);
  if (s && p) return RopFamily::General;
  if (s) return RopFamily::SourceDest;
  if (p) return RopFamily::PatternDest;
  return RopFamily::Constant;
}

namespace detail {
constexpr std::array<RopFamily, 256> MakeRopFamilyTable() {
  std::array<RopFamily, 256> table{};
  for (int code = 0; code < 256; ++code) table[code] = FamilyOf(uint8_t(code));
  return table;
}

constexpr bool FamilyIs(std::initializer_list<uint8_t> codes, RopFamily family) {
  for (uint8_t code : codes)
    if (FamilyOf(code) != family) return false;
  return true;
}

constexpr int FamilySize(RopFamily family) {
  int n = 0;
  for (int code = 0; code < 256; ++code) n += FamilyOf(uint8_t(code)) == family;
  return n;
}

constexpr bool InkKeepsFamily() {
  for (int code = 0; code < 256; ++code)
    if (FamilyOf(uint8_t(code)) != FamilyOf(InkRop(uint8_t(code)))) return false;
  return true;
}

constexpr bool InkTwiceIsIdentity() {
  for (int code = 0; code < 256; ++code)
    if (InkRop(InkRop(uint8_t(code))) != code) return false;
  return true;
}
}  // namespace detail

inline constexpr std::array<RopFamily, 256> RopFamilyTable = detail::MakeRopFamilyTable();

static_assert(detail::FamilyIs({0x00, 0x55, 0xAA, 0xFF}, RopFamily::Constant));
static_assert(detail::FamilyIs({0x05, 0x0A, 0x0F, 0x50, 0x5A, 0x5F, 0xA0, 0xA5, 0xAF, 0xF0, 0xF5,
                                0xFA},
                               RopFamily::PatternDest));
static_assert(detail::FamilyIs({0x11, 0x22, 0x33, 0x44, 0x66, 0x77, 0x88, 0x99, 0xBB, 0xCC, 0xDD,
                                0xEE},
                               RopFamily::SourceDest));
static_assert(detail::FamilyIs({0xB8, 0xE2, 0xCA, 0xAC, 0x96, 0x01, 0xFE}, RopFamily::General));
static_assert(detail::FamilySize(RopFamily::Constant) == 4);
static_assert(detail::FamilySize(RopFamily::PatternDest) == 12);
static_assert(detail::FamilySize(RopFamily::SourceDest) == 12);
static_assert(detail::FamilySize(RopFamily::General) == 228);
// So the family may be read from either polarity.
static_assert(detail::InkKeepsFamily());
static_assert(detail::InkTwiceIsIdentity());

}  // namespace tarn5
