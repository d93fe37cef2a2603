// Tone curves of the monochrome screens: sample lightness in, lightened lightness out.
// The printer's curves are known at seventeen sample points only. Between two points the
// curve is ours: the straight line through them, rounded to the nearest value with halves
// rounded up. Any rising curve through the points keeps the printer's tones at the points.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace tarn5 {

// The inputs at which both curves are known, from black to white.
inline constexpr std::array<uint8_t, 17> kTonePoints = {0,   1,   2,   4,   8,   16,  32,  64, 96,
                                                        128, 160, 192, 224, 240, 252, 254, 255};

// The curve through values[i] at kTonePoints[i], straight between two points.
constexpr std::array<uint8_t, 256> ToneCurveThrough(const std::array<uint8_t, 17>& values) {
  std::array<uint8_t, 256> curve{};
  for (std::size_t i = 0; i + 1 < kTonePoints.size(); ++i) {
    const int x0 = kTonePoints[i], x1 = kTonePoints[i + 1];
    const int y0 = values[i], y1 = values[i + 1];
    for (int v = x0; v <= x1; ++v) {
      // y0 + (y1 - y0) * (v - x0) / (x1 - x0), to the nearest, halves up; both curves rise,
      // so the numerator is never negative and integer division floors.
      const int doubledPlusHalf = 2 * (y1 - y0) * (v - x0) + (x1 - x0);
      curve[std::size_t(v)] = uint8_t(y0 + doubledPlusHalf / (2 * (x1 - x0)));
    }
  }
  return curve;
}

// The values at kTonePoints.
inline constexpr std::array<uint8_t, 17> kToneCurve0Points = {
    0, 10, 19, 31, 42, 61, 89, 121, 152, 173, 198, 218, 234, 242, 248, 252, 255};
inline constexpr std::array<uint8_t, 17> kToneCurve1Points = {
    0, 10, 28, 49, 74, 96, 114, 143, 164, 182, 198, 214, 229, 236, 242, 250, 255};

// With MonoScreen16.
inline constexpr std::array<uint8_t, 256> ToneCurve0 = ToneCurveThrough(kToneCurve0Points);
// With MonoScreen12.
inline constexpr std::array<uint8_t, 256> ToneCurve1 = ToneCurveThrough(kToneCurve1Points);

namespace tone_checks {

constexpr bool PassesThroughItsPoints(const std::array<uint8_t, 256>& curve,
                                      const std::array<uint8_t, 17>& at) {
  for (std::size_t i = 0; i < kTonePoints.size(); ++i)
    if (curve[kTonePoints[i]] != at[i]) return false;
  return true;
}
constexpr bool Rises(const std::array<uint8_t, 256>& curve) {
  for (int v = 1; v < 256; ++v)
    if (curve[std::size_t(v)] < curve[std::size_t(v - 1)]) return false;
  return true;
}
// Both lighten every sample from just above black up to 224; near white the points
// themselves fall below the sample (ToneCurve1 takes 240 to 236).
constexpr bool LightensTheMidTones(const std::array<uint8_t, 256>& curve) {
  for (int v = 1; v <= 224; ++v)
    if (curve[std::size_t(v)] <= v) return false;
  return true;
}

static_assert(PassesThroughItsPoints(ToneCurve0, kToneCurve0Points) &&
              PassesThroughItsPoints(ToneCurve1, kToneCurve1Points));
static_assert(Rises(ToneCurve0) && Rises(ToneCurve1));
static_assert(LightensTheMidTones(ToneCurve0) && LightensTheMidTones(ToneCurve1));
static_assert(ToneCurve0[0] == 0 && ToneCurve0[255] == 255 && ToneCurve1[0] == 0 &&
              ToneCurve1[255] == 255);
// Worked values between the points: 3 halfway from 19 to 31; 5 is 33.75, 6 is 36.5 (up).
static_assert(ToneCurve0[3] == 25 && ToneCurve0[5] == 34 && ToneCurve0[6] == 37 &&
              ToneCurve0[7] == 39);
static_assert(ToneCurve1[3] == 39 && ToneCurve1[253] == 246);

}  // namespace tone_checks
}  // namespace tarn5
