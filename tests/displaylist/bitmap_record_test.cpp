// Bitmap records drawn onto a sheet: the worked examples, the open cases as this system
// decides them, and random records by case number against a dot-by-dot reference that reads
// the record by plain re-indexing (turned and mirrored forms included).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "colour/colour_screen16.h"
#include "colour/halftone_screens.h"
#include "colour/tone_curves.h"
#include "displaylist/bitmap_drawing.h"
#include "displaylist/imaging_calls.h"
#include "include/byte_order.h"
#include "include/display_list_ops.h"
#include "include/job_state.h"
#include "page/fill_span.h"
#include "page/plane_gate.h"
#include "raster/rop_tables.h"
#include "raster/rop_word.h"
#include "tests/displaylist/dl_fixture.h"

namespace tarn5 {
namespace {

using dltest::CommittedChunks;
using dltest::Dl;
using dltest::Dot;
using dltest::InkIn;
using dltest::Sheet;
using testing::CaseRng;

constexpr uint32_t kWhite = 0xFFFFFF, kBlackEntry = 0x000000;

// A bitmap record: opcode, header, payload.
struct Record {
  uint8_t firstBit = 0, depth = 1, table = 0, flags = 0;
  uint16_t sourceRows = 0, sourceWidth = 0, targetRows = 0, targetWidth = 0;
  std::vector<uint8_t> payload;

  bool Turned() const { return flags & 1; }
  bool Mirrored() const { return flags & 2; }
  std::vector<uint8_t> Bytes() const {
    Dl dl;
    dl.u8(3).u8(firstBit).u8(depth).u8(table).u8(flags);
    dl.u16(sourceRows).u16(sourceWidth).u16(targetRows).u16(targetWidth);
    dl.raw(payload);
    return dl.bytes;
  }
  BitmapLayout Layout(bool mono) const {
    const std::vector<uint8_t> b = Bytes();
    return LayoutBitmap(b.data(), mono);
  }
  std::size_t RowBytes() const { return std::size_t(BitmapRowBytes(depth, firstBit, sourceWidth)); }
};

void PutEntry(std::vector<uint8_t>& payload, int entry, uint32_t colour) {
  StoreLe32(payload.data() + 4 * entry, colour);
}
void SetSourceBit(Record& r, std::size_t tableBytes, int row, int pixel) {
  uint8_t* rowStart = r.payload.data() + tableBytes + std::size_t(row) * r.RowBytes();
  const int bit = r.firstBit + pixel;
  rowStart[bit / 8] |= uint8_t(0x80 >> (bit % 8));
}

// A one-bit record of `rows` x `width` at its own size, no table unless given, zero pixels.
Record OneBit(uint16_t rows, uint16_t width, uint8_t firstBit = 0, bool table = false) {
  Record r;
  r.firstBit = firstBit;
  r.table = table;
  r.sourceRows = r.targetRows = rows;
  r.sourceWidth = r.targetWidth = width;
  r.payload.assign((table ? 8 : 0) + std::size_t(rows) * r.RowBytes(), 0);
  return r;
}

// Draws the record at (row, column) as the interpreter hands it over: from a copy of exactly
// its bytes, so that a read past it is caught by the sanitizer build.
void Draw(const Record& r, uint16_t row, uint16_t column) {
  std::vector<uint8_t> bytes = r.Bytes();
  Job().ResumeRow = row;
  Job().ResumeColumn = column;
  DrawBitmapRecord(bytes);
}

// Sets the job's raster operation and colour as the display list does.
void Select(Sheet& sheet, uint8_t rop, uint32_t colour) { sheet.Run(Dl().ropColour(rop, colour)); }

// ---------------------------------------------------------------------------------------------
// The worked examples.

TEST(BitmapRecord, OneBitAtItsOwnSizeGoesIntoEveryPlane) {
  for (const uint8_t firstBit : {0, 3}) {
    Sheet sheet;
    Select(sheet, 0xCC, 0x81000000);
    // 64 dots of a pattern with a dot at each end, 10 rows.
    Record r = OneBit(10, 64, firstBit);
    for (int row = 0; row < 10; ++row)
      for (int k = 0; k < 64; ++k)
        if (k == 0 || k == 63 || (k + row) % 5 == 0) SetSourceBit(r, 0, row, k);
    ASSERT_EQ(r.RowBytes(), firstBit ? 12u : 8u);
    Draw(r, 100, 200);
    const uint32_t c0 = 200u + firstBit;
    for (int plane = 0; plane < 4; ++plane) {
      EXPECT_EQ(InkIn(plane, 90, 120, 150, 300), InkIn(plane, 100, 110, c0, c0 + 64)) << plane;
      for (int row = 0; row < 10; ++row)
        for (int k = 0; k < 64; ++k)
          ASSERT_EQ(Dot(plane, 100 + row, c0 + k), k == 0 || k == 63 || (k + row) % 5 == 0)
              << "plane " << plane << " row " << row << " dot " << k;
    }
  }
}

TEST(BitmapRecord, TwoColourTablesAtTheOwnSizeAreDrawnDirectly) {
  struct Case {
    uint32_t entry0, entry1;
    bool inverted;
  };
  for (const Case& c : {Case{kWhite, kBlackEntry, false}, Case{kBlackEntry, kWhite, true},
                        Case{0x12FFFFFF, 0x34000000, false}}) {
    Sheet sheet;
    Select(sheet, 0xCC, 0x81000000);
    Record r = OneBit(2, 40, 0, true);
    PutEntry(r.payload, 0, c.entry0);
    PutEntry(r.payload, 1, c.entry1);
    SetSourceBit(r, 8, 0, 5);
    SetSourceBit(r, 8, 1, 39);
    Draw(r, 50, 64);
    // Every plane, and only the record's 40 columns (the inverted padding stays outside).
    EXPECT_EQ(InkIn(3, 48, 54, 0, 200), c.inverted ? 78 : 2);
    EXPECT_EQ(Dot(0, 50, 64 + 5), !c.inverted);
    EXPECT_EQ(Dot(0, 51, 64 + 39), !c.inverted);
    EXPECT_EQ(Dot(0, 50, 64 + 6), c.inverted);
  }
}

TEST(BitmapRecord, TableEntriesLoseTheirTopByteAndBlackWhiteRowsStayInverted) {
  Sheet sheet;
  Record r = OneBit(1, 8, 0, true);
  PutEntry(r.payload, 0, 0x77000000);
  PutEntry(r.payload, 1, 0x88FFFFFF);
  r.payload[8] = 0xF0;
  std::vector<uint8_t> bytes = r.Bytes();
  Job().ResumeRow = 10;
  Job().ResumeColumn = 10;
  DrawBitmapRecord(bytes);
  EXPECT_EQ(LoadLe32(bytes.data() + 13), 0x00000000u);
  EXPECT_EQ(LoadLe32(bytes.data() + 17), 0x00FFFFFFu);
  EXPECT_EQ(bytes[21], 0x0F);
}

TEST(BitmapRecord, OtherTablesAndOtherSizesGoToTheHalftoning) {
  // In a monochrome job the halftoning stores each entry's grey in its spare byte; the
  // direct drawing leaves the spare byte 0.
  struct Case {
    const char* what;
    uint32_t entry0, entry1;
    uint16_t targetWidth;
    bool halftoned;
  };
  const Case cases[] = {
      {"white, black at its size", kWhite, kBlackEntry, 32, false},
      {"red, white at its size", 0xFF0000, kWhite, 32, true},
      {"white, black enlarged", kWhite, kBlackEntry, 64, true},
  };
  for (const Case& c : cases) {
    Sheet sheet(true);
    Record r = OneBit(2, 32, 0, true);
    r.targetWidth = c.targetWidth;
    PutEntry(r.payload, 0, c.entry0);
    PutEntry(r.payload, 1, c.entry1);
    std::vector<uint8_t> bytes = r.Bytes();
    Job().ResumeRow = 20;
    Job().ResumeColumn = 0;
    DrawBitmapRecord(bytes);
    EXPECT_EQ(bytes[13 + 3] != 0 || bytes[13 + 7] != 0, c.halftoned) << c.what;
  }
}

TEST(BitmapRecord, TurnedThreeByTwo) {
  // Source rows: "#." / ".#" / "##" (3 rows of 2 dots). Turned: row 0 is the right-hand
  // column read down (. # #), row 1 the left-hand one (# . #).
  for (const uint8_t firstBit : {0, 7}) {
    Sheet sheet;
    Select(sheet, 0xCC, 0x81000000);
    Record r = OneBit(3, 2, firstBit);
    r.flags = 1;
    SetSourceBit(r, 0, 0, 0);
    SetSourceBit(r, 0, 1, 1);
    SetSourceBit(r, 0, 2, 0);
    SetSourceBit(r, 0, 2, 1);
    Draw(r, 30, 40);
    const uint32_t c0 = 40u + firstBit;
    const bool expected[2][3] = {{false, true, true}, {true, false, true}};
    for (int row = 0; row < 2; ++row)
      for (int k = 0; k < 3; ++k)
        EXPECT_EQ(Dot(0, 30 + row, c0 + k), expected[row][k])
            << "first bit " << int(firstBit) << " row " << row << " dot " << k;
    EXPECT_EQ(InkIn(0, 25, 40, 30, 60), 4);
  }
}

// A colour job draws its four- and eight-bit records (their tables of 64 and 1024 bytes
// measured whole); a 24-bit record is skipped. The next command follows each.
TEST(BitmapRecord, ColourJobRecordsAreMeasuredWhole) {
  struct Case {
    const char* what;
    Record record;
    bool drawn;
  };
  Record four;
  four.depth = 4;
  four.sourceRows = four.targetRows = 2;
  four.sourceWidth = four.targetWidth = 9;
  four.payload.assign(64 + 2 * 8, 0x11);
  Record eight;
  eight.depth = 8;
  eight.sourceRows = eight.targetRows = 2;
  eight.sourceWidth = eight.targetWidth = 5;
  eight.payload.assign(1024 + 2 * 8, 0);
  Record deep;
  deep.depth = 24;
  deep.sourceRows = deep.targetRows = deep.sourceWidth = deep.targetWidth = 50;
  for (const Case& c :
       {Case{"four bits in a colour job", four, true},
        Case{"eight bits in a colour job", eight, true}, Case{"24 bits", deep, false}}) {
    Sheet sheet;
    Select(sheet, 0x00, 0x81000000);  // ink wherever anything is drawn
    sheet.Run(Dl().row(10).col(10).raw(c.record.Bytes()).row(77));
    EXPECT_EQ(CommittedChunks(0) > 0, c.drawn) << c.what;
    EXPECT_EQ(Job().ResumeRow, 77) << c.what;
  }
}

// A scaled record's dots, row by row, as '#' and '.'.
std::string Rows(uint32_t r0, uint32_t rows, uint32_t c0, uint32_t width) {
  std::string s;
  for (uint32_t r = r0; r < r0 + rows; ++r) {
    for (uint32_t c = c0; c < c0 + width; ++c) s += Dot(0, r, c) ? '#' : '.';
    s += '\n';
  }
  return s;
}

TEST(ScaledBitmap, ThreeByThreeDrawnSevenBySeven) {
  Sheet sheet(true);
  Select(sheet, 0xCC, 0x81000000);
  Record r = OneBit(3, 3, 0, true);
  r.targetRows = r.targetWidth = 7;
  PutEntry(r.payload, 0, kWhite);
  PutEntry(r.payload, 1, kBlackEntry);
  SetSourceBit(r, 8, 0, 0);
  SetSourceBit(r, 8, 1, 1);
  SetSourceBit(r, 8, 2, 2);
  Draw(r, 64, 96);
  EXPECT_EQ(Rows(63, 9, 95, 9),
            ".........\n"
            ".##......\n"
            ".##......\n"
            "...##....\n"
            "...##....\n"
            ".....###.\n"
            ".....###.\n"
            ".....###.\n"
            ".........\n");
}

TEST(ScaledBitmap, EightBitGreysInAMonochromeJob) {
  for (const uint8_t grey : {0, 255, 128}) {
    Sheet sheet(true);
    Select(sheet, 0xCC, 0x81000000);
    Record r;
    r.depth = 8;
    r.sourceRows = 4;
    r.sourceWidth = 6;
    r.targetRows = 64;
    r.targetWidth = 96;
    r.payload.assign(4 * 8, grey);
    Draw(r, 320, 160);
    const int ink = InkIn(0, 320, 384, 160, 256);
    if (grey == 0) {
      EXPECT_EQ(ink, 64 * 96);
    } else if (grey == 255) {
      EXPECT_EQ(ink, 0);
    } else {  // half-tone: some dots, about the curve's share
      EXPECT_GT(ink, 64 * 96 / 8);
      EXPECT_LT(ink, 64 * 96 / 2);
    }
    EXPECT_EQ(InkIn(0, 316, 388, 150, 266), ink);
  }
}

TEST(ScaledBitmap, TwoGreysAtTheOwnSizeAreHalftonedNotCopied) {
  Sheet sheet(true);
  Select(sheet, 0xCC, 0x81000000);
  Record r = OneBit(32, 32, 0, true);
  PutEntry(r.payload, 0, 0xC0C0C0);  // light grey
  PutEntry(r.payload, 1, 0x404040);  // dark grey
  for (int row = 0; row < 32; ++row)
    for (int k = 16; k < 32; ++k) SetSourceBit(r, 8, row, k);
  Draw(r, 0, 0);
  const int light = InkIn(0, 0, 32, 0, 16), dark = InkIn(0, 0, 32, 16, 32);
  EXPECT_GT(light, 0);
  EXPECT_LT(light, dark);
  EXPECT_LT(dark, 32 * 16);
}

TEST(ScaledBitmap, OnlyTheImagesDotsOfAWordChange) {
  Sheet sheet(true);
  // The two words round columns 30 to 39 full of ink, then a white image over them.
  sheet.Run(Dl().ropColour(0x00, 0x81000000).row(10).col(0).rect(1, 64).rop(0xCC));
  Record r;
  r.depth = 8;
  r.sourceRows = r.targetRows = 1;
  r.sourceWidth = r.targetWidth = 10;
  r.payload.assign(12, 255);
  Draw(r, 10, 30);
  for (uint32_t c = 0; c < 64; ++c) EXPECT_EQ(Dot(0, 10, c), c < 30 || c > 39) << c;
}

TEST(ScaledBitmap, TurnedTwoByFour) {
  // 2 rows x 4 columns, the target given as 2 rows by 4 dots: drawn 4 rows high and 2 wide.
  // Destination row 0 holds source column 3, its first dot from source row 0.
  Sheet sheet(true);
  Select(sheet, 0xCC, 0x81000000);
  Record r = OneBit(2, 4, 0, true);
  r.flags = 1;
  PutEntry(r.payload, 0, kWhite);
  PutEntry(r.payload, 1, 0x000001);  // black enough, not the direct pair
  SetSourceBit(r, 8, 0, 3);
  SetSourceBit(r, 8, 1, 0);
  SetSourceBit(r, 8, 1, 2);
  Draw(r, 200, 300);
  EXPECT_EQ(Rows(199, 6, 299, 4),
            "....\n"
            ".#..\n"
            "..#.\n"
            "....\n"
            "..#.\n"
            "....\n");
}

// ---------------------------------------------------------------------------------------------
// The faults mended, and the open cases as decided.

TEST(BitmapFaults, ScaledRecordsAreClippedToThePlane) {
  // Reaching below the page: the rows on the page are drawn and only their chunks committed.
  Sheet sheet(true);
  Select(sheet, 0xCC, 0x81000000);
  const uint32_t last = Job().RowsPerPage - 1;
  Record r;
  r.depth = 8;
  r.sourceRows = 2;
  r.sourceWidth = 2;
  r.targetRows = 0xFFFF;
  r.targetWidth = 40;
  r.payload.assign(2 * 4, 0);
  Draw(r, uint16_t(last - 9), 100);
  EXPECT_EQ(InkIn(0, last - 12, last + 1, 90, 150), 10 * 40);
  EXPECT_EQ(CommittedChunks(0), 1 + int(last / 128) - int((last - 9) / 128));

  // Rows past 65535 do not wrap round to the top of the page.
  Sheet again(true);
  Select(again, 0xCC, 0x81000000);
  r.targetRows = 0xFFFF;
  Draw(r, 3000, 100);
  EXPECT_EQ(InkIn(0, 0, 3000, 90, 150), 0);
  EXPECT_EQ(InkIn(0, 3000, last + 1, 100, 140), int(last + 1 - 3000) * 40);

  // A row above the page (a negative row) draws nothing.
  Sheet above(true);
  Select(above, 0xCC, 0x81000000);
  r.targetRows = 40;
  Draw(r, uint16_t(-20), 100);
  EXPECT_EQ(CommittedChunks(0), 0);
}

TEST(BitmapFaults, ScaledOneBitRowsAreReadFromTheirFirstBit) {
  // A one-bit record with first bit 20 and a grey table, drawn twice its size: the image
  // lies 20 dots right of the column and its pixels are read from bit 20 of each row.
  Sheet sheet(true);
  Select(sheet, 0xCC, 0x81000000);
  Record r = OneBit(2, 20, 20, true);
  r.targetRows = 4;
  r.targetWidth = 40;
  PutEntry(r.payload, 0, kWhite);
  PutEntry(r.payload, 1, 0x000001);
  ASSERT_EQ(r.RowBytes(), 8u);
  for (int k = 0; k < 20; k += 2) SetSourceBit(r, 8, 0, k);  // row 0: every other pixel
  SetSourceBit(r, 8, 1, 19);                                 // row 1: the last one
  Draw(r, 100, 0);
  EXPECT_EQ(Rows(100, 4, 20, 40),
            "##..##..##..##..##..##..##..##..##..##..\n"
            "##..##..##..##..##..##..##..##..##..##..\n"
            "......................................##\n"
            "......................................##\n");
  EXPECT_EQ(InkIn(0, 98, 106, 0, 20), 0);
  EXPECT_EQ(InkIn(0, 98, 106, 60, 100), 0);
}

TEST(BitmapFaults, MirrorStaysInsideTheRecord) {
  // An eight-bit record of a monochrome job has no table whatever its flag says: its rows
  // are mirrored where they are, and the bytes after the record are not touched.
  {
    Sheet sheet(true);
    Record r;
    r.depth = 8;
    r.table = 1;
    r.flags = 2;
    r.sourceRows = r.targetRows = 2;
    r.sourceWidth = r.targetWidth = 3;
    r.payload = {1, 2, 3, 0xEE, 4, 5, 6, 0xEE};
    std::vector<uint8_t> bytes = r.Bytes();
    bytes.resize(bytes.size() + 1024, 0x5A);  // what follows in the buffer
    Job().ResumeRow = 10;
    Job().ResumeColumn = 10;
    DrawBitmapRecord(std::span(bytes).first(13 + 8));
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 13, bytes.begin() + 21),
              (std::vector<uint8_t>{3, 2, 1, 0xEE, 6, 5, 4, 0xEE}));
    for (std::size_t i = 21; i < bytes.size(); ++i) ASSERT_EQ(bytes[i], 0x5A) << i;
  }
  // A four-bit record always has its table: the table is not mirrored as pixels, whatever
  // the flag says; the nibbles of each row are.
  {
    Sheet sheet(true);
    Record r;
    r.depth = 4;
    r.flags = 2;
    r.sourceRows = r.targetRows = 1;
    r.sourceWidth = r.targetWidth = 5;
    r.payload.assign(64 + 4, 0);
    for (int e = 0; e < 16; ++e) PutEntry(r.payload, e, 0x111111u * uint32_t(e));
    r.payload[64] = 0x12;
    r.payload[65] = 0x34;
    r.payload[66] = 0x5A;
    r.payload[67] = 0xBC;
    std::vector<uint8_t> bytes = r.Bytes();
    Job().ResumeRow = 10;
    Job().ResumeColumn = 10;
    DrawBitmapRecord(bytes);
    for (int e = 0; e < 16; ++e)
      EXPECT_EQ(LoadLe32(bytes.data() + 13 + 4 * e) & 0xFFFFFF, 0x111111u * uint32_t(e)) << e;
    // Pixels 1 2 3 4 5 become 5 4 3 2 1; the padding nibbles (A, B, C) stay.
    EXPECT_EQ(bytes[13 + 64], 0x54);
    EXPECT_EQ(bytes[13 + 65], 0x32);
    EXPECT_EQ(bytes[13 + 66], 0x1A);
    EXPECT_EQ(bytes[13 + 67], 0xBC);
  }
}

TEST(BitmapFaults, OneBitMirrorReversesThePixelsFromTheFirstBit) {
  Sheet sheet;
  Select(sheet, 0xCC, 0x81000000);
  Record r = OneBit(1, 40, 5);
  r.flags = 2;
  SetSourceBit(r, 0, 0, 0);
  SetSourceBit(r, 0, 0, 1);
  SetSourceBit(r, 0, 0, 10);
  Draw(r, 10, 0);
  EXPECT_EQ(InkIn(0, 10, 11, 0, 100), 3);
  EXPECT_TRUE(Dot(0, 10, 5 + 39));
  EXPECT_TRUE(Dot(0, 10, 5 + 38));
  EXPECT_TRUE(Dot(0, 10, 5 + 29));
}

TEST(BitmapFaults, EnlargementsBeyond255DotsAPixel) {
  Sheet sheet(true);
  Select(sheet, 0xCC, 0x81000000);
  Record r;
  r.depth = 8;
  r.sourceRows = 1;
  r.sourceWidth = 2;
  r.targetRows = 2;
  r.targetWidth = 1000;  // 500 dots for each pixel
  r.payload = {0, 255, 0, 0};
  Draw(r, 10, 0);
  EXPECT_EQ(InkIn(0, 10, 12, 0, 500), 1000);
  EXPECT_EQ(InkIn(0, 10, 12, 500, 1100), 0);
}

TEST(BitmapDecisions, OneBitWithoutTableAtAnotherSizeIsScaledAsBits) {
  // Enlarged by replication, drawn through the span fill: every plane, the job's raster
  // operation, and no read past the payload.
  Sheet sheet;
  Select(sheet, 0xCC, 0x81000000);
  Record r = OneBit(2, 2, 3);
  r.targetRows = 4;
  r.targetWidth = 6;
  SetSourceBit(r, 0, 0, 0);
  SetSourceBit(r, 0, 1, 1);
  Draw(r, 10, 10);
  for (int plane = 0; plane < 4; ++plane) {
    EXPECT_EQ(InkIn(plane, 5, 20, 0, 40), 12) << plane;
    for (int row = 0; row < 4; ++row)
      for (int k = 0; k < 6; ++k)
        EXPECT_EQ(Dot(plane, 10 + row, 13 + k), row < 2 ? k < 3 : k >= 3) << row << " " << k;
  }
  // Reduced: a 4 x 4 chessboard of 2 x 2 squares shown at 2 x 2.
  Sheet reduced;
  Select(reduced, 0xCC, 0x81000000);
  Record board = OneBit(4, 4);
  board.targetRows = board.targetWidth = 2;
  for (int row = 0; row < 4; ++row)
    for (int k = 0; k < 4; ++k)
      if ((row / 2 + k / 2) % 2 == 0) SetSourceBit(board, 0, row, k);
  Draw(board, 10, 10);
  EXPECT_TRUE(Dot(0, 10, 10) && Dot(0, 11, 11));
  EXPECT_FALSE(Dot(0, 10, 11) || Dot(0, 11, 10));
}

// ---------------------------------------------------------------------------------------------
// Random records by case number against a dot-by-dot reference.

// The job's screen and curve for the scaled drawing: ScreenSelect 0 the 16 x 16 screen.
uint8_t Threshold(uint32_t row, uint32_t column) {
  if (Job().ScreenSelect == 0) return MonoScreen16[row % 16][column % 16];
  return MonoScreen12[row % 12][column % 12];
}
uint8_t Curve(uint8_t v) { return Job().ScreenSelect == 0 ? ToneCurve0[v] : ToneCurve1[v]; }

bool RopDot(uint8_t ink, bool s, bool p, bool d) {
  return EvalRopWord(ink, s ? ~0u : 0u, p ? ~0u : 0u, d ? ~0u : 0u) & 1;
}
bool TileBit(const PatternTile* tile, uint32_t row, uint32_t column) {
  return tile && dltest::TileDot(*tile, int(row % 96), int(column % 96));
}

// The brush a colour image reads in each plane, as a raster column does, and the rows it
// repeats at: a black brush in K with no ink elsewhere, or the colour's own tiles.
std::pair<const PatternTile*, uint32_t> ColourBrush(int plane) {
  const JobState& job = Job();
  const PatternTile* none = job.ToneTiles[0];
  if (plane == 0) {
    if (job.KTile) return {job.KTile, 96};
    if (job.SpecialTile) return {job.SpecialTile, 96};
    return {none, 16};
  }
  if (job.KTile) return {none, 16};
  return {plane == 1 ? job.CTile : plane == 2 ? job.MTile : job.YTile, 16};
}

// The record's pixel (row i, pixel k) as drawn: mirrored rows read from the other end.
uint32_t Pixel(const Record& r, std::size_t table, uint32_t i, uint32_t k) {
  if (r.Mirrored()) k = r.sourceWidth - 1 - k;
  const uint8_t* row = r.payload.data() + table + i * r.RowBytes();
  if (r.depth == 8) return row[k];
  if (r.depth == 4) return k % 2 ? row[k / 2] & 15 : row[k / 2] >> 4;
  const uint32_t bit = r.firstBit + k;
  return (row[bit / 8] >> (7 - bit % 8)) & 1;
}

// For every destination index, the source index that covers it.
std::vector<uint32_t> Cover(uint32_t sources, uint32_t targets) {
  std::vector<uint32_t> of;
  for (uint32_t k = 0; k < sources; ++k)
    for (uint64_t n = (uint64_t(k + 1) * targets) / sources - (uint64_t(k) * targets) / sources;
         n > 0; --n)
      of.push_back(k);
  return of;
}

// Planes as copies of the rows [r0, r1), all columns.
struct Window {
  uint32_t r0, r1, bytes;
  std::vector<uint8_t> dots[4];
  bool Get(int p, uint32_t r, uint32_t c) const {
    return (dots[p][(r - r0) * bytes + c / 8] >> (7 - c % 8)) & 1;
  }
  void Put(int p, uint32_t r, uint32_t c, bool v) {
    uint8_t& b = dots[p][(r - r0) * bytes + c / 8];
    b = v ? uint8_t(b | 0x80 >> (c % 8)) : uint8_t(b & ~(0x80 >> (c % 8)));
  }
};
Window Snapshot(uint32_t r0, uint32_t r1) {
  const JobState& job = Job();
  Window w{r0, r1, job.BytesPerRow, {}};
  for (int p = 0; p < PlaneCount(job); ++p) {
    w.dots[p].assign(std::size_t(r1 - r0) * w.bytes, 0);
    for (uint32_t r = r0; r < r1; ++r)
      if (const uint8_t* chunk = ChunkDots(job, p, r / job.RowsPerChunk))
        std::memcpy(&w.dots[p][(r - r0) * w.bytes],
                    chunk + std::size_t(r % job.RowsPerChunk) * w.bytes, w.bytes);
  }
  return w;
}

// What the record does to the window, worked out dot by dot from the rules of the drawing.
void Reference(const Record& r, uint16_t row, uint16_t column, Window& w) {
  const JobState& job = Job();
  const bool mono = IsMono(job);
  const uint8_t ink = JobRop(job).InkCode;
  const uint32_t rowsPerPage = job.RowsPerPage, rowWidth = 8u * job.BytesPerRow;
  const BitmapLayout layout = r.Layout(mono);
  const std::size_t table = std::size_t(layout.table);
  if (r.depth == 24) return;
  const bool turned = r.Turned();
  // The image as it lies on the page before scaling: its rows and its dots.
  const uint32_t lines = turned ? r.sourceWidth : r.sourceRows;
  const uint32_t pixels = turned ? r.sourceRows : r.sourceWidth;
  auto source = [&](uint32_t line, uint32_t pixel) {
    return turned ? Pixel(r, table, pixel, r.sourceWidth - 1 - line) : Pixel(r, table, line, pixel);
  };
  const bool ownSize = r.targetRows == r.sourceRows && r.targetWidth == r.sourceWidth;
  const uint32_t height = turned ? r.targetWidth : r.targetRows;
  const uint32_t width = turned ? r.targetRows : r.targetWidth;

  bool halftone = r.depth != 1, invert = false;
  if (r.depth == 1 && r.table) {
    const uint32_t e0 = LoadLe32(r.payload.data()) & 0xFFFFFF;
    const uint32_t e1 = LoadLe32(r.payload.data() + 4) & 0xFFFFFF;
    const bool pair = (e0 == kWhite && e1 == kBlackEntry) || (e0 == kBlackEntry && e1 == kWhite);
    halftone = !(ownSize && pair);
    invert = e0 == kBlackEntry && e1 == kWhite;
  }

  if (halftone) {
    if (row >= rowsPerPage || !lines || !pixels) return;
    const std::vector<uint32_t> lineOf = Cover(lines, height), pixelOf = Cover(pixels, width);
    if (!mono) {
      // Each entry's inks: C, M, Y the complements of R, G, B, the grey they share in K and
      // taken out of each; each plane screened by the colour screen, with its own brush.
      for (int p = 0; p < 4; ++p) {
        const auto [tile, phase] = ColourBrush(p);
        for (uint32_t y = 0; y < height && row + y < rowsPerPage; ++y)
          for (uint32_t d = 0; d < width && column + r.firstBit + d < rowWidth; ++d) {
            const uint32_t pr = row + y, pc = column + r.firstBit + d;
            const uint8_t* e = r.payload.data() + 4 * source(lineOf[y], pixelOf[d]);
            const int c = 255 - e[2], m = 255 - e[1], ye = 255 - e[0];
            const int k = std::min({c, m, ye});
            const int amount = p == 0 ? k : p == 1 ? c - k : p == 2 ? m - k : ye - k;
            const bool s = ColourScreen16[pr % 16][pc % 16] < amount;
            const bool pat = tile && dltest::TileDot(*tile, int(pr % phase), int(pc % 96));
            w.Put(p, pr, pc, RopDot(ink, s, pat, w.Get(p, pr, pc)));
          }
      }
      return;
    }
    uint8_t darkness[256];
    for (uint32_t v = 0; v < 256; ++v) {
      uint8_t grey = uint8_t(v);
      if (r.depth != 8 && v < (1u << r.depth)) {
        const uint8_t* e = r.payload.data() + 4 * v;
        grey = uint8_t((11 * e[0] + 59 * e[1] + 30 * e[2]) / 100);
      }
      darkness[v] = uint8_t(255 - Curve(grey));
    }
    for (uint32_t y = 0; y < height && row + y < rowsPerPage; ++y)
      for (uint32_t d = 0; d < width && column + r.firstBit + d < rowWidth; ++d) {
        const uint32_t pr = row + y, pc = column + r.firstBit + d;
        const bool s = darkness[source(lineOf[y], pixelOf[d])] > 255 - Threshold(pr, pc);
        w.Put(0, pr, pc, RopDot(ink, s, TileBit(job.KTile, pr, pc), w.Get(0, pr, pc)));
      }
    return;
  }

  // One bit through the span fill: the block is dropped whole when it reaches the last row,
  // or when its end wraps round column 65535 (at its own size).
  if (uint32_t(row) + height >= rowsPerPage || column >= rowWidth) return;
  if (ownSize && uint16_t(column + width + r.firstBit) <= column) return;
  if (!ownSize && (!lines || !pixels)) return;
  const std::vector<uint32_t> lineOf = Cover(lines, height), pixelOf = Cover(pixels, width);
  const uint32_t end = std::min<uint32_t>(rowWidth, 0xFFFF);
  // The planes and tiles of the span fill.
  struct PlaneTile {
    int plane;
    const PatternTile* tile;
    uint32_t phase;
  };
  std::vector<PlaneTile> planes;
  const PatternTile* none = job.ToneTiles[0];
  if (mono)
    planes = {{0, job.KTile, 96}};
  else if (job.KTile)
    planes = {{0, job.KTile, 96}, {1, none, 16}, {2, none, 16}, {3, none, 16}};
  else if (job.SpecialTile)
    planes = {{0, job.SpecialTile, 96}};
  else
    planes = {{0, none, 16}, {1, job.CTile, 16}, {2, job.MTile, 16}, {3, job.YTile, 16}};
  const bool readsTile = RopUsesPattern(ink);
  for (const PlaneTile& pt : planes)
    for (uint32_t y = 0; y < height; ++y)
      for (uint32_t d = 0; d < width && column + r.firstBit + d < end; ++d) {
        const uint32_t pr = row + y, pc = column + r.firstBit + d;
        const bool s = (source(lineOf[y], pixelOf[d]) != 0) != invert;
        // A kernel whose family reads a missing tile draws nothing.
        if (readsTile && !pt.tile) continue;
        const uint32_t tileRow = pt.phase == 96 ? pr % 96 : (row % 16 + y) % 96;
        const bool p = pt.tile && dltest::TileDot(*pt.tile, int(tileRow), int(pc % 96));
        w.Put(pt.plane, pr, pc, RopDot(ink, s, p, w.Get(pt.plane, pr, pc)));
      }
}

Record RandomRecord(CaseRng& rng, bool mono) {
  Record r;
  static constexpr uint8_t kDepths[] = {1, 1, 1, 1, 4, 8, 8, 24};
  r.depth = kDepths[rng.Below(sizeof kDepths)];
  r.firstBit = uint8_t(rng.Chance(8) ? rng.Below(256) : rng.Below(32));
  r.table = uint8_t(rng.Chance(2) ? 1 + rng.Below(255) : 0);
  r.flags = uint8_t(rng.Below(4) | (rng.Chance(4) ? 0xF0 : 0));
  r.sourceRows = uint16_t(rng.Chance(20) ? 0 : 1 + rng.Below(24));
  r.sourceWidth = uint16_t(rng.Chance(20) ? 0 : 1 + rng.Below(70));
  if (rng.Chance(2)) {
    r.targetRows = r.sourceRows;
    r.targetWidth = r.sourceWidth;
  } else {
    r.targetRows = uint16_t(rng.Below(rng.Chance(4) ? 200 : 60));
    r.targetWidth = uint16_t(rng.Below(rng.Chance(4) ? 400 : 120));
  }
  const BitmapLayout l = r.Layout(mono);
  r.payload.resize(std::size_t(l.Payload()));
  for (uint8_t& b : r.payload) b = uint8_t(rng.Next());
  // Two-colour tables often, so that the direct drawing is reached.
  if (r.depth == 1 && r.table && rng.Chance(2)) {
    const bool flip = rng.Chance(2);
    PutEntry(r.payload, 0, (flip ? kBlackEntry : kWhite) | rng.Next() << 24);
    PutEntry(r.payload, 1, (flip ? kWhite : kBlackEntry) | rng.Next() << 24);
  }
  return r;
}

uint8_t RandomRop(CaseRng& rng) {
  static constexpr uint8_t kRops[] = {0xCC, 0x88, 0xEE, 0x66, 0x33, 0xB8, 0xE2, 0xCA, 0x00};
  return rng.Chance(3) ? uint8_t(rng.Below(256)) : kRops[rng.Below(sizeof kRops)];
}
uint32_t RandomColour(CaseRng& rng) {
  switch (rng.Below(4)) {
    case 0: return 0x81000000 | rng.Below(256) << 16;
    case 1: return 0x85000000 | rng.Below(6);
    case 2: return 0x87000000 | (rng.Next() & 0xFFFFFF);
    default: return rng.Chance(2) ? 0x81000000 : 0x81FF0000;
  }
}

TEST(BitmapReference, RandomRecordsMatchDotByDot) {
  for (uint32_t n = 0; n < 1000; ++n) {
    CaseRng rng{n};
    const bool mono = rng.Chance(2);
    Sheet sheet(mono);
    Job().ScreenSelect = uint16_t(rng.Below(2));
    Select(sheet, RandomRop(rng), RandomColour(rng));
    // A brush of random dots in place of the colour's K tile, so that every tile word and
    // tile row shows where it is read.
    PatternTile brush;
    for (uint8_t& b : brush.Bytes) b = uint8_t(rng.Next());
    if (rng.Chance(3)) Job().KTile = &brush;
    const Record r = RandomRecord(rng, mono);
    const uint32_t rowsPerPage = Job().RowsPerPage, rowWidth = 8u * Job().BytesPerRow;
    uint16_t row, column;
    switch (rng.Below(4)) {
      case 0: row = uint16_t(rowsPerPage - 1 - rng.Below(120)); break;
      case 1: row = uint16_t(rng.Chance(4) ? 0xFFFF - rng.Below(100) : rng.Below(100)); break;
      default: row = uint16_t(200 + rng.Below(5000)); break;
    }
    switch (rng.Below(4)) {
      case 0: column = uint16_t(rowWidth - 1 - rng.Below(200)); break;
      case 1: column = uint16_t(rng.Chance(3) ? rowWidth + rng.Below(65535 - rowWidth) : 0); break;
      default: column = uint16_t(rng.Below(rowWidth)); break;
    }
    // Ink already on the page round the image, to be combined with.
    const uint32_t r0 = row >= rowsPerPage ? 0 : row > 8 ? row - 8 : 0;
    const uint32_t r1 = row >= rowsPerPage ? 400 : std::min(rowsPerPage, uint32_t(row) + 420);
    for (int p = 0; p < PlaneCount(Job()); ++p)
      if (rng.Chance(2))
        if (uint8_t* dots = OpenPlaneRows(Job(), p, r0, r1 - 1))
          for (std::size_t i = 0; i < std::size_t(r1 - r0) * Job().BytesPerRow; ++i)
            dots[i] = uint8_t(rng.Next());
    Window expected = Snapshot(r0, r1);
    Reference(r, row, column, expected);
    Draw(r, row, column);
    const Window got = Snapshot(r0, r1);
    for (int p = 0; p < PlaneCount(Job()); ++p) {
      if (got.dots[p] == expected.dots[p]) continue;
      for (uint32_t rr = r0; rr < r1; ++rr)
        for (uint32_t c = 0; c < rowWidth; ++c)
          ASSERT_EQ(got.Get(p, rr, c), expected.Get(p, rr, c))
              << "case " << n << ": plane " << p << " row " << rr << " column " << c
              << " (record depth " << int(r.depth) << ", first bit " << int(r.firstBit)
              << ", table " << int(r.table) << ", flags " << int(r.flags) << ", " << r.sourceRows
              << " x " << r.sourceWidth << " to " << r.targetRows << " x " << r.targetWidth
              << " at " << row << ", " << column << ", " << (mono ? "mono" : "colour") << ")";
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Hostile records.

TEST(BitmapHostile, RecordsCutAtEveryByteDrawNothing) {
  std::vector<Record> records;
  Record a = OneBit(3, 40, 7);
  a.payload.assign(a.payload.size(), 0xFF);
  records.push_back(a);
  a.flags = 3;
  records.push_back(a);
  Record t = OneBit(3, 20, 0, true);
  t.targetWidth = 50;
  t.payload.assign(t.payload.size(), 0x3C);
  records.push_back(t);
  Record e;
  e.depth = 8;
  e.flags = 2;
  e.sourceRows = 3;
  e.sourceWidth = 5;
  e.targetRows = 9;
  e.targetWidth = 20;
  e.payload.assign(3 * 8, 0);
  records.push_back(e);
  Record f;
  f.depth = 4;
  f.flags = 3;
  f.sourceRows = 2;
  f.sourceWidth = 9;
  f.targetRows = 4;
  f.targetWidth = 30;
  f.payload.assign(64 + 2 * 8, 0);
  records.push_back(f);
  // Colour images with their tables of 1024 and 8 bytes, halftoned plane by plane.
  Record g = e;
  g.flags = 3;
  g.payload.assign(1024 + 3 * 8, 0x5A);
  records.push_back(g);
  Record h = OneBit(5, 33, 9, true);
  h.flags = 1;
  h.targetRows = 40;
  h.payload.assign(h.payload.size(), 0x96);
  records.push_back(h);
  for (const bool mono : {false, true}) {
    Sheet sheet(mono);
    Select(sheet, 0x00, 0x81000000);
    for (const Record& r : records) {
      // A colour job's eight-bit layout: in a monochrome job the table would be pixels.
      if (mono && &r == &records[5]) continue;
      const std::vector<uint8_t> whole = r.Bytes();
      for (std::size_t cut = 0; cut < whole.size(); ++cut) {
        std::vector<uint8_t> bytes(whole.begin(), whole.begin() + std::ptrdiff_t(cut));
        Job().ResumeRow = 10;
        Job().ResumeColumn = 10;
        DrawBitmapRecord(bytes);
        ASSERT_EQ(CommittedChunks(0), 0) << "cut after " << cut;
      }
    }
  }
}

TEST(BitmapHostile, ExtremeSizes) {
  struct Case {
    const char* what;
    uint8_t firstBit, depth, table, flags;
    uint16_t sourceRows, sourceWidth, targetRows, targetWidth;
  };
  // Records whose payload fits in the display-list buffer, with targets of any size.
  const Case cases[] = {
      {"source width 0", 0, 1, 0, 0, 5, 0, 5, 0},
      {"source width 0, other target", 0, 8, 0, 1, 5, 0, 900, 900},
      {"source rows 0, turned", 5, 1, 0, 1, 0, 10, 0, 10},
      {"one bit 65535 wide, one row", 31, 1, 0, 0, 1, 65535, 1, 65535},
      {"one bit 65535 wide, turned", 31, 1, 0, 1, 1, 65535, 1, 65535},
      {"one bit 65535 wide, scaled", 0, 1, 1, 3, 2, 65535, 65535, 65535},
      {"eight bits 65535 wide", 0, 8, 0, 3, 2, 65535, 65535, 65535},
      {"four bits 65535 wide, turned", 0, 4, 0, 1, 2, 65535, 65535, 3},
      {"tall and thin, turned", 0, 1, 0, 1, 65535, 1, 65535, 1},
      {"tall and thin, scaled to the page", 0, 8, 0, 0, 65535, 1, 65535, 65535},
      {"target 0 x 0", 0, 8, 0, 0, 4, 4, 0, 0},
      {"first bit 255", 255, 1, 1, 3, 4, 4, 40, 40},
  };
  for (const bool mono : {false, true}) {
    for (const Case& c : cases) {
      Sheet sheet(mono);
      Select(sheet, 0xCC, 0x81000000);
      Record r;
      r.firstBit = c.firstBit;
      r.depth = c.depth;
      r.table = c.table;
      r.flags = c.flags;
      r.sourceRows = c.sourceRows;
      r.sourceWidth = c.sourceWidth;
      r.targetRows = c.targetRows;
      r.targetWidth = c.targetWidth;
      r.payload.assign(std::size_t(r.Layout(mono).Payload()), 0xA5);
      ASSERT_LE(r.payload.size(), kDisplayListBytes) << c.what;
      for (const uint16_t at : {uint16_t(0), uint16_t(4000), uint16_t(0xFFF0)}) {
        Draw(r, at, at);
        EXPECT_LE(CommittedChunks(0), int(SheetChunkCount(Job()))) << c.what;
      }
    }
  }
}

}  // namespace
}  // namespace tarn5
