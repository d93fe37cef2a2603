// Opcodes of the display list shared with the rendering front end.
// Operands are little-endian and unaligned; lengths include the opcode byte.
#pragma once

#include <cstdint>

namespace tarn5::op {

inline constexpr uint8_t GlyphDownload = 1;    // 8 + rows * 4 * ceil(width / 32)
inline constexpr uint8_t BrushDownload = 2;    // 134 (format 0), 142 (format 1), 1030 (others)
inline constexpr uint8_t Bitmap = 3;           // 13 + payload
inline constexpr uint8_t RasterColumn = 4;     // 7 + data
inline constexpr uint8_t GlyphDraw = 64;       // 3
inline constexpr uint8_t GlyphStepDraw = 65;   // 7
inline constexpr uint8_t GlyphDrawStep = 66;   // 4
inline constexpr uint8_t LineTo = 80;          // 5
inline constexpr uint8_t LineBy = 81;          // 3
inline constexpr uint8_t LineToStay = 82;      // 5
inline constexpr uint8_t FillSmall = 83;       // 3
inline constexpr uint8_t FillRect = 84;        // 5
inline constexpr uint8_t FillRows = 85;        // 1 + k (a run of 85s)
inline constexpr uint8_t FillRowStep = 86;     // 3
inline constexpr uint8_t FillRun = 87;         // 1 + k (a run of 87s)
inline constexpr uint8_t Skip88 = 88;          // 2
inline constexpr uint8_t SetRow = 96;          // 3
inline constexpr uint8_t MoveRow = 97;         // 2
inline constexpr uint8_t SetColumn = 98;       // 3
inline constexpr uint8_t MoveColumn = 99;      // 2
inline constexpr uint8_t SetRightEdge = 100;   // 3
inline constexpr uint8_t MoveRightEdge = 101;  // 2
inline constexpr uint8_t SetRunHeight = 102;   // 3
inline constexpr uint8_t MoveRunHeight = 103;  // 2
inline constexpr uint8_t Skip112 = 112;        // 2
inline constexpr uint8_t SetColour = 113;      // 5
inline constexpr uint8_t SetColourAlt = 114;   // 5
inline constexpr uint8_t SetRop = 115;         // 2
inline constexpr uint8_t SetPenStyle = 116;    // 2
inline constexpr uint8_t SetRopColour = 117;   // 6
inline constexpr uint8_t SetDashPhase = 118;   // 3

// Length of the commands whose length does not depend on their operands; 0 otherwise
// (variable-length commands), and 1 for bytes that are no command.
constexpr uint8_t FixedLength(uint8_t opcode) {
  switch (opcode) {
    case GlyphDraw: return 3;
    case GlyphStepDraw: return 7;
    case GlyphDrawStep: return 4;
    case LineTo:
    case LineToStay: return 5;
    case LineBy: return 3;
    case FillSmall: return 3;
    case FillRect: return 5;
    case FillRowStep: return 3;
    case Skip88:
    case Skip112: return 2;
    case SetRow:
    case SetColumn:
    case SetRightEdge:
    case SetRunHeight:
    case SetDashPhase: return 3;
    case MoveRow:
    case MoveColumn:
    case MoveRightEdge:
    case MoveRunHeight: return 2;
    case SetColour:
    case SetColourAlt: return 5;
    case SetRop:
    case SetPenStyle: return 2;
    case SetRopColour: return 6;
    case GlyphDownload:
    case BrushDownload:
    case Bitmap:
    case RasterColumn:
    case FillRows:
    case FillRun: return 0;
    default: return 1;
  }
}

}  // namespace tarn5::op
