// The line drawing's pieces that the tests and the benchmark reach beside DrawLine
// (displaylist/imaging_calls.h): the pen's levels, its dither, the styled operations and the
// way a line is taken in each plane.
#pragma once

#include <cstdint>

#include "include/job_state.h"
#include "raster/line_drawers.h"

namespace tarn5 {

// The pen's ink level (0 none to 255 full) in each plane of the job; planes past the job's
// count get 0.
struct PenLevels {
  uint8_t level[kPlaneCount];
};
PenLevels PenLevelsOf(const JobState& job, uint32_t colourWord);

// 1 when the pen of `level` inks dot (column, row) under the job's screen.
bool PenDot(const JobState& job, int32_t column, int32_t row, uint8_t level);
PenRows PenRowsOf(const JobState& job, uint8_t level);

// The operation a styled walk applies for the raster operation (display-list polarity), a pen
// with a dash style (any style but 0) or without, with ink or without.
LineDotOp StyledLineOp(uint8_t rop, bool styled, bool ink);

// Whether the styled walk takes a line of a pen of `level` in the job (everything but the
// operations that are not handled there; the style that draws nothing included).
bool StyledPathTaken(const JobState& job, uint8_t level);

// The pen style as drawn: styles past the table draw as solid lines.
uint8_t DrawnPenStyle(const JobState& job);

}  // namespace tarn5
