// The current raster operation: ink code and span-fill routine, per thread.
#pragma once

#include <cstdint>

namespace tarn5 {

struct SpanRecord;
using SpanFillRoutine = void (*)(SpanRecord& record);

// Until the first selection on a thread they hold the display list's default, 0x88.
extern thread_local uint8_t CurrentInkRop;
extern thread_local SpanFillRoutine CurrentSpanFill;

// code is in the display list's polarity (a set bit is white), already reduced for the brush.
void SelectRop(uint8_t code);
// As SelectRop, but always with the general routine, which evaluates every code: tests run
// each family's routine against it on the same inputs.
void SelectRopForcingGeneral(uint8_t code);
// 32 pixels at once under CurrentInkRop; operands in ink polarity, bit 31 leftmost.
uint32_t EvalRopWord(uint32_t s, uint32_t p, uint32_t d);

}  // namespace tarn5
