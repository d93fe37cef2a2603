// The halftoning of a run of raster columns that share their sample and dot counts: how the
// samples spread over the dots is worked out once for the run, and each column is then
// halftoned 32 dots at a time straight into the words the run is drawn from. Gives exactly
// the dots of HalftoneColumn.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tarn5 {

struct JobState;

// The dots in steps of 16: the first sample of each step and, for each of its dots in
// reverse order (so that a compare's mask reads as the column's bits), which of the 16
// samples from there it takes. Only spreads where 16 dots never take more than 16 samples
// fit: equal counts and enlargements. With room for one column's samples, each byte of the
// four-byte samples of a colour job apart.
struct ColumnSpread {
  uint32_t samples = 0;
  uint16_t dots = 0;
  uint32_t* first = nullptr;  // per step, steps rounded up to whole words of 32 dots
  uint8_t* picks = nullptr;   // 16 per step
  uint8_t* gathered[4] = {};  // one column's samples: byte b of each in gathered[b]
};

// Bytes of the area PlanColumnSpread lays a spread out in.
std::size_t ColumnSpreadBytes(uint32_t samples, uint16_t dots);

// Lays out the spread of `samples` samples over `dots` dots in `area` (ColumnSpreadBytes
// bytes, 16-byte aligned); false when it does not fit or the processor cannot run it.
bool PlanColumnSpread(uint32_t samples, uint16_t dots, uint8_t* area, ColumnSpread& spread);

// Bytes of the room for one column's samples that a spread gathers them into (a multiple of
// 16), the last part of PlanColumnSpread's area.
std::size_t ColumnSampleRoomBytes(uint32_t samples);

// The same spread with a room of its own at `room` (ColumnSampleRoomBytes bytes, 16-byte
// aligned): copies of one spread halftone columns side by side, each gathering into its room.
ColumnSpread SpreadWithRoom(const ColumnSpread& spread, uint8_t* room);

// Takes one column's samples apart into spread.gathered: `data` holds spread.samples bytes
// (a monochrome job, into gathered[0]) or as many four-byte samples (a colour job).
void GatherColumnSamples(ColumnSpread& spread, const uint8_t* data, bool mono);

// The dots HalftoneColumn makes from the gathered samples of sample byte b (0 in a
// monochrome job), for a column at `column` starting at `startRow`, as 32-bit words: dots
// 32w to 32w + 31 in words[w * wordStride], dot 32w in bit 31, the dots past the last clear.
// Uses the current job's screen and curve.
void HalftoneColumnWords(const ColumnSpread& spread, int b, uint16_t startRow, uint16_t column,
                         uint32_t* words, std::size_t wordStride);
// The same with the screen and curve of `job`, which it only reads: callable on the job's
// worker threads.
void HalftoneColumnWordsOf(const JobState& job, const ColumnSpread& spread, int b,
                           uint16_t startRow, uint16_t column, uint32_t* words,
                           std::size_t wordStride);

}  // namespace tarn5
