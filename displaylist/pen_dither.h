// The line pens' dither rows, one set per ink level and screen: dot (c, r) of a pen of level L
// has ink when T[L] >= S[c mod N][r mod N], where S is the N x N monochrome screen and T its
// tone curve. The screen's row is picked by the dot's column and its column by the dot's row
// (the pens read the matrix the other way round from the tone tiles), and the pens read it
// from column 0, where the tone tiles start half a cell to the right. Rows of 16 dots (two
// bytes) repeat across a row for the 16 x 16 screen, rows of 24 dots (three bytes) for the
// 12 x 12 one. Built from the screens and curves at compile time.
#pragma once

#include <cstdint>

#include "colour/halftone_screens.h"
#include "colour/tone_curves.h"

namespace tarn5 {

template <int N, int B>
struct PenDitherRows {
  static constexpr int kRowPeriod = N;
  static constexpr int kBytesPerRow = B;
  uint8_t bytes[256][N * B];
};

template <int N, int B>
constexpr PenDitherRows<N, B> BuildPenDitherRows(const uint8_t (&screen)[N][N],
                                                 const std::array<uint8_t, 256>& curve) {
  PenDitherRows<N, B> pen{};
  for (int level = 0; level < 256; ++level)
    for (int r = 0; r < N; ++r)
      for (int c = 0; c < 8 * B; ++c)
        if (curve[std::size_t(level)] >= screen[c % N][r])
          pen.bytes[level][r * B + c / 8] |= uint8_t(0x80 >> (c % 8));
  return pen;
}

inline constexpr PenDitherRows<16, 2> kPenDither16 =
    BuildPenDitherRows<16, 2>(MonoScreen16, ToneCurve0);
inline constexpr PenDitherRows<12, 3> kPenDither12 =
    BuildPenDitherRows<12, 3>(MonoScreen12, ToneCurve1);

// Level 0 never inks (both curves take 0 to 0 and every threshold is at least 1); level 255
// always does.
static_assert(kPenDither16.bytes[0][0] == 0 && kPenDither12.bytes[0][0] == 0);
static_assert(kPenDither16.bytes[255][0] == 0xFF && kPenDither16.bytes[255][31] == 0xFF);
static_assert(kPenDither12.bytes[255][0] == 0xFF && kPenDither12.bytes[255][35] == 0xFF);

}  // namespace tarn5
