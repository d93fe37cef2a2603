// The span-fill kernels: one axis-aligned block of rows drawn into plane memory under a raster
// operation. They know no job and no plane store: the caller hands them where to draw
// (record.dest, record.stride, record.rows) and the operands, and the job-aware fill chooses
// the planes, tiles and phases.
#pragma once

#include <cstdint>

#include "include/pattern_tile.h"
#include "include/rop_selection.h"

namespace tarn5 {

namespace span {
struct SpanWords;
struct NarrowSource;
struct FourPlanes;
}  // namespace span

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

// What a kernel reads beside the record. Only the routines that serve any code of a family
// read the ink code; routines of the lined-up shape read `columns` and `aligned`, the
// four-plane ones `columns` and `planes`.
struct SpanOperands {
  uint8_t inkCode;
  const span::SpanWords* columns = nullptr;
  const span::NarrowSource* aligned = nullptr;
  const span::FourPlanes* planes = nullptr;
};

// Every kernel draws `rows` rows from `dest` (the plane word holding column x0 of the first
// row), `stride` bytes apart, columns x0 + skew to x1 - 1, clipped at the row's end (8 x stride
// columns); tile row (phase + r) mod 96 for row r. The source rows are ceil((x1 - x0) / 32)
// words long whatever the clipping. A kernel whose family needs a null operand draws nothing.
//
// The general routine, which evaluates any code: the fall-back of every look-up.
void FillGeneral(SpanRecord& record, const SpanOperands& operands);

}  // namespace tarn5
