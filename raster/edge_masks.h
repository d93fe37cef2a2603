// Edge masks of the word-wide fills: which bits of a 32-bit plane word a block covers.
// Bit 31 is the leftmost column of the word.
#pragma once

#include <array>
#include <cstdint>

namespace tarn5 {

namespace detail {
constexpr std::array<uint32_t, 33> MakeLeftMask() {
  std::array<uint32_t, 33> mask{};
  for (int n = 1; n <= 32; ++n) mask[n] = ~uint32_t{0} << (32 - n);
  return mask;
}
constexpr std::array<uint32_t, 32> MakeRightMask() {
  std::array<uint32_t, 32> mask{};
  for (int n = 0; n < 32; ++n) mask[n] = ~uint32_t{0} >> n;
  return mask;
}
}  // namespace detail

// Entry n: the n most significant bits set (the n leftmost columns of a word).
inline constexpr std::array<uint32_t, 33> LeftMask = detail::MakeLeftMask();
// Entry n: all ones shifted right by n (every column from n on).
inline constexpr std::array<uint32_t, 32> RightMask = detail::MakeRightMask();

static_assert(LeftMask[0] == 0x00000000u && LeftMask[1] == 0x80000000u);
static_assert(LeftMask[8] == 0xFF000000u && LeftMask[31] == 0xFFFFFFFEu);
static_assert(LeftMask[32] == 0xFFFFFFFFu);
static_assert(RightMask[0] == 0xFFFFFFFFu && RightMask[1] == 0x7FFFFFFFu);
static_assert(RightMask[24] == 0x000000FFu && RightMask[31] == 0x00000001u);
// The two tables split a word between them at every column.
static_assert([] {
  for (int n = 0; n < 32; ++n)
    if ((LeftMask[n] ^ RightMask[n]) != 0xFFFFFFFFu) return false;
  return true;
}());

}  // namespace tarn5
