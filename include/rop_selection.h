// The raster operation a job draws with: its ink code and the span-fill routines chosen for
// it. The job keeps it; the routines themselves are the raster kernels.
#pragma once

#include <cstdint>

namespace tarn5 {

struct SpanRecord;    // raster/span_fill.h
struct SpanOperands;  // raster/span_fill.h

// A span-fill routine: draws the record's rows from record.dest under the operands.
using SpanKernel = void (*)(SpanRecord& record, const SpanOperands& operands);

struct RopSelection {
  uint8_t InkCode;
  // 0 until the job's first selection; until then the display list's default, 0x88, holds.
  uint8_t Chosen;
  // One plane, the source read in place; never null once chosen.
  SpanKernel Fill;
  // One plane of a narrow block whose source rows were lined up beforehand, or null.
  SpanKernel AlignedFill;
  // The four planes of a narrow block in one pass, or null.
  SpanKernel FourPlaneFill;
};

}  // namespace tarn5
