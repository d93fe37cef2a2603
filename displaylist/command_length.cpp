/*
 * Works out from a command's leading bytes how far it reaches. MeasureCommand tries the fixed
 * lengths first; for the others it makes sure the size operands are present before reading them,
 * then compares the computed total with the bytes available.
 */
#include "displaylist/command_length.h"

#include "include/display_list_ops.h"

namespace tarn5 {
namespace {

inline uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// Rows are padded to whole 32-bit words, so 33 dots take 8 bytes.
inline uint64_t WordBytes(uint64_t dots) { return 4 * ((dots + 31) / 32); }

// Length of a run of equal opcode bytes (85 or 87) at the start of bytes.
uint64_t RunLength(std::span<const uint8_t> bytes) {
  const uint8_t opcode = bytes[0];
  std::size_t n = 1;
  while (n < bytes.size() && bytes[n] == opcode) ++n;
  return n;
}

// A command of `length` bytes of which only `available` are there.
inline CommandSize Sized(uint64_t length, std::size_t available) {
  return {length, length <= available ? CommandFit::Whole : CommandFit::CutOff};
}

}  // namespace

int64_t BitmapPayloadLength(const uint8_t* h, bool mono) {
  const uint8_t firstBit = h[1];
  const uint8_t depth = h[2];
  const bool colourTable = h[3] != 0;
  const uint64_t rows = U16(h + 5);
  const uint64_t width = U16(h + 7);
  switch (depth) {
    // firstBit widens the row before padding: firstBit 5 with width 30 makes 35 dots, 8 bytes a
    // row instead of 4.
    case 1: return int64_t((colourTable ? 8 : 0) + rows * WordBytes(firstBit + width));
    case 4: return int64_t(64 + rows * 4 * ((width + 7) / 8));
    case 8: return int64_t((mono ? 0 : 1024) + rows * ((width + 3) & ~uint64_t(3)));
    case 24: return 0;
    default: return -1;
  }
}

CommandSize MeasureCommand(std::span<const uint8_t> bytes, bool mono) {
  const std::size_t available = bytes.size();
  const uint8_t* p = bytes.data();
  const uint8_t opcode = p[0];
  if (const uint8_t fixed = op::FixedLength(opcode)) return Sized(fixed, available);

  switch (opcode) {
    // The run is counted only inside the bytes given, so it is never cut off.
    case op::FillRows:
    case op::FillRun: return {RunLength(bytes), CommandFit::Whole};

    case op::GlyphDownload: {
      if (available < 8) return {8, CommandFit::CutOff};
      return Sized(8 + U16(p + 4) * WordBytes(U16(p + 6)), available);
    }

    case op::BrushDownload: {
      if (available < 2) return {2, CommandFit::CutOff};
      // Six bytes come before the 128, 136 or 1024 bytes of pattern data.
      return Sized(p[1] == 0 ? 134 : p[1] == 1 ? 142 : 1030, available);
    }

    case op::Bitmap: {
      if (available < kBitmapHeaderBytes) return {kBitmapHeaderBytes, CommandFit::CutOff};
      const int64_t payload = BitmapPayloadLength(p, mono);
      // Tested before the unsigned cast, where -1 would wrap the sum to 12.
      if (payload < 0) return {kBitmapHeaderBytes, CommandFit::Unmeasurable};
      return Sized(kBitmapHeaderBytes + uint64_t(payload), available);
    }

    case op::RasterColumn: {
      if (available < 7) return {7, CommandFit::CutOff};
      const uint64_t n = U16(p + 3);
      // With n = 10, packed dots take 2 bytes, samples 10 in a monochrome job and 40 in a colour
      // job.
      const uint64_t data = p[2] == 1 ? (n + 7) / 8 : mono ? n : 4 * n;
      return Sized(7 + data, available);
    }
  }
  return Sized(1, available);  // not reached: every other byte has a fixed length
}

}  // namespace tarn5
