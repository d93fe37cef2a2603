// Drawing one axis-aligned block of rows and columns into the job's planes: which planes,
// with which tiles and phases, under the job's raster operation, through the plane gate and
// with the raster kernels.
#pragma once

#include <cstdint>

#include "include/job_state.h"
#include "raster/span_fill.h"

namespace tarn5 {

// 1 when the block was rejected and nothing drawn, 0 otherwise.
// Columns from 8 x BytesPerRow on are not drawn; a block starting there is rejected.
uint16_t FillSpan(SpanRecord& record);
// The same for a job already at hand.
uint16_t FillSpan(JobState& job, SpanRecord& record);

// Draws the record into one plane (0 K, 1 C, 2 M, 3 Y) with record.tile and record.phase
// already set: opens the rows the block touches, sets dest, stride and rows, runs the job's
// span-fill routine. Draws nothing when a chunk cannot be had.
void FillPlaneSpan(JobState& job, SpanRecord& record, int plane);

// The job's raster operation: the display list's default, 0x88, until the job selects one.
const RopSelection& JobRop(const JobState& job);

}  // namespace tarn5
