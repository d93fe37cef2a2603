// The display-list command set shared with the rendering front end: every opcode with its
// mnemonic, its operands (offset from the opcode byte, type) and the rule for its length, and
// the one measure of a command's length. The interpreter, the assembler and the disassembler
// read this table, so they agree on every command and on where the next one starts.
// Operands are little-endian and unaligned; lengths include the opcode byte.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "include/byte_order.h"

namespace tarn5 {

namespace op {
inline constexpr uint8_t GlyphDownload = 1;
inline constexpr uint8_t BrushDownload = 2;
inline constexpr uint8_t Bitmap = 3;
inline constexpr uint8_t RasterColumn = 4;
inline constexpr uint8_t GlyphDraw = 64;
inline constexpr uint8_t GlyphStepDraw = 65;
inline constexpr uint8_t GlyphDrawStep = 66;
inline constexpr uint8_t LineTo = 80;
inline constexpr uint8_t LineBy = 81;
inline constexpr uint8_t LineToStay = 82;
inline constexpr uint8_t FillSmall = 83;
inline constexpr uint8_t FillRect = 84;
inline constexpr uint8_t FillRows = 85;
inline constexpr uint8_t FillRowStep = 86;
inline constexpr uint8_t FillRun = 87;
inline constexpr uint8_t Skip88 = 88;
inline constexpr uint8_t SetRow = 96;
inline constexpr uint8_t MoveRow = 97;
inline constexpr uint8_t SetColumn = 98;
inline constexpr uint8_t MoveColumn = 99;
inline constexpr uint8_t SetRightEdge = 100;
inline constexpr uint8_t MoveRightEdge = 101;
inline constexpr uint8_t SetRunHeight = 102;
inline constexpr uint8_t MoveRunHeight = 103;
inline constexpr uint8_t Skip112 = 112;
inline constexpr uint8_t SetColour = 113;
inline constexpr uint8_t SetColourAlt = 114;
inline constexpr uint8_t SetRop = 115;
inline constexpr uint8_t SetPenStyle = 116;
inline constexpr uint8_t SetRopColour = 117;
inline constexpr uint8_t SetDashPhase = 118;
}  // namespace op

enum class OperandType : uint8_t { U8, S8, U16, U32 };

constexpr std::size_t OperandBytes(OperandType t) {
  return t == OperandType::U16 ? 2 : t == OperandType::U32 ? 4 : 1;
}

struct Operand {
  std::string_view name;  // as the display-list text writes it
  OperandType type;
  uint8_t offset;    // from the opcode byte
  bool hex = false;  // the disassembler shows it in hex
};

// How a command's length follows from its bytes.
enum class LengthRule : uint8_t {
  Fixed,         // the header only
  Run,           // a run of the same opcode byte (85, 87): one command per run
  GlyphImage,    // 1: rows x 4 ceil(width / 32) image bytes
  BrushPattern,  // 2: 128, 136 or 1024 pattern bytes by format
  BitmapRecord,  // 3: a payload by depth; some depths cannot be measured
  ColumnData,    // 4: ceil(n / 8), n or 4 n data bytes by format and kind of job
};

struct CommandEntry {
  uint8_t opcode;
  std::string_view mnemonic;
  LengthRule rule;
  uint8_t header;  // bytes before any data: the whole length of a fixed command
  std::array<Operand, 8> operands;
  uint8_t operandCount;
  std::optional<Operand> reserved;  // ignored bytes; the text writes them as res=N when nonzero
  std::string_view effect;
};

namespace dl_table {
using enum OperandType;
using enum LengthRule;
inline constexpr Operand kRes8{"res", U8, 1};
inline constexpr std::nullopt_t _ = std::nullopt;

// Text operand order is the order a reader thinks in (row before column); the offsets say
// where each operand goes, so line-to-stay, which the front end encodes column first, still
// reads ROW COL.
// clang-format off
inline constexpr CommandEntry kCommands[] = {
    {op::GlyphDownload, "glyph-def", GlyphImage, 8,
     {{{"SLOT", U16, 2}, {"ROWS", U16, 4}, {"WIDTH", U16, 6}}}, 3, kRes8,
     "download a glyph; ROWS image rows follow"},
    {op::BrushDownload, "brush-def", BrushPattern, 6,
     {{{"SLOT", U32, 2}, {"FORMAT", U8, 1}}}, 2, _,
     "download a 32 x 32 brush; its pattern follows"},
    {op::Bitmap, "bitmap", BitmapRecord, 13,
     {{{"FIRSTBIT", U8, 1}, {"DEPTH", U8, 2}, {"TABLE", U8, 3}, {"FLAGS", U8, 4},
       {"SRCROWS", U16, 5}, {"SRCWIDTH", U16, 7}, {"DSTROWS", U16, 9}, {"DSTWIDTH", U16, 11}}}, 8, _,
     "bitmap record; its payload follows"},
    {op::RasterColumn, "raster-column", ColumnData, 7,
     {{{"FORMAT", U8, 2}, {"N", U16, 3}, {"M", U16, 5}}}, 3, kRes8,
     "column of M dots upwards; its data follow"},
    {op::GlyphDraw, "glyph", Fixed, 3, {{{"SLOT", U16, 1}}}, 1, _,
     "draw glyph SLOT at the position"},
    {op::GlyphStepDraw, "step-glyph", Fixed, 7,
     {{{"SLOT", U16, 3}, {"DROW", S8, 5}, {"DCOL", S8, 6}}}, 3, Operand{"res", U16, 1},
     "move by DROW, DCOL, then draw glyph SLOT"},
    {op::GlyphDrawStep, "glyph-step", Fixed, 4, {{{"DROW", S8, 2}, {"DCOL", S8, 3}}}, 2, kRes8,
     "draw the current glyph, then move by DROW, DCOL"},
    {op::LineTo, "line-to", Fixed, 5, {{{"ROW", U16, 1}, {"COL", U16, 3}}}, 2, _,
     "line to ROW, COL of the page; the position moves there"},
    {op::LineBy, "line-by", Fixed, 3, {{{"DROW", S8, 1}, {"DCOL", S8, 2}}}, 2, _,
     "line by DROW, DCOL; the position moves there"},
    {op::LineToStay, "line-to-stay", Fixed, 5, {{{"ROW", U16, 3}, {"COL", U16, 1}}}, 2, _,
     "as line-to, but the position stays (encoded COL ROW)"},
    {op::FillSmall, "rect8", Fixed, 3, {{{"ROWS", U8, 1}, {"WIDTH", U8, 2}}}, 2, _,
     "fill ROWS x WIDTH at the position (8-bit operands)"},
    {op::FillRect, "rect", Fixed, 5, {{{"ROWS", U16, 1}, {"WIDTH", U16, 3}}}, 2, _,
     "fill ROWS x WIDTH at the position"},
    {op::FillRows, "fill-rows", Run, 1, {}, 0, _,
     "fill N rows from the column to the right edge; row += N"},
    {op::FillRowStep, "span-step", Fixed, 3, {{{"DLEFT", S8, 1}, {"DRIGHT", S8, 2}}}, 2, _,
     "column += DLEFT, right edge += DRIGHT, fill one row; row += 1"},
    {op::FillRun, "fill-run", Run, 1, {}, 0, _,
     "fill run-height rows, N dots wide; column += N"},
    {op::Skip88, "skip88", Fixed, 2, {{{"BYTE", U8, 1, true}}}, 1, _, "no effect"},
    {op::SetRow, "row", Fixed, 3, {{{"N", U16, 1}}}, 1, _, "row = page row N"},
    {op::MoveRow, "row-by", Fixed, 2, {{{"D", S8, 1}}}, 1, _, "row += D"},
    {op::SetColumn, "col", Fixed, 3, {{{"N", U16, 1}}}, 1, _, "column = page column N"},
    {op::MoveColumn, "col-by", Fixed, 2, {{{"D", S8, 1}}}, 1, _, "column += D"},
    {op::SetRightEdge, "right", Fixed, 3, {{{"N", U16, 1}}}, 1, _, "right edge = page column N"},
    {op::MoveRightEdge, "right-by", Fixed, 2, {{{"D", S8, 1}}}, 1, _, "right edge += D"},
    {op::SetRunHeight, "height", Fixed, 3, {{{"N", U16, 1}}}, 1, _, "run height = N"},
    {op::MoveRunHeight, "height-by", Fixed, 2, {{{"D", S8, 1}}}, 1, _, "run height += D"},
    {op::Skip112, "skip112", Fixed, 2, {{{"BYTE", U8, 1, true}}}, 1, _, "no effect"},
    {op::SetColour, "colour", Fixed, 5, {{{"WORD", U32, 1, true}}}, 1, _,
     "colour word: 0x81LL0000 grey, 0x87YYMMCC, 0x850000SS hatch,\n"
     "                                            0x86000000 hollow, 0x910000NN brush"},
    {op::SetColourAlt, "colour-alt", Fixed, 5, {{{"WORD", U32, 1, true}}}, 1, _,
     "as colour (opcode 114)"},
    {op::SetRop, "rop", Fixed, 2, {{{"ROP", U8, 1, true}}}, 1, _, "raster operation (ROP3)"},
    {op::SetPenStyle, "pen", Fixed, 2, {{{"STYLE", U8, 1}}}, 1, _, "pen style of lines"},
    {op::SetRopColour, "rop-colour", Fixed, 6, {{{"ROP", U8, 1, true}, {"WORD", U32, 2, true}}}, 2,
     _, "raster operation, then colour"},
    {op::SetDashPhase, "dash-phase", Fixed, 3, {{{"N", U16, 1}}}, 1, _, "dash phase of lines"},
};
// clang-format on

// Every operand lies inside its command's header.
constexpr bool OperandsInsideHeaders() {
  for (const CommandEntry& c : kCommands) {
    for (uint8_t i = 0; i < c.operandCount; ++i)
      if (c.operands[i].offset == 0 ||
          c.operands[i].offset + OperandBytes(c.operands[i].type) > c.header)
        return false;
    if (c.reserved && c.reserved->offset + OperandBytes(c.reserved->type) > c.header) return false;
  }
  return true;
}
static_assert(OperandsInsideHeaders());

// The table by opcode, for the measure: a byte that is no command is one byte long.
struct OpcodeEntry {
  const CommandEntry* command;
  LengthRule rule;
  uint8_t header;
};
constexpr std::array<OpcodeEntry, 256> ByOpcode() {
  std::array<OpcodeEntry, 256> t{};
  for (auto& e : t) e = {nullptr, Fixed, 1};
  for (const CommandEntry& c : kCommands) t[c.opcode] = {&c, c.rule, c.header};
  return t;
}
inline constexpr std::array<OpcodeEntry, 256> kByOpcode = ByOpcode();

}  // namespace dl_table

inline constexpr std::span<const CommandEntry> kDisplayListCommands = dl_table::kCommands;

// The command of `opcode`, or nullptr for a byte that is no command.
constexpr const CommandEntry* FindCommand(uint8_t opcode) {
  return dl_table::kByOpcode[opcode].command;
}
constexpr const CommandEntry* FindCommand(std::string_view mnemonic) {
  for (const CommandEntry& c : dl_table::kCommands)
    if (c.mnemonic == mnemonic) return &c;
  return nullptr;
}

inline constexpr uint32_t kBitmapHeaderBytes = 13;  // opcode byte included

// Sizes are 64-bit: a glyph header can announce half a gigabyte.
constexpr uint64_t GlyphImageBytes(uint32_t rows, uint32_t width) {
  return uint64_t(rows) * 4 * ((uint64_t(width) + 31) / 32);
}
constexpr uint64_t BrushPatternBytes(uint8_t format) {
  return format == 0 ? 128 : format == 1 ? 136 : 1024;
}
// Two commands are measured differently in monochrome and colour jobs: the raster column of a
// format other than 1 (n or 4 x n data bytes) and the eight-bit bitmap (a colour table in
// colour jobs only).
constexpr uint64_t ColumnDataBytes(uint8_t format, uint32_t n, bool mono) {
  if (format == 1) return (uint64_t(n) + 7) / 8;
  return mono ? n : 4 * uint64_t(n);
}

// Bytes of one pixel row of a bitmap record, padded to whole 32-bit words: one-bit rows hold
// the image from bit `firstBit` on; 0 for depth 24 and the depths that cannot be measured.
constexpr uint64_t BitmapRowBytes(uint8_t depth, uint8_t firstBit, uint32_t width) {
  switch (depth) {
    case 1: return 4 * ((uint64_t(firstBit) + width + 31) / 32);
    case 4: return 4 * ((uint64_t(width) + 7) / 8);
    case 8: return (uint64_t(width) + 3) & ~uint64_t(3);
    default: return 0;
  }
}

// Where a bitmap record's payload puts its colour table and its pixel rows.
struct BitmapLayout {
  bool measurable = true;  // depth 1, 4, 8 or 24
  uint64_t table = 0;      // colour-table bytes at the start of the payload
  uint64_t rowBytes = 0;   // bytes per pixel row (0 for depth 24)
  uint64_t rows = 0;
  constexpr uint64_t Payload() const { return table + rows * rowBytes; }
};
// `header` holds the opcode byte and the 12 bytes after it.
constexpr BitmapLayout LayoutBitmap(const uint8_t* header, bool mono) {
  const uint8_t firstBit = header[1], depth = header[2], tableFlag = header[3];
  const uint64_t srcRows = LoadLe16(header + 5), srcWidth = LoadLe16(header + 7);
  BitmapLayout l;
  l.rows = srcRows;
  l.rowBytes = BitmapRowBytes(depth, firstBit, uint32_t(srcWidth));
  switch (depth) {
    case 1: l.table = tableFlag ? 8 : 0; break;
    case 4: l.table = 64; break;
    case 8: l.table = mono ? 0 : 1024; break;
    case 24: l.rows = 0; break;  // the next command starts right after the header
    default:
      l.measurable = false;
      l.rows = 0;
      break;
  }
  return l;
}

enum class CommandFit : uint8_t {
  Whole,         // the command and all its operands lie inside the bytes given
  CutOff,        // the bytes end inside the command
  Unmeasurable,  // a bitmap record of a depth other than 1, 4, 8 or 24
};

struct CommandSize {
  uint64_t length;  // bytes of the command; for a cut-off one, the least it needs
  CommandFit fit;
};

// Measures the command that starts at bytes[0] (bytes not empty). `mono`: the job has a
// single black plane.
constexpr CommandSize MeasureCommand(std::span<const uint8_t> bytes, bool mono) {
  const std::size_t available = bytes.size();
  const uint8_t* p = bytes.data();
  const dl_table::OpcodeEntry& e = dl_table::kByOpcode[p[0]];
  auto sized = [available](uint64_t length) {
    return CommandSize{length, length <= available ? CommandFit::Whole : CommandFit::CutOff};
  };
  if (e.rule == LengthRule::Fixed) return sized(e.header);
  if (e.rule == LengthRule::Run) {
    std::size_t n = 1;
    while (n < available && p[n] == p[0]) ++n;
    return {n, CommandFit::Whole};
  }
  // Without its format byte a brush is as short as a brush can be.
  if (e.rule == LengthRule::BrushPattern)
    return sized(e.header + BrushPatternBytes(available > 1 ? p[1] : 0));
  if (available < e.header) return {e.header, CommandFit::CutOff};
  switch (e.rule) {
    case LengthRule::GlyphImage:
      return sized(e.header + GlyphImageBytes(LoadLe16(p + 4), LoadLe16(p + 6)));
    case LengthRule::ColumnData:
      return sized(e.header + ColumnDataBytes(p[2], LoadLe16(p + 3), mono));
    case LengthRule::BitmapRecord: {
      const BitmapLayout l = LayoutBitmap(p, mono);
      if (!l.measurable) return {e.header, CommandFit::Unmeasurable};
      return sized(e.header + l.Payload());
    }
    default: return sized(e.header);
  }
}

namespace dl_table {
// The lengths the command set gives as examples.
constexpr uint64_t LengthOf(std::initializer_list<uint8_t> bytes, bool mono = false) {
  return MeasureCommand(std::span<const uint8_t>(bytes.begin(), bytes.size()), mono).length;
}
static_assert(LengthOf({85, 85, 85, 96, 0, 0}) == 3);  // one fill of three rows, then a 96
static_assert(LengthOf({87, 88}) == 1);                // a run one dot wide
static_assert(LengthOf({70, 96}) == 1);                // a byte that is no command
static_assert(MeasureCommand(std::array<uint8_t, 8>{1, 0, 0, 0, 2, 0, 33, 0}, false).length ==
              24);  // glyph of width 33 and 2 rows: 16 bytes of image
static_assert(LengthOf({2, 0}) == 134 && LengthOf({2, 1}) == 142 && LengthOf({2, 2}) == 1030 &&
              LengthOf({2, 255}) == 1030);
static_assert(LengthOf({3, 0, 24, 1, 0, 0xF4, 1, 0xF4, 1, 0, 0, 0, 0}) == 13);  // depth 24
static_assert(MeasureCommand(std::array<uint8_t, 13>{3, 0, 2}, false).fit ==
              CommandFit::Unmeasurable);
// One-bit bitmap, first bit 5, 3 rows, no table: widths 59 and 60 take two and three words.
static_assert(LengthOf({3, 5, 1, 0, 0, 3, 0, 59, 0, 3, 0, 59, 0}) == 13 + 24);
static_assert(LengthOf({3, 5, 1, 0, 0, 3, 0, 60, 0, 3, 0, 60, 0}) == 13 + 36);
static_assert(LengthOf({4, 0, 0, 5, 0, 5, 0}, true) == 7 + 5 &&
              LengthOf({4, 0, 0, 5, 0, 5, 0}, false) == 7 + 20);
static_assert(LengthOf({117, 0xF0, 0, 0, 0, 0x81}) == 6 && LengthOf({65}) == 7);
}  // namespace dl_table

}  // namespace tarn5
