// Where every command ends: the lengths the front end and the interpreter must agree on.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "include/display_list_ops.h"
#include "tests/displaylist/dl_fixture.h"

namespace tarn5 {
namespace {

using dltest::Dl;

// The length of each opcode followed by zero operands, written out from the command table.
uint64_t ExpectedWithZeroOperands(uint8_t op) {
  // Each length includes the opcode byte itself: 117 takes 1 + 1 rop code + 4 colour bytes = 6.
  // Opcodes 1, 2 and 4 get more from their operands, so the figures for them hold just for zero
  // operands.
  switch (op) {
    case 1: return 8;    // zero rows: no image
    // Opcode, format and a four-byte slot word make 6, then 32 rows of 4 bytes add 128.
    case 2: return 134;  // format 0
    // A bare header. With n = 0 the job kind makes no difference, so one figure serves both passes
    // of the test.
    case 4: return 7;    // n = 0
    case 64: return 3;
    case 65: return 7;
    case 66: return 4;
    case 80:
    case 82: return 5;
    case 81: return 3;
    case 83: return 3;
    case 84: return 5;
    case 85:
    case 87: return 1;  // followed by a zero byte, not by itself
    case 86: return 3;
    case 88:
    case 112: return 2;
    case 96:
    case 98:
    case 100:
    case 102:
    case 118: return 3;
    case 97:
    case 99:
    case 101:
    case 103: return 2;
    case 113:
    case 114: return 5;
    case 115:
    case 116: return 2;
    case 117: return 6;
    // Opcode 0 lands here too: the zeros after it are separate commands, not a run as with 85 and
    // 87.
    default: return 1;
  }
}

TEST(CommandLength, EveryOpcodeWithZeroOperands) {
  for (int op = 0; op < 256; ++op) {
    if (op == 3) continue;  // depth 0 cannot be measured; see the bitmap table
    // Far more than the longest expected length, 134, so a result other than Whole can't be blamed
    // on a short buffer.
    std::vector<uint8_t> bytes(2048, 0);
    bytes[0] = uint8_t(op);
    for (bool mono : {false, true}) {
      const CommandSize size = MeasureCommand(bytes, mono);
      EXPECT_EQ(size.fit, CommandFit::Whole) << "opcode " << op;
      EXPECT_EQ(size.length, ExpectedWithZeroOperands(uint8_t(op))) << "opcode " << op;
    }
  }
}

// One measurement: the input bytes, the kind of job and the expected answer.
struct LengthCase {
  const char* what;
  std::vector<uint8_t> bytes;  // the command, perhaps followed by more bytes
  // Matters for 8-bit bitmaps, whose colour table is absent in a monochrome job, and for raster
  // columns of format 0.
  bool mono;
  // For a cut-off command this is the length it needs, not what is there; if the header itself is
  // incomplete, the least such a command can take.
  uint64_t length;
  CommandFit fit;
};

// Writes just the 13-byte header, with rows and width each stored twice; payload bytes come from
// the caller.
Dl Bitmap(uint8_t firstBit, uint8_t depth, uint8_t table, uint16_t rows, uint16_t width) {
  return Dl().u8(3).u8(firstBit).u8(depth).u8(table).u8(0).u16(rows).u16(width).u16(rows).u16(
      width);
}

// Pads a command's bytes to `total` so that the measured command lies inside.
std::vector<uint8_t> Padded(Dl dl, std::size_t total) {
  // The filler also supplies operands the caller left out, such as a brush's slot. `total` must be
  // at least the bytes already built, since resize would otherwise truncate them.
  dl.bytes.resize(total, 0x70);
  return dl.bytes;
}

// Covers lengths that depend on operands, on neighbouring bytes or on the job, and then data that
// ends too early.
TEST(CommandLength, Table) {
  // Image rows round up to 32-bit words. A 1-bit bitmap counts its first bit: 5 + 59 = 64 bits fit
  // 2 words, so 3 rows take 24 bytes, while 5 + 60 = 65 need 3 words and 36 bytes. Colour table
  // entries take 4 bytes, hence 8, 64 and 1024 for depths 1, 4 and 8. The cut payloads are one
  // byte short, to pin the boundary: the glyph has 8 + 15 = 23 of its 24.
  const std::vector<LengthCase> cases = {
      {"85 85 85 then 96: one run of three", Dl().repeat(85, 3).row(5).bytes, false, 3,
       CommandFit::Whole},
      {"87 then another byte: a run of one", Dl().u8(87).u8(88).u8(0).bytes, false, 1,
       CommandFit::Whole},
      {"87 87", Dl().repeat(87, 2).bytes, false, 2, CommandFit::Whole},
      {"run to the end of the data", Dl().repeat(85, 700).bytes, false, 700, CommandFit::Whole},
      {"85 then 87 are two commands", Dl().u8(85).u8(87).bytes, false, 1, CommandFit::Whole},
      {"glyph width 33, 2 rows: 16 bytes of image",
       Padded(Dl().u8(1).u8(0).u16(7).u16(2).u16(33), 100), false, 24, CommandFit::Whole},
      {"glyph width 32, 3 rows", Padded(Dl().u8(1).u8(0).u16(7).u16(3).u16(32), 100), false, 20,
       CommandFit::Whole},
      {"glyph width 0", Padded(Dl().u8(1).u8(0).u16(7).u16(3).u16(0), 100), false, 8,
       CommandFit::Whole},
      {"brush format 1", Padded(Dl().u8(2).u8(1), 2000), false, 142, CommandFit::Whole},
      {"brush format 2", Padded(Dl().u8(2).u8(2), 2000), false, 1030, CommandFit::Whole},
      {"brush format 255", Padded(Dl().u8(2).u8(255), 2000), true, 1030, CommandFit::Whole},
      {"bitmap 1 bit, first bit 5, 3 rows, width 59", Padded(Bitmap(5, 1, 0, 3, 59), 200), false,
       13 + 24, CommandFit::Whole},
      {"bitmap 1 bit, first bit 5, 3 rows, width 60", Padded(Bitmap(5, 1, 0, 3, 60), 200), false,
       13 + 36, CommandFit::Whole},
      {"bitmap 1 bit with colour table", Padded(Bitmap(0, 1, 1, 2, 32), 200), false, 13 + 8 + 8,
       CommandFit::Whole},
      {"bitmap 4 bit: table always, rows of floor((w + 7) / 8) words",
       Padded(Bitmap(0, 4, 0, 2, 9), 200), false, 13 + 64 + 2 * 8, CommandFit::Whole},
      {"bitmap 8 bit colour job", Padded(Bitmap(0, 8, 0, 2, 5), 2000), false, 13 + 1024 + 16,
       CommandFit::Whole},
      {"bitmap 8 bit monochrome job", Padded(Bitmap(0, 8, 1, 2, 5), 2000), true, 13 + 16,
       CommandFit::Whole},
      {"bitmap 24 bit: header only", Padded(Bitmap(0, 24, 1, 500, 500), 200), false, 13,
       CommandFit::Whole},
      {"bitmap depth 2 cannot be measured", Padded(Bitmap(0, 2, 0, 1, 1), 200), false, 13,
       CommandFit::Unmeasurable},
      {"raster column format 1: ceil(n / 8)", Padded(Dl().u8(4).u8(0).u8(1).u16(9).u16(9), 100),
       false, 7 + 2, CommandFit::Whole},
      {"raster column format 0, monochrome: n", Padded(Dl().u8(4).u8(0).u8(0).u16(9).u16(9), 100),
       true, 7 + 9, CommandFit::Whole},
      {"raster column format 0, colour: 4n", Padded(Dl().u8(4).u8(0).u8(0).u16(9).u16(9), 100),
       false, 7 + 36, CommandFit::Whole},
      {"unknown opcode 70", Dl().u8(70).u8(96).bytes, false, 1, CommandFit::Whole},
      // Cut off by the end of the data.
      {"96 with one operand byte", Dl().u8(96).u8(1).bytes, false, 3, CommandFit::CutOff},
      {"117 without its colour", Dl().u8(117).u8(0xF0).u8(0).bytes, false, 6, CommandFit::CutOff},
      {"glyph header cut", Dl().u8(1).u8(0).u16(7).bytes, false, 8, CommandFit::CutOff},
      {"glyph image cut", Dl().u8(1).u8(0).u16(7).u16(2).u16(33).repeat(0, 15).bytes, false, 24,
       CommandFit::CutOff},
      {"brush without format: the least a brush needs", Dl().u8(2).bytes, false, 134,
       CommandFit::CutOff},
      {"brush pattern cut", Dl().u8(2).u8(0).repeat(0, 131).bytes, false, 134, CommandFit::CutOff},
      {"bitmap header cut", Dl().u8(3).u8(0).u8(1).bytes, false, 13, CommandFit::CutOff},
      {"bitmap payload cut", Dl(Bitmap(0, 1, 0, 2, 32)).repeat(0, 7).bytes, false, 21,
       CommandFit::CutOff},
      {"raster column data cut", Dl().u8(4).u8(0).u8(0).u16(4).u16(4).repeat(0, 15).bytes, false,
       23, CommandFit::CutOff},
      {"huge glyph", Dl().u8(1).u8(0).u16(7).u16(0xFFFF).u16(0xFFFF).bytes, false,
       8 + 65535ull * 4 * 2048, CommandFit::CutOff},
  };
  // EXPECT rather than ASSERT lets the remaining cases run after a mismatch, with `what` naming
  // the one that failed.
  for (const LengthCase& c : cases) {
    const CommandSize size = MeasureCommand(c.bytes, c.mono);
    // Length is checked whatever the fit, so even the unmeasurable bitmap must report its 13
    // header bytes.
    EXPECT_EQ(size.length, c.length) << c.what;
    EXPECT_EQ(size.fit, c.fit) << c.what;
  }
}

}  // namespace
}  // namespace tarn5
