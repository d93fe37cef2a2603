// What each command does to the interpreter's position, colour and glyph, read back from the
// job's resume state after the interpretation.
#include <gtest/gtest.h>

#include <cstdint>

#include "displaylist/accumulator.h"
#include "include/job_state.h"
#include "tests/displaylist/dl_fixture.h"

namespace tarn5 {
namespace {

using dltest::Dl;
using dltest::Sheet;

// Builds short command lists with Dl, has a Sheet interpret them, and checks the values the job
// holds afterwards instead of the dots on the planes. Position tests go through After, which runs
// the list and copies five resume fields; colour, raster operation and pen are read from Job()
// directly. Job() is shared state that the next Run changes, so results are read between runs.
// Where a record's length matters, a position command placed behind it shows whether reading went
// on at the right byte.
struct Position {
  uint16_t row, column, rightEdge, runHeight, glyph;
};

// The returned Position is a copy, so later runs leave it alone. Its fields are unsigned 16-bit,
// so a row stepped back from 0 by 2 is read as 0xFFFE, not as a negative number.
Position After(Sheet& sheet, const Dl& dl, int16_t rowOrigin = 0, int16_t columnOrigin = 0) {
  sheet.Run(dl, rowOrigin, columnOrigin);
  const JobState& job = Job();
  return {job.ResumeRow, job.ResumeColumn, job.ResumeRightEdge, job.ResumeRunHeight,
          job.ResumeGlyph};
}

TEST(InterpreterState, FreshStartTakesTheOrigins) {
  Sheet sheet;
  // The empty list leaves just the starting values, and unequal origins would expose a swap of row
  // and column.
  const Position p = After(sheet, Dl(), 10, 20);
  EXPECT_EQ(p.row, 10);
  EXPECT_EQ(p.column, 20);
  EXPECT_EQ(p.rightEdge, 20);
  EXPECT_EQ(p.runHeight, 10);  // the run height starts at the row origin
  EXPECT_EQ(p.glyph, 0);
  EXPECT_EQ(Job().ResumeColour, 0x81000000u);
  EXPECT_EQ(Job().CurrentRop, 0x88);
  EXPECT_EQ(Job().PenStyle, 0);
}

// Origins also show in fields a case never sets: the row origin in the run height, the column
// origin in the right edge. Step operands are signed bytes, so 0xF6 takes column 100 to 90. A
// column stepped below 0 wraps to a value past the row end and becomes 0, while a wrapped row is
// kept. Several cases use 96 or 98, themselves opcodes, as operand bytes: reading them as commands
// would spoil the position.
TEST(InterpreterState, PositionCommands) {
  struct Case {
    const char* what;
    Dl dl;
    int16_t rowOrigin, columnOrigin;
    Position expected;
  };
  // Dots in a row of 596 bytes; column W - 1 is the last one accepted, and W itself already
  // becomes 0.
  const uint16_t W = 596 * 8;  // 4768
  // clang-format off
  const Case cases[] = {
      {"96 0xFFFF wraps to origin - 1", Dl().row(0xFFFF), 10, 0, {9, 0, 0, 10, 0}},
      {"97 steps back from 0 and wraps", Dl().u8(97).u8(0xFE), 0, 0, {0xFFFE, 0, 0, 0, 0}},
      {"98 inside the row", Dl().col(W - 1), 0, 0, {0, uint16_t(W - 1), 0, 0, 0}},
      {"98 at the row width becomes 0", Dl().col(W), 0, 0, {0, 0, 0, 0, 0}},
      {"98 beyond the row width becomes 0", Dl().col(5000), 0, 0, {0, 0, 0, 0, 0}},
      {"98 adds the column origin before the test", Dl().col(W - 10), 0, 10, {0, 0, 10, 0, 0}},
      {"99 past the row end becomes 0", Dl().col(W - 2).u8(99).u8(5), 0, 0, {0, 0, 0, 0, 0}},
      {"99 back from 0 wraps and becomes 0", Dl().u8(99).u8(0xFF), 0, 0, {0, 0, 0, 0, 0}},
      {"99 steps", Dl().col(100).u8(99).u8(0xF6), 0, 0, {0, 90, 0, 0, 0}},
      {"100 right edge", Dl().right(300), 0, 5, {0, 5, 305, 0, 0}},
      {"100 beyond the row width becomes 0", Dl().right(W), 0, 0, {0, 0, 0, 0, 0}},
      {"101 past the row end becomes 0", Dl().right(W - 1).u8(101).u8(1), 0, 0, {0, 0, 0, 0, 0}},
      {"101 steps", Dl().right(50).u8(101).u8(0xFD), 0, 0, {0, 0, 47, 0, 0}},
      {"102 run height, no origin added", Dl().height(7), 30, 0, {30, 0, 0, 7, 0}},
      {"103 run height step", Dl().height(7).u8(103).u8(0xFC), 30, 0, {30, 0, 0, 3, 0}},
      {"85 85 85 then 96: three rows, then the row is set", Dl().repeat(85, 3).row(16), 2, 0, {18, 0, 0, 2, 0}},
      {"85 85 85: row moves by three", Dl().repeat(85, 3), 2, 0, {5, 0, 0, 2, 0}},
      {"86 steps column and right edge, then one row", Dl().col(10).right(20).u8(86).u8(0xFE).u8(3), 0, 0, {1, 8, 23, 0, 0}},
      {"87 then 88: column moves by one", Dl().u8(87).u8(88).u8(0), 0, 0, {0, 1, 0, 0, 0}},
      {"87 87: column moves by two", Dl().repeat(87, 2), 0, 4, {0, 6, 4, 0, 0}},
      {"83 and 84 leave the position", Dl().small(5, 5).rect(9, 9), 3, 4, {3, 4, 4, 3, 0}},
      {"80 moves to origin + operands", Dl().u8(80).u16(100).u16(200), 10, 20, {110, 220, 20, 10, 0}},
      {"81 steps", Dl().row(50).col(60).u8(81).u8(0xFB).u8(7), 0, 0, {45, 67, 0, 0, 0}},
      {"82 takes column first and stays", Dl().row(50).col(60).u8(82).u16(1).u16(2), 0, 0, {50, 60, 0, 0, 0}},
      {"4 moves one column left", Dl().col(10).u8(4).u8(0).u8(1).u16(8).u16(8).u8(0xFF), 0, 0, {0, 9, 0, 0, 0}},
      {"4 at column 0 stays", Dl().u8(4).u8(0).u8(1).u16(8).u16(8).u8(0xFF), 0, 0, {0, 0, 0, 0, 0}},
      {"65 ignores its two reserved bytes", Dl().u8(65).u8(96).u8(98).u16(3).u8(2).u8(0xFF), 10, 10, {12, 9, 10, 10, 3}},
      {"66 ignores its reserved byte", Dl().u8(66).u8(96).u8(1).u8(2), 0, 0, {1, 2, 0, 0, 0}},
      {"64 makes its slot current", Dl().glyph(4095), 0, 0, {0, 0, 0, 0, 4095}},
      {"1 makes its slot current", Dl().glyphDef(12, 8, {0xFF000000}), 0, 0, {0, 0, 0, 0, 12}},
      {"1 above slot 4095 is ignored, its length consumed",
       Dl().glyphDef(4096, 8, {0x96600000}).row(7), 0, 0, {7, 0, 0, 0, 0}},
      {"64 above slot 4095 is ignored", Dl().glyph(9).glyph(0xFFFF).row(7), 0, 0, {7, 0, 0, 0, 9}},
      {"65 above slot 4095 is ignored, no step", Dl().u8(65).u16(0).u16(5000).u8(3).u8(3), 0, 0, {0, 0, 0, 0, 0}},
      {"70 consumes one byte", Dl().u8(70).row(3), 0, 0, {3, 0, 0, 0, 0}},
      {"88 and 112 consume their operand", Dl().u8(88).u8(96).u8(112).u8(96).row(4), 0, 0, {4, 0, 0, 0, 0}},
  };
  // clang-format on
  for (const Case& c : cases) {
    // A sheet of its own keeps a case from building on the page another one used.
    Sheet sheet;
    const Position p = After(sheet, c.dl, c.rowOrigin, c.columnOrigin);
    // EXPECT rather than ASSERT, so a failing case reports all its wrong fields and the remaining
    // cases still run.
    EXPECT_EQ(p.row, c.expected.row) << c.what;
    EXPECT_EQ(p.column, c.expected.column) << c.what;
    EXPECT_EQ(p.rightEdge, c.expected.rightEdge) << c.what;
    EXPECT_EQ(p.runHeight, c.expected.runHeight) << c.what;
    EXPECT_EQ(p.glyph, c.expected.glyph) << c.what;
  }
}

TEST(InterpreterState, ColourRopPenAndDash) {
  Sheet sheet;
  // No line is drawn here, so the dash phase comes back as sent; drawing a dashed line would
  // advance it and reduce it by the pattern's period.
  sheet.Run(Dl().colour(0x87102030).rop(0x5A).u8(116).u8(3).u8(118).u16(0x1234));
  EXPECT_EQ(Job().ResumeColour, 0x87102030u);
  EXPECT_EQ(Job().CurrentRop, 0x5A);
  EXPECT_EQ(Job().PenStyle, 3);
  EXPECT_EQ(Job().DashPhase, 0x1234);

  // Both values differ from the first run's and from the starting ones, so a command without
  // effect would be noticed.
  sheet.Run(Dl().ropColour(0xF0, 0x81FF0000));
  EXPECT_EQ(Job().ResumeColour, 0x81FF0000u);
  EXPECT_EQ(Job().CurrentRop, 0xF0);  // the raw code, not the reduced one

  // 113 and 114 keep the raster operation and apply it to the new colour.
  sheet.Run(Dl().rop(0xCC).u8(114).u32(0x81400000));
  EXPECT_EQ(Job().ResumeColour, 0x81400000u);
  EXPECT_EQ(Job().CurrentRop, 0xCC);
  EXPECT_EQ(Job().LineStyle, 0xFFFF);
}

TEST(InterpreterState, BitmapRecordIsSkippedByItsLength) {
  Sheet sheet;
  // One-bit, first bit 5, 3 rows of 59 dots: 24 bytes of payload, full of command bytes that
  // must not be executed.
  Dl dl;
  // 5 skipped bits and 59 dots make 64 bits, 8 bytes a row and 24 for three rows, which the eight
  // 3-byte row commands below fill exactly.
  dl.row(40).col(50).u8(3).u8(5).u8(1).u8(0).u8(0).u16(3).u16(59).u16(3).u16(59);
  for (int i = 0; i < 8; ++i) dl.row(999);
  // This step is the probe: column 50 becomes 51 if reading resumes right after the payload, and
  // row 40 survives if none of the 999s was executed.
  dl.u8(99).u8(1);
  const Position p = After(sheet, dl);
  EXPECT_EQ(p.row, 40);
  EXPECT_EQ(p.column, 51);
}

TEST(InterpreterState, BitmapOfDepthTwoStopsTheBuffer) {
  Sheet sheet;
  Dl dl;
  // Row 40, set before the record, must stay in force, while row 80 and column 9 behind it must
  // never be reached.
  dl.row(40).u8(3).u8(0).u8(2).u8(0).u8(0).u16(1).u16(1).u16(1).u16(1).row(80).col(9);
  const Position p = After(sheet, dl);
  EXPECT_EQ(p.row, 40);
  EXPECT_EQ(p.column, 0);
}

TEST(InterpreterState, TwentyFourBitRecordIsTheHeaderAlone) {
  Sheet sheet;
  Dl dl;
  // The header announces 50 by 50 dots, yet the row command follows it at once. If dots were
  // expected in the list, that command would be swallowed as payload and the row would not become
  // 80.
  dl.u8(3).u8(0).u8(24).u8(1).u8(0).u16(50).u16(50).u16(50).u16(50).row(80);
  EXPECT_EQ(After(sheet, dl).row, 80);
}

}  // namespace
}  // namespace tarn5
