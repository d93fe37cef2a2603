// Threshold matrices of the monochrome screens, read as [row mod N][column mod N] (a tone
// tile of level L inks a dot where L > 255 - threshold), and the checks of all three screens
// (the colour screen is generated, colour/colour_screen16.h).
//
// Only some rows are the printer's own: rows 0, 7 and 15 of the 16 x 16 screen and rows 0
// and 4 of the 12 x 12 one, marked "printer" below. Every other row is chosen data, marked
// "chosen": the remaining thresholds laid out round the same dot centres, each dot growing
// in turn, keeping the printer's rows, sizes, ranges and distinct values. No rule or
// generator reproduces them; they are data. The tone tiles are built from every row, so a
// changed chosen row changes printer streams. tests/colour/screen_growth_test.cpp checks
// the structure and the growth of the dots; tools/gen/screen_gen.cpp sketches screens built
// by rule round the printer's rows and draws both kinds as grey ramps.
#pragma once

#include <cstdint>

#include "colour/colour_screen16.h"

namespace tarn5 {

// Eight clustered dots per cell, centred at the corners and centres of the four 8 x 8
// quarters; thresholds 1 to 252 (128 twice, 252 four times); 1 to 8 start the eight dots.
inline constexpr uint8_t MonoScreen16[16][16] = {
    {9, 41, 168, 224, 250, 210, 83, 27, 11, 43, 170, 226, 248, 208, 81, 25},       // printer
    {49, 97, 176, 172, 180, 198, 107, 59, 51, 99, 178, 174, 182, 196, 105, 57},    // chosen
    {128, 184, 117, 77, 85, 125, 194, 138, 130, 186, 119, 79, 87, 127, 192, 136},  // chosen
    {228, 164, 69, 21, 29, 93, 188, 234, 230, 166, 71, 23, 31, 95, 190, 232},      // chosen
    {252, 156, 61, 13, 5, 37, 132, 249, 252, 158, 63, 15, 7, 39, 134, 251},        // chosen
    {179, 215, 109, 53, 45, 101, 209, 169, 177, 213, 111, 55, 47, 103, 211, 171},  // chosen
    {84, 124, 223, 148, 140, 205, 114, 74, 82, 122, 221, 150, 142, 207, 116, 76},  // chosen
    {4, 36, 163, 238, 246, 217, 90, 18, 2, 34, 161, 237, 245, 219, 92, 20},        // printer
    {12, 44, 131, 227, 241, 153, 66, 26, 10, 42, 129, 225, 243, 155, 68, 28},      // chosen
    {52, 100, 187, 175, 183, 201, 106, 58, 50, 98, 185, 173, 181, 203, 108, 60},   // chosen
    {139, 195, 120, 80, 88, 128, 197, 145, 137, 193, 118, 78, 86, 126, 199, 147},  // chosen
    {231, 167, 72, 24, 32, 96, 191, 233, 229, 165, 70, 22, 30, 94, 189, 235},      // chosen
    {252, 159, 64, 16, 8, 40, 135, 242, 252, 157, 62, 14, 6, 38, 133, 240},        // chosen
    {152, 212, 112, 56, 48, 104, 206, 146, 154, 214, 110, 54, 46, 102, 204, 144},  // chosen
    {73, 121, 220, 151, 143, 202, 115, 67, 75, 123, 222, 149, 141, 200, 113, 65},  // chosen
    {1, 33, 160, 236, 244, 218, 91, 19, 3, 35, 162, 239, 247, 216, 89, 17},        // printer
};

// Eight clustered dots per cell on a 45-degree lattice of period 6; 144 distinct thresholds
// from 1 to 254.
inline constexpr uint8_t MonoScreen12[12][12] = {
    {70, 84, 127, 191, 177, 134, 65, 79, 122, 185, 171, 129},    // printer
    {59, 13, 26, 140, 254, 176, 53, 6, 20, 121, 242, 172},       // chosen
    {111, 41, 98, 233, 144, 239, 105, 36, 78, 200, 155, 206},    // chosen
    {192, 154, 227, 87, 30, 115, 244, 163, 215, 113, 43, 128},   // chosen
    {208, 251, 166, 49, 7, 92, 210, 253, 168, 44, 1, 86},        // printer
    {235, 174, 209, 72, 15, 46, 157, 179, 217, 100, 28, 71},     // chosen
    {101, 61, 117, 194, 131, 183, 107, 66, 124, 225, 142, 229},  // chosen
    {48, 2, 16, 133, 250, 165, 55, 9, 22, 136, 246, 159},        // chosen
    {89, 32, 74, 184, 169, 202, 94, 38, 81, 237, 198, 219},      // chosen
    {212, 146, 196, 109, 68, 126, 189, 150, 231, 103, 63, 119},  // chosen
    {148, 240, 152, 57, 11, 24, 138, 248, 161, 51, 4, 18},       // chosen
    {214, 181, 204, 96, 40, 83, 223, 187, 221, 91, 34, 76},      // chosen
};

namespace screen_checks {

template <int N>
constexpr bool RowIs(const uint8_t (&m)[N][N], int row, const uint8_t (&expected)[N]) {
  for (int c = 0; c < N; ++c)
    if (m[row][c] != expected[c]) return false;
  return true;
}
template <int N>
constexpr int Count(const uint8_t (&m)[N][N], int value) {
  int n = 0;
  for (const auto& row : m)
    for (uint8_t v : row) n += v == value;
  return n;
}
template <int N>
constexpr bool InRange(const uint8_t (&m)[N][N], int lo, int hi) {
  for (const auto& row : m)
    for (uint8_t v : row)
      if (v < lo || v > hi) return false;
  return true;
}
template <int N>
constexpr int Distinct(const uint8_t (&m)[N][N]) {
  int n = 0;
  for (int v = 0; v < 256; ++v) n += Count(m, v) != 0;
  return n;
}

inline constexpr uint8_t kRow16_0[16] = {9,  41, 168, 224, 250, 210, 83, 27,
                                         11, 43, 170, 226, 248, 208, 81, 25};
inline constexpr uint8_t kRow16_7[16] = {4, 36, 163, 238, 246, 217, 90, 18,
                                         2, 34, 161, 237, 245, 219, 92, 20};
inline constexpr uint8_t kRow16_15[16] = {1, 33, 160, 236, 244, 218, 91, 19,
                                          3, 35, 162, 239, 247, 216, 89, 17};
inline constexpr uint8_t kRow12_0[12] = {70, 84, 127, 191, 177, 134, 65, 79, 122, 185, 171, 129};
inline constexpr uint8_t kRow12_4[12] = {208, 251, 166, 49, 7, 92, 210, 253, 168, 44, 1, 86};

static_assert(RowIs(MonoScreen16, 0, kRow16_0) && RowIs(MonoScreen16, 7, kRow16_7) &&
              RowIs(MonoScreen16, 15, kRow16_15));
static_assert(InRange(MonoScreen16, 1, 252) && Distinct(MonoScreen16) == 252 &&
              Count(MonoScreen16, 128) == 2 && Count(MonoScreen16, 252) == 4);
static_assert(RowIs(MonoScreen12, 0, kRow12_0) && RowIs(MonoScreen12, 4, kRow12_4));
static_assert(InRange(MonoScreen12, 1, 254) && Distinct(MonoScreen12) == 144 &&
              Count(MonoScreen12, 1) == 1 && Count(MonoScreen12, 254) == 1);

// The colour screen: the printer's rows 0 and 7; the even values 0 to 254, each twice; the
// two dots half a cell apart share every threshold; clusters of eight dots on the 45-degree
// lattice of (2, 2) and (2, -2), each cluster's k-th dot taking a threshold of 32k to 32k + 30,
// so that every cluster grows a dot before any grows its next.
inline constexpr uint8_t kColourRow0[16] = {182, 98, 66, 194, 186, 106, 74, 202,
                                            180, 96, 64, 192, 184, 104, 72, 200};
inline constexpr uint8_t kColourRow7[16] = {128, 0, 32, 240, 136, 8,  40, 252,
                                            130, 2, 34, 242, 138, 10, 42, 254};
constexpr bool EachEvenValueTwice(const uint8_t (&m)[16][16]) {
  for (int v = 0; v < 256; ++v)
    if (Count(m, v) != (v % 2 == 0 ? 2 : 0)) return false;
  return true;
}
constexpr bool PairsHalfACellApart(const uint8_t (&m)[16][16]) {
  for (int r = 0; r < 16; ++r)
    for (int c = 0; c < 16; ++c)
      if (m[r][c] != m[(r + 8) % 16][(c + 8) % 16]) return false;
  return true;
}
// A cluster's dot of turn k lies at kGrowth[k] from its first dot; the first dots lie on the
// lattice through (15, 1), and all eight dots of a cluster share the pair's turn (value mod 32).
inline constexpr int kGrowth[8][2] = {{0, 0},  {0, 1},  {1, 1}, {1, 0},
                                      {0, -1}, {-1, 1}, {1, 2}, {2, 0}};
constexpr bool ClustersOfEightGrowInTurn(const uint8_t (&m)[16][16]) {
  for (int r = 1; r < 16; r += 2)
    for (int c = 1; c < 16; c += 2) {
      if (((r + 1) / 2 + (c - 1) / 2) % 2 != 0) continue;  // not a cluster's first dot
      const int turnOfPair = m[r][c] % 32;
      for (int k = 0; k < 8; ++k) {
        const uint8_t v = m[(r + kGrowth[k][0] + 16) % 16][(c + kGrowth[k][1] + 16) % 16];
        if (v / 32 != k || v % 32 != turnOfPair) return false;
      }
    }
  return true;
}
static_assert(RowIs(ColourScreen16, 0, kColourRow0) && RowIs(ColourScreen16, 7, kColourRow7));
static_assert(EachEvenValueTwice(ColourScreen16) && Distinct(ColourScreen16) == 128 &&
              InRange(ColourScreen16, 0, 254));
static_assert(PairsHalfACellApart(ColourScreen16) && ClustersOfEightGrowInTurn(ColourScreen16));

}  // namespace screen_checks
}  // namespace tarn5
