// Runs of raster columns: the columns a front end sends side by side, right to left, drawn
// several words of dots per row at once instead of a dot, with the result of drawing them one by
// one.
#pragma once

#include <cstddef>
#include <cstdint>

#include "include/job_state.h"

namespace tarn5 {

// The brush tile a fill reads in `plane` and the rows it repeats at (96, or 16 for the colour
// planes' tone tiles in a colour job): a column's dots read it so. A plane whose own tile is
// none gives no tile, and its dots take P = 0.
struct PlaneTile {
  const PatternTile* tile;
  unsigned phaseRows;
};
PlaneTile TileOfPlane(const JobState& job, int plane);

// Draws the raster column (opcode 4) at buffer[pos], measured whole, and the ones right after
// it that carry on leftwards, up to 512, with the same format and counts.
// `column` moves as the interpreter moves it after each. A large run of a job with worker
// threads is halftoned and drawn on them, with the same dots.
struct DrawnColumns {
  std::size_t next;  // the position after the last column drawn
  bool cleared;      // the columns' bytes in the buffer are zero again
  // The columns are still being drawn on the job's workers: AwaitJobWorkers before anything
  // else touches the planes or the drawing state.
  bool drawing;
};
DrawnColumns DrawRasterColumns(uint16_t row, uint16_t& column, uint8_t* buffer, std::size_t pos,
                               std::size_t end, bool mono);

// Draws `count` (at most 512) side-by-side columns, columns[i] = columns[0] - i, m dots each,
// upwards from startRow into `plane`, as WriteColumn draws each. Dots 32b to 32b + 31 of
// column i are words[b * count + i], dot 32b in bit 31.
void WriteColumnWords(uint16_t startRow, const uint16_t* columns, int count, uint16_t m,
                      const uint32_t* words, int plane);

// Runs this process has drawn on a job's workers: the thread tests make sure theirs take that
// path.
uint64_t ColumnRunsDrawnOnWorkers();

}  // namespace tarn5
