// Drawing one axis-aligned block of rows and columns into the job's planes.
#pragma once

#include <cstdint>

#include "include/pattern_tile.h"

namespace tarn5 {

struct SpanRecord {
  uint16_t y;       // first plane row
  uint16_t x0;      // first column
  uint16_t x1;      // column after the last one
  uint16_t height;  // rows
  const uint8_t* source;  // first source row (rows of ceil((x1 - x0) / 32) big-endian words), or null
  uint16_t rows;
  const PatternTile* kTile;
  const PatternTile* cTile;
  const PatternTile* mTile;
  const PatternTile* yTile;
  const PatternTile* specialTile;
  const PatternTile* tile;
  uint8_t* dest;
  uint16_t stride;
  uint16_t phase;
  uint8_t skew;     // leading columns (and source bits) not drawn
};

// 1 when the block was rejected and nothing drawn, 0 otherwise.
uint16_t FillSpan(SpanRecord& record);

}  // namespace tarn5
