// What the interpreter hands to the imaging work: lines (draw_line.cpp), bitmap records
// (bitmap_record.cpp, scaled_bitmap.cpp), raster columns (raster_column.cpp) and brush
// conversion (brush_conversion.cpp).
#pragma once

#include <cstdint>
#include <span>

#include "include/pattern_tile.h"

namespace tarn5 {

struct JobState;

// A line from (x0, y0) to (x1, y1); the other fields are the run-slice working state of the
// line drawing, filled in by it.
struct LineRecord {
  uint16_t x0, y0;
  uint16_t x1, y1;
  int16_t runStepX, runStepY;
  int16_t sepDeltaX, sepDeltaY;
  int16_t errorStart;
  int16_t adjustDown;
  int16_t adjustUp;
  uint16_t firstRun;
  uint16_t lastRun;
  uint16_t middleRuns;
  int16_t wholeStep;
  int16_t dotCount;
  uint8_t* dest;
  uint16_t stride;
};

// Opcodes 80, 81 and 82: the end points are in `line`; they are unchanged afterwards.
void DrawLine(LineRecord& line, uint32_t colourWord, uint8_t opcode);

// Opcode 3: `record` is the whole record, opcode byte first, measured by the interpreter to
// lie inside the display list. The drawing position is the job's ResumeRow / ResumeColumn.
// The record may be changed in place (colour-table entries, inverted or mirrored rows).
void DrawBitmapRecord(std::span<uint8_t> record);

// Opcode 4, formats other than 1: turns n samples (1 byte apart in a monochrome job, 4 in a
// colour job; `samples` holds them all) into m dots, most significant bit first, in `bits`,
// which holds ceil(m / 8) bytes.
void HalftoneColumn(uint16_t startRow, uint16_t column, uint16_t n, uint16_t m,
                    std::span<const uint8_t> samples, uint8_t* bits);
// The same for `job`, which it only reads: callable on the job's worker threads.
void HalftoneColumnOf(const JobState& job, uint16_t startRow, uint16_t column, uint16_t n,
                      uint16_t m, std::span<const uint8_t> samples, uint8_t* bits);
// Draws m dots of `bits` (ceil(m / 8) bytes) upwards from startRow into `plane` under the
// current raster operation. Returns the bytes of `bits` consumed, ceil(m / 8).
uint16_t WriteColumn(uint16_t startRow, uint16_t column, uint16_t m, const uint8_t* bits,
                     int plane);

// Opcode 2, formats 1 and above: fills `tile` (zeroed) from the pattern data, which hold 136
// bytes for format 1 and 1024 bytes for the others.
void ConvertBrush(std::span<const uint8_t> pattern, uint8_t format, PatternTile& tile);

}  // namespace tarn5
