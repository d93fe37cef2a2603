// The screen a job halftones with, and its sizes.
#pragma once

#include <array>
#include <cstdint>

#include "colour/halftone_screens.h"
#include "colour/tone_curves.h"

namespace tarn5 {

struct Screen {
  const uint8_t* thresholds;                  // cellSize x cellSize, row by row
  const std::array<uint8_t, 256>* toneCurve;  // null for the colour screen, which has none
  uint16_t cellSize;                          // N, the cell's width and height
  uint16_t levels;                            // N x N
  // One threshold row tiled to a whole number of 32-bit words: lcm(N, 32) dots.
  uint16_t tiledRowDots;
  uint16_t tiledRowBytes;
  uint16_t tiledRowWords;
};

constexpr Screen ScreenOf(const uint8_t* thresholds, const std::array<uint8_t, 256>* curve,
                          uint16_t n) {
  uint16_t dots = 32;
  while (dots % n != 0) dots = uint16_t(dots + 32);
  return {thresholds, curve, n, uint16_t(n * n), dots, uint16_t(dots / 8), uint16_t(dots / 32)};
}

// The monochrome pair ScreenSelect chooses: 0 the 16 x 16 screen with ToneCurve0, any other
// value the 12 x 12 one with ToneCurve1, as the tone tiles are built.
constexpr Screen MonoScreenPair(uint16_t screenSelect) {
  return screenSelect == 0 ? ScreenOf(&MonoScreen16[0][0], &ToneCurve0, 16)
                           : ScreenOf(&MonoScreen12[0][0], &ToneCurve1, 12);
}

// A monochrome job halftones with its pair everywhere; a colour job's brushes and images use
// the colour screen without a curve (its raster columns use the monochrome pair).
constexpr Screen SelectScreen(bool mono, uint16_t screenSelect) {
  return mono ? MonoScreenPair(screenSelect) : ScreenOf(&ColourScreen16[0][0], nullptr, 16);
}

inline uint8_t ThresholdAt(const Screen& s, unsigned row, unsigned column) {
  return s.thresholds[(row % s.cellSize) * s.cellSize + column % s.cellSize];
}

static_assert(SelectScreen(true, 0).levels == 256 && SelectScreen(true, 0).tiledRowDots == 32 &&
              SelectScreen(true, 0).tiledRowWords == 1);
static_assert(SelectScreen(true, 1).levels == 144 && SelectScreen(true, 1).tiledRowDots == 96 &&
              SelectScreen(true, 1).tiledRowBytes == 12 &&
              SelectScreen(true, 1).tiledRowWords == 3);
static_assert(SelectScreen(false, 1).cellSize == 16 && !SelectScreen(false, 1).toneCurve);

}  // namespace tarn5
