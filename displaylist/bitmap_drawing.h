// The drawing of bitmap records (display-list opcode 3) beyond the interpreter's call: the
// record's rows mirrored and turned in place or into a work buffer, and the scaled drawing
// that halftones an image through its colour table onto the black plane.
#pragma once

#include <cstdint>
#include <span>

#include "include/pattern_tile.h"

namespace tarn5 {

// How many of `targets` destination dots (or rows) source pixel (or row) k of `sources`
// covers, by nearest-neighbour replication: the counts of k = 0 … sources - 1 add up to
// `targets`. Wide enough for an enlargement of one pixel across a whole 16-bit width.
constexpr uint32_t RepeatCount(uint32_t k, uint32_t sources, uint32_t targets) {
  return uint32_t(uint64_t(k + 1) * targets / sources - uint64_t(k) * targets / sources);
}
static_assert(RepeatCount(0, 3, 7) == 2 && RepeatCount(1, 3, 7) == 2 && RepeatCount(2, 3, 7) == 3);
static_assert(RepeatCount(0, 1, 65535) == 65535 && RepeatCount(0, 2, 1) == 0);

// Mirrors each of `sourceRows` pixel rows left to right in place: pixel k of a row trades
// places with pixel sourceWidth - 1 - k, whatever the depth (1, 4 or 8 bits; a one-bit row
// holds its pixels from bit `firstBit` on). Only the pixels move; the padding of each row
// stays as it is. `rows` holds the pixel rows, each as long as the record's rule makes it.
void MirrorRows(std::span<uint8_t> rows, uint8_t depth, uint8_t firstBit, uint16_t sourceRows,
                uint16_t sourceWidth);

// Turns a one-bit image a quarter turn anticlockwise, as it lies on the page: the source's
// right-hand column becomes the top row, its top row the left-hand column. Source row k holds
// its pixels at bits firstBit … firstBit + sourceWidth - 1; turned row r (r = 0 … sourceWidth
// - 1) gets the source's column sourceWidth - 1 - r at bits firstBit … firstBit + sourceRows
// - 1, read from row 0 down, in rows of 4 ceil((firstBit + sourceRows) / 32) bytes. `work`
// must be zero and hold sourceWidth such rows; false, with nothing done, when either span is
// too short.
bool TurnOneBit(std::span<const uint8_t> rows, std::span<uint8_t> work, uint16_t sourceRows,
                uint16_t sourceWidth, uint8_t firstBit);
// Bytes of one turned row and of the whole turned image.
constexpr uint32_t TurnedRowBytes(uint16_t sourceRows, uint8_t firstBit) {
  return 4 * ((uint32_t(firstBit) + sourceRows + 31) / 32);
}

// A record handed to the scaled drawing, as its header gives it.
struct ScaledBitmap {
  std::span<uint8_t> data;  // the colour table (tableBytes), then the pixel rows
  uint16_t row;             // drawing position
  uint16_t column;
  // The image's first dot lies skew dots right of the column; a one-bit row also holds its
  // first pixel at bit skew (the record's first bit).
  uint8_t skew;
  uint8_t depth;  // 1, 4 or 8
  uint16_t sourceRows;
  uint16_t sourceWidth;
  uint16_t targetRows;  // the size on the page before a turn
  uint16_t targetWidth;
  uint16_t tableBytes;  // 8 (one bit), 64 (four bits), 0 or 1024 (eight bits, mono or colour)
  const PatternTile* kTile;
  bool turn;
};

// Scales the image by nearest-neighbour replication to its target size, turned a quarter turn
// anticlockwise when asked (the target sizes then describe the image before the turn),
// halftones it and draws it under the job's raster operation. A monochrome job screens it with
// its screen through the colour table's greys (at eight bits the pixels are greys) and the
// screen's tone curve into the black plane, with the K tile as the brush; the greys of the
// table entries are stored in their spare bytes, in the record. A colour job converts each
// table entry (at eight bits too) to its four inks (colour/entry_inks.h) and screens each
// plane with the colour screen, with the plane's own brush as a raster column reads it. Only
// the part on the page is drawn and committed.
void DrawScaledBitmap(const ScaledBitmap& image);
// The ways a row is expanded, each drawing the same dots: the plain walk of every pixel's
// count, and the direct one for a row drawn at its own width (which DrawScaledBitmap takes
// when it can). The tests hold the direct way against the plain one.
enum class ScaledBitmapPath : uint8_t { kPlain, kOneToOne };
void DrawScaledBitmapBy(ScaledBitmapPath path, const ScaledBitmap& image);

// One destination row's darkness values, in the order of raster/halftone_words.h, from buffer
// position `first` on: each source pixel's darkness repeated by its count, `visible` dots in
// all. ExpandRow reads source row `sourceRow` from left to right; ExpandColumn reads, for
// destination row r of a turned image, the record's column sourceWidth - 1 - r from its row 0
// down. Both return the end position first + visible.
struct Expansion {
  const uint8_t* darkness;  // by pixel value: 256 greys' darkness, or the table entries'
  const uint16_t* counts;   // destination dots of each source pixel of the row
  uint32_t first;
  uint32_t visible;
};
uint32_t ExpandRow(const ScaledBitmap& image, uint32_t sourceRow, const Expansion& e, uint8_t* out);
uint32_t ExpandColumn(const ScaledBitmap& image, uint32_t r, const Expansion& e, uint8_t* out);

}  // namespace tarn5
