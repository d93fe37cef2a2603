// A 96 x 96 one-bit brush tile: 96 rows of three big-endian 32-bit words, 1 = ink.
// Anchored to the plane: tile column = plane column mod 96.
#pragma once

#include <cstdint>

namespace tarn5 {

inline constexpr int kTileSize = 96;
inline constexpr int kTileWordsPerRow = 3;
inline constexpr int kTileBytes = kTileSize * kTileWordsPerRow * 4;  // 1152

struct PatternTile {
  uint8_t Bytes[kTileBytes];
};
static_assert(sizeof(PatternTile) == 1152);

// Word w (0..2) of tile row r, read big-endian.
inline uint32_t TileWord(const PatternTile& tile, unsigned row, unsigned word) {
  const uint8_t* p = tile.Bytes + row * 12 + word * 4;
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
inline void SetTileWord(PatternTile& tile, unsigned row, unsigned word, uint32_t value) {
  uint8_t* p = tile.Bytes + row * 12 + word * 4;
  p[0] = uint8_t(value >> 24);
  p[1] = uint8_t(value >> 16);
  p[2] = uint8_t(value >> 8);
  p[3] = uint8_t(value);
}

}  // namespace tarn5
