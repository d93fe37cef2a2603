// A typed writer of display lists for front ends (the CUPS filter, `tarn5 print`): one call
// per command with typed operands, the bytes laid out little-endian as the module reads them,
// and the finished list cut into DrvFBWritePrinter blocks of at most 65535 bytes between
// commands. A front end never needs to know an opcode or an operand offset.
//
// Calls that carry data (glyph and brush downloads, raster columns, bitmap records) check the
// data's length against the command's length rule and write nothing when it does not match,
// so that every list the writer holds measures as the interpreter will measure it. A command
// of 4186112 bytes or more (a glyph of 65535 rows of 512 dots, say) is refused the same way:
// the module interprets its buffer before such a command could arrive whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "dltext/dl_text.h"  // DlBlock

namespace tarn5::tools {

// Operands of a bitmap record, in the order of its header.
struct BitmapHeader {
  uint8_t firstBit = 0;     // of the first pixel in each row's first word (one-bit images)
  uint8_t depth = 1;        // 1, 4, 8 or 24 bits per pixel
  uint8_t colourTable = 0;  // nonzero: the payload starts with a colour table
  uint8_t flags = 0;        // bit 0 turn, bit 1 mirror
  uint16_t sourceRows = 0, sourceWidth = 0;
  uint16_t targetRows = 0, targetWidth = 0;
};

class DisplayListWriter {
 public:
  // `mono`: the list is for a monochrome job, which measures raster columns of a format other
  // than 1 and eight-bit bitmaps differently.
  explicit DisplayListWriter(bool mono = false) : mono_(mono) {}

  bool Mono() const { return mono_; }
  std::span<const uint8_t> Bytes() const { return bytes_; }
  std::size_t Size() const { return bytes_.size(); }
  // Offsets at which each command written so far starts, in order.
  std::span<const std::size_t> CommandStarts() const { return starts_; }
  void Clear();

  // The list as DrvFBWritePrinter blocks of at most maxBlock bytes, cut between commands;
  // a single command longer than a block is cut, its pieces announcing the rest in their tag
  // so that it lands in one buffer. Every block carries `tag` besides.
  std::vector<DlBlock> Blocks(uint32_t tag = 0, std::size_t maxBlock = 65535) const;
  std::span<const uint8_t> BlockBytes(const DlBlock& block) const {
    return std::span<const uint8_t>(bytes_).subspan(block.offset, block.length);
  }

  // For sending a long list as it grows, without holding all of it: takes the blocks that
  // later commands can no longer change (all but the last block of Blocks()), removing their
  // bytes from the writer; TakeAllBlocks takes the rest too. The blocks taken over a list's
  // life are exactly the blocks Blocks() would give for the whole list at once.
  struct OwnedBlock {
    std::vector<uint8_t> bytes;
    uint32_t tag = 0;
  };
  std::vector<OwnedBlock> TakeFullBlocks(uint32_t tag = 0, std::size_t maxBlock = 65535);
  std::vector<OwnedBlock> TakeAllBlocks(uint32_t tag = 0, std::size_t maxBlock = 65535);

  // Position. Absolute rows and columns are of the logical page.
  void SetRow(uint16_t row);
  void MoveRow(int8_t step);
  void SetColumn(uint16_t column);
  void MoveColumn(int8_t step);
  void SetRightEdge(uint16_t column);
  void MoveRightEdge(int8_t step);
  void SetRunHeight(uint16_t rows);
  void MoveRunHeight(int8_t step);

  // Fills at the position with the current colour and raster operation.
  void FillRect(uint16_t rows, uint16_t width);
  void FillSmall(uint8_t rows, uint8_t width);
  // `count` rows from the column to the right edge; the row moves down by count. Two calls
  // in a row become one longer command (the same fill).
  void FillRows(uint16_t count);
  void FillRowStep(int8_t leftStep, int8_t rightStep);
  // A run `width` dots wide, run-height rows high; the column moves right by width. Two calls
  // in a row become one wider run (the same fill).
  void FillRun(uint16_t width);

  // Glyphs. `image` holds rows x 4 x ceil(width / 32) bytes: rows padded to whole 32-bit words,
  // most significant bit leftmost, 1 = ink. Slots are 0 to 4095.
  bool GlyphDownload(uint16_t slot, uint16_t rows, uint16_t width, std::span<const uint8_t> image);
  bool GlyphDraw(uint16_t slot);
  bool GlyphStepDraw(uint16_t slot, int8_t rowStep, int8_t columnStep);
  void GlyphDrawStep(int8_t rowStep, int8_t columnStep);

  // Colours, brushes and raster operations.
  void SetColour(uint32_t colourWord);
  void SetColourAlt(uint32_t colourWord);
  void SetRop(uint8_t rop);
  void SetRopColour(uint8_t rop, uint32_t colourWord);
  // A 32 x 32 brush: format 0 takes 128 bytes (32 rows of 4), format 1 136 (a colour table of
  // two 4-byte entries, then 32 rows of 4), any other format 1024 (one byte per dot).
  bool BrushDownload(uint8_t slot, uint8_t format, std::span<const uint8_t> pattern);

  // Lines and their pen.
  void LineTo(uint16_t row, uint16_t column);
  void LineBy(int8_t rowStep, int8_t columnStep);
  void LineToStay(uint16_t row, uint16_t column);
  void SetPenStyle(uint8_t style);
  void SetDashPhase(uint16_t phase);

  // A column of m dots upwards from the position; the column then moves left by one.
  // Format 1: ceil(n / 8) bytes of dots; other formats: n samples in a monochrome job, 4 x n
  // bytes in a colour job.
  bool RasterColumn(uint8_t format, uint16_t n, uint16_t m, std::span<const uint8_t> data);
  // A column of m dots from samples (format 2): one grey byte each in a monochrome job; in a
  // colour job four bytes each, black, yellow, magenta, cyan. The printer's conversion reads
  // n / 4 of a colour column's 4 x n bytes, so a colour column is sent with n = 4 x samples
  // and its data padded with zeros to 4 x n bytes. At most 65535 samples in a monochrome job,
  // 16383 in a colour one; a colour span not of whole samples is refused.
  bool RasterColumnSamples(uint16_t m, std::span<const uint8_t> samples);
  // A bitmap record; `payload` is its colour table and pixels, as long as the depth's rule
  // says. Depths other than 1, 4, 8 and 24 cannot be measured and are refused.
  bool Bitmap(const BitmapHeader& header, std::span<const uint8_t> payload);

  // The two commands without effect, each with one ignored byte.
  void Skip88(uint8_t ignored = 0);
  void Skip112(uint8_t ignored = 0);

 private:
  void Begin(uint8_t opcode);
  void U8(uint8_t v) { bytes_.push_back(v); }
  void S8(int8_t v) { bytes_.push_back(uint8_t(v)); }
  void U16(uint16_t v);
  void U32(uint32_t v);
  void Run(uint8_t opcode, uint16_t count);
  std::vector<OwnedBlock> Take(bool all, uint32_t tag, std::size_t maxBlock);
  // Appends header + data when the measured length of the command is header + data.
  bool WithData(std::span<const uint8_t> header, std::span<const uint8_t> data);

  bool mono_;
  std::vector<uint8_t> bytes_;
  std::vector<std::size_t> starts_;
  uint8_t openRun_ = 0;  // opcode of a run that a further run of it would extend, or 0
};

}  // namespace tarn5::tools
