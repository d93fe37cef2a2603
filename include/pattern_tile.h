// A 96 x 96 one-bit brush tile: 96 rows of three big-endian 32-bit words, 1 = ink.
// Anchored to the plane: tile column = plane column mod 96.
#pragma once

#include <cstdint>

#include "include/byte_order.h"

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
  return LoadBe32(tile.Bytes + row * 12 + word * 4);
}
inline void SetTileWord(PatternTile& tile, unsigned row, unsigned word, uint32_t value) {
  StoreBe32(tile.Bytes + row * 12 + word * 4, value);
}

}  // namespace tarn5
