// What the fills and glyph commands put on the page, read back from the planes.
#include <gtest/gtest.h>

#include <cstdint>

#include "displaylist/accumulator.h"
#include "include/job_state.h"
#include "tests/displaylist/dl_fixture.h"

namespace tarn5 {
namespace {

using dltest::CommittedChunks;
using dltest::Dl;
using dltest::Dot;
using dltest::InkIn;
using dltest::Sheet;

constexpr uint32_t kBlack = 0x81000000;
constexpr uint32_t kWhite = 0x81FF0000;

// Black ink under a pattern copy: the brush is constant black, so every drawn dot is ink.
Dl Black() { return Dl().ropColour(0xF0, kBlack); }

// Expects ink in plane 0 exactly in rows [r0, r1) x columns [c0, c1) of the window around it.
void ExpectBlock(uint32_t r0, uint32_t r1, uint32_t c0, uint32_t c1, const char* what) {
  const uint32_t wr0 = r0 > 3 ? r0 - 3 : 0, wc0 = c0 > 3 ? c0 - 3 : 0;
  for (uint32_t r = wr0; r < r1 + 3; ++r)
    for (uint32_t c = wc0; c < c1 + 3; ++c) {
      const bool inside = r >= r0 && r < r1 && c >= c0 && c < c1;
      ASSERT_EQ(Dot(0, r, c), inside) << what << ": row " << r << ", column " << c;
    }
}

TEST(InterpreterDrawing, Fills) {
  struct Case {
    const char* what;
    Dl dl;
    int16_t rowOrigin, columnOrigin;
    uint32_t r0, r1, c0, c1;
  };
  const Case cases[] = {
      {"83: u8 rows and width", Black().row(20).col(30).small(4, 9), 0, 0, 20, 24, 30, 39},
      {"84: u16 rows and width", Black().row(20).col(30).rect(300, 40), 0, 0, 20, 320, 30, 70},
      {"84 at the page origin", Black().row(0).col(0).rect(2, 2), 100, 200, 100, 102, 200, 202},
      {"85 85 85: three rows to the right edge", Black().row(5).col(8).right(41).repeat(85, 3), 0,
       0, 5, 8, 8, 41},
      {"86: steps, then one row", Black().row(5).col(8).right(40).u8(86).u8(2).u8(0xFF), 0, 0, 5, 6,
       10, 39},
      {"87 without 102 fills as many rows as the row origin", Black().col(100).u8(87), 10, 0, 10,
       20, 100, 101},
      {"87 87 87 with run height 4", Black().row(7).col(50).height(4).repeat(87, 3), 0, 0, 7, 11,
       50, 53},
  };
  for (const Case& c : cases) {
    Sheet sheet;
    sheet.Run(c.dl, c.rowOrigin, c.columnOrigin);
    ExpectBlock(c.r0, c.r1, c.c0, c.c1, c.what);
  }
}

TEST(InterpreterDrawing, FillPastTheRowEndIsClipped) {
  Sheet sheet;
  const uint32_t W = 8u * Job().BytesPerRow;
  sheet.Run(Black().row(10).col(uint16_t(W - 5)).rect(2, 60000));
  EXPECT_EQ(InkIn(0, 10, 12, W - 5, W), 10);
  EXPECT_EQ(InkIn(0, 10, 12, W - 40, W - 5), 0);
}

// A 2-row glyph 10 dots wide: a frame of ink.
Dl TwoRowGlyph(uint16_t slot) { return Dl().glyphDef(slot, 10, {0xFFC00000, 0x80400000}); }

void ExpectTwoRowGlyphAt(uint32_t row, uint32_t column) {
  for (uint32_t c = 0; c < 10; ++c) {
    EXPECT_TRUE(Dot(0, row, column + c)) << c;
    EXPECT_EQ(Dot(0, row + 1, column + c), c == 0 || c == 9) << c;
  }
  EXPECT_FALSE(Dot(0, row, column + 10));
  EXPECT_FALSE(Dot(0, row, column - 1));
  EXPECT_EQ(InkIn(0, row, row + 2, column, column + 10), 12);
}

TEST(InterpreterDrawing, GlyphCommands) {
  {
    Sheet sheet;  // 64 draws at the position; under the default 0x88 the glyph bits go in
    sheet.Run(Dl(TwoRowGlyph(5)).row(100).col(203).glyph(5), 0, 0);
    ExpectTwoRowGlyphAt(100, 203);
    for (int plane = 1; plane < 4; ++plane) EXPECT_TRUE(Dot(plane, 100, 203)) << plane;
  }
  {
    Sheet sheet;  // 65 steps first, then draws
    sheet.Run(Dl(TwoRowGlyph(5)).row(100).col(200).u8(65).u16(0).u16(5).u8(0xFC).u8(40), 0, 0);
    ExpectTwoRowGlyphAt(96, 240);
  }
  {
    Sheet sheet;  // 66 draws the current glyph (the last downloaded), then steps
    sheet.Run(
        Dl(TwoRowGlyph(5)).row(100).col(200).u8(66).u8(0).u8(3).u8(20).u8(66).u8(0).u8(0).u8(0));
    ExpectTwoRowGlyphAt(100, 200);
    ExpectTwoRowGlyphAt(103, 220);
  }
}

TEST(InterpreterDrawing, GlyphWiderThanOneWord) {
  Sheet sheet;
  // 33 dots wide, 2 rows: 8 bytes per row, the 33rd dot in the second word.
  Dl dl;
  dl.u8(1)
      .u8(0)
      .u16(9)
      .u16(2)
      .u16(33)
      .raw({0x01, 0, 0, 0x80, 0x80, 0, 0, 0})
      .raw({0, 0, 0, 0x80, 0, 0, 0, 0});
  dl.row(10).col(31).glyph(9);
  sheet.Run(dl);
  // Row 0 of the image: bytes 01 00 00 80 | 80 00 00 00 -> dots 7, 24 and 32.
  EXPECT_EQ(InkIn(0, 10, 11, 0, 200), 3);
  EXPECT_TRUE(Dot(0, 10, 31 + 7));
  EXPECT_TRUE(Dot(0, 10, 31 + 24));
  EXPECT_TRUE(Dot(0, 10, 31 + 32));
  EXPECT_EQ(InkIn(0, 11, 12, 0, 200), 1);
  EXPECT_TRUE(Dot(0, 11, 31 + 24));
}

TEST(InterpreterDrawing, EmptyGlyphSlotDrawsNothing) {
  Sheet sheet;
  sheet.Run(Dl().row(10).col(10).glyph(77).u8(66).u8(0).u8(1).u8(1));
  EXPECT_EQ(CommittedChunks(0), 0);
}

TEST(InterpreterDrawing, BlankPageRule) {
  {
    Sheet sheet;  // white rectangles before anything is drawn are skipped
    sheet.Run(Dl().ropColour(0xF0, kWhite).rect(100, 100).rect(500, 500));
    EXPECT_EQ(CommittedChunks(0), 0);
  }
  {
    Sheet sheet;  // after a drawing command the white rectangle is drawn (it clears)
    sheet.Run(Black().row(10).col(10).small(1, 1).ropColour(0xF0, kWhite).row(300).rect(2, 2));
    EXPECT_TRUE(Dot(0, 10, 10));
    EXPECT_TRUE(dltest::IsCommitted(0, 300 / 128));
  }
  {
    Sheet sheet;  // an empty glyph slot drawn still counts as drawing; so does a bitmap
    sheet.Run(Dl().glyph(77).ropColour(0xF0, kWhite).row(300).rect(2, 2));
    EXPECT_TRUE(dltest::IsCommitted(0, 300 / 128));
  }
  {
    Sheet sheet;
    sheet.Run(Dl().u8(3)
                  .u8(0)
                  .u8(24)
                  .u8(0)
                  .u8(0)
                  .u16(1)
                  .u16(1)
                  .u16(1)
                  .u16(1)
                  .ropColour(0xF0, kWhite)
                  .row(300)
                  .rect(2, 2));
    EXPECT_TRUE(dltest::IsCommitted(0, 300 / 128));
  }
  {
    Sheet sheet;  // a raster column does not count; nor does white under another code
    sheet.Run(
        Dl().u8(4).u8(0).u8(1).u16(8).u16(8).u8(0).ropColour(0xF0, kWhite).row(300).rect(2, 2));
    EXPECT_FALSE(dltest::IsCommitted(0, 300 / 128));
    sheet.Run(Dl().ropColour(0xCC, kWhite).row(300).rect(2, 2));
    EXPECT_TRUE(dltest::IsCommitted(0, 300 / 128));
  }
}

TEST(InterpreterDrawing, GlyphOfOnePageDrawnOnALaterSheet) {
  Sheet sheet;
  sheet.Run(Dl(TwoRowGlyph(300)).row(10).col(10).glyph(300));
  ExpectTwoRowGlyphAt(10, 10);
  sheet.NextSheet();
  sheet.Run(Dl().row(20).col(20));  // page 2 draws no glyph
  sheet.NextSheet();
  EXPECT_EQ(CommittedChunks(0), 0);
  sheet.Run(Dl().row(50).col(70).glyph(300));  // page 3 draws it without a new download
  ExpectTwoRowGlyphAt(50, 70);
}

TEST(InterpreterDrawing, GlyphSlotDownloadedTwiceDrawsTheSecond) {
  Sheet sheet;
  sheet.Run(Dl(TwoRowGlyph(7)).glyphDef(7, 3, {0xE0000000}).row(40).col(40).glyph(7));
  EXPECT_EQ(InkIn(0, 38, 44, 36, 60), 3);
  EXPECT_TRUE(Dot(0, 40, 40) && Dot(0, 40, 41) && Dot(0, 40, 42));
}

}  // namespace
}  // namespace tarn5
