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
  const uint8_t*
      source;  // first source row (rows of ceil((x1 - x0) / 32) big-endian words), or null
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
  uint8_t skew;  // leading columns (and source bits) not drawn
};

// 1 when the block was rejected and nothing drawn, 0 otherwise.
// Columns from 8 x BytesPerRow on are not drawn; a block starting there is rejected.
uint16_t FillSpan(SpanRecord& record);

// As FillSpan, but every plane's pass lines the source up on its own: tests hold FillSpan,
// which lines a narrow block's source up once for all planes, to it.
uint16_t FillSpanPlaneByPlane(SpanRecord& record);

// Draws the record into one plane (0 K, 1 C, 2 M, 3 Y) with record.tile and record.phase
// already set: commits the chunks the rows touch, sets dest and rows, runs CurrentSpanFill.
// Draws nothing when a chunk cannot be had.
void FillPlaneSpan(SpanRecord& record, int plane);

// The span-fill routines, one per raster-operation family, under CurrentInkRop. Each draws
// `rows` rows from `dest` (the plane word holding column x0 of the first row), `stride`
// bytes apart, columns x0 + skew to x1 - 1, clipped at the row's end (8 x stride columns);
// tile row (phase + r) mod 96 for row r. The source rows are ceil((x1 - x0) / 32) words
// long whatever the clipping. A routine whose family needs a null operand draws nothing.
void FillConstant(SpanRecord& record);     // no operand read
void FillPatternDest(SpanRecord& record);  // tile and plane
void FillSourceDest(SpanRecord& record);   // source and plane
void FillGeneral(SpanRecord& record);      // source, tile and plane

}  // namespace tarn5
