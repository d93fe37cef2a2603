// The six hatch brushes and the empty brush, generated from their rules at compile time.
// Dot (r, c) counts from the tile's top-left corner; every rule repeats every 32 dots, so the
// 96-dot tile holds whole periods and stays seamless when laid onto the plane.
#pragma once

#include <array>
#include <cstdint>

#include "include/pattern_tile.h"

namespace tarn5 {

inline constexpr int kHatchStyles = 6;

namespace hatch_rule {

constexpr int Mod32(int v) { return ((v % 32) + 32) % 32; }

constexpr bool Ink(int style, int r, int c) {
  switch (style) {
    case 0: return Mod32(r) >= 12 && Mod32(r) <= 19;               // horizontal bars
    case 1: return Mod32(c) >= 12 && Mod32(c) <= 19;               // vertical bars
    case 2: return Mod32(c - r - 10) < 12;                         // bands falling to the right
    case 3: return Mod32(c + r - 20) < 12;                         // bands rising to the right
    case 4: return Ink(0, r, c) || Ink(1, r, c);                   // cross
    case 5: return Mod32(c - r - 2) < 7 || Mod32(c + r - 23) < 7;  // diagonal cross
    default: return false;
  }
}

constexpr PatternTile Make(int style) {
  PatternTile tile{};
  for (int r = 0; r < kTileSize; ++r)
    for (int c = 0; c < kTileSize; ++c)
      if (Ink(style, r, c)) tile.Bytes[r * 12 + c / 8] |= uint8_t(0x80 >> (c % 8));
  return tile;
}

constexpr std::array<PatternTile, kHatchStyles> MakeAll() {
  std::array<PatternTile, kHatchStyles> tiles{};
  for (int s = 0; s < kHatchStyles; ++s) tiles[s] = Make(s);
  return tiles;
}

constexpr bool Dot(const PatternTile& tile, int r, int c) {
  return (tile.Bytes[r * 12 + c / 8] >> (7 - c % 8)) & 1;
}

}  // namespace hatch_rule

inline constexpr std::array<PatternTile, kHatchStyles> HatchTiles = hatch_rule::MakeAll();
inline constexpr PatternTile EmptyTile{};

namespace hatch_checks {
using hatch_rule::Dot;
static_assert(Dot(HatchTiles[0], 12, 0) && Dot(HatchTiles[0], 19, 95) &&
              !Dot(HatchTiles[0], 11, 5) && !Dot(HatchTiles[0], 20, 5) &&
              Dot(HatchTiles[0], 44, 7));
static_assert(Dot(HatchTiles[1], 0, 12) && Dot(HatchTiles[1], 95, 83) &&
              !Dot(HatchTiles[1], 3, 20));
static_assert(Dot(HatchTiles[2], 0, 10) && Dot(HatchTiles[2], 0, 21) &&
              !Dot(HatchTiles[2], 0, 22) && Dot(HatchTiles[2], 1, 11) && !Dot(HatchTiles[2], 0, 9));
static_assert(Dot(HatchTiles[3], 0, 20) && !Dot(HatchTiles[3], 0, 19) &&
              Dot(HatchTiles[3], 1, 19) && Dot(HatchTiles[3], 0, 31) && !Dot(HatchTiles[3], 0, 32));
static_assert(Dot(HatchTiles[4], 12, 0) && Dot(HatchTiles[4], 0, 12) && !Dot(HatchTiles[4], 0, 0));
static_assert(Dot(HatchTiles[5], 0, 2) && !Dot(HatchTiles[5], 0, 9) && Dot(HatchTiles[5], 0, 23) &&
              Dot(HatchTiles[5], 0, 29) && !Dot(HatchTiles[5], 0, 30));
}  // namespace hatch_checks

}  // namespace tarn5
