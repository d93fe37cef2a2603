// The four ink amounts of a colour-table entry (blue, green, red, spare) in a colour job: the
// complements of red, green and blue give cyan, magenta and yellow, and the grey they share
// is printed in black and taken out of the three (full under-colour removal), so that a
// neutral prints in black alone and no dot carries more than three inks' worth of toner.
#pragma once

#include <cstdint>

namespace tarn5 {

struct EntryInks {
  uint8_t k, c, m, y;
};

constexpr EntryInks InksOfEntry(const uint8_t* entry) {
  const uint8_t c = uint8_t(255 - entry[2]), m = uint8_t(255 - entry[1]),
                y = uint8_t(255 - entry[0]);
  const uint8_t k = c < m ? (c < y ? c : y) : (m < y ? m : y);
  return {k, uint8_t(c - k), uint8_t(m - k), uint8_t(y - k)};
}

// The ink of plane 0 (K), 1 (C), 2 (M) or 3 (Y).
constexpr uint8_t InkOfPlane(const EntryInks& inks, int plane) {
  return plane == 0 ? inks.k : plane == 1 ? inks.c : plane == 2 ? inks.m : inks.y;
}

namespace entry_inks_checks {
constexpr uint8_t kWhite[4] = {255, 255, 255, 0}, kBlack[4] = {0, 0, 0, 0};
constexpr uint8_t kRed[4] = {0, 0, 255, 0}, kMix[4] = {200, 100, 50, 0};  // B, G, R
static_assert(InksOfEntry(kWhite).k == 0 && InksOfEntry(kWhite).c == 0 &&
              InksOfEntry(kWhite).m == 0 && InksOfEntry(kWhite).y == 0);
static_assert(InksOfEntry(kBlack).k == 255 && InksOfEntry(kBlack).c == 0 &&
              InksOfEntry(kBlack).m == 0 && InksOfEntry(kBlack).y == 0);
static_assert(InksOfEntry(kRed).k == 0 && InksOfEntry(kRed).c == 0 && InksOfEntry(kRed).m == 255 &&
              InksOfEntry(kRed).y == 255);
// C 205, M 155, Y 55: K 55, then C 150, M 100, Y 0.
static_assert(InksOfEntry(kMix).k == 55 && InksOfEntry(kMix).c == 150 &&
              InksOfEntry(kMix).m == 100 && InksOfEntry(kMix).y == 0);
}  // namespace entry_inks_checks

}  // namespace tarn5
