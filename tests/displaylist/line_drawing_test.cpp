// Lines drawn by the display list, read back from the planes: the worked lines, and numbered
// random cases dot by dot against a reference that follows the walk, the pen's dither, the
// dash pattern and the styled operation one dot at a time.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "colour/halftone_screens.h"
#include "colour/tone_curves.h"
#include "displaylist/imaging_calls.h"
#include "displaylist/line_drawing.h"
#include "raster/dash_patterns.h"
#include "raster/run_slice.h"
#include "tests/displaylist/dl_fixture.h"

namespace tarn5 {
namespace {

using dltest::CaseRng;
using dltest::Dl;
using dltest::Dot;
using dltest::InkIn;
using dltest::Sheet;

constexpr uint32_t kBlack = 0x81000000;
constexpr int32_t kWidth = 4768, kHeight = 6814;

Dl LineTo(Dl dl, uint16_t row, uint16_t column) { return dl.u8(80).u16(row).u16(column); }

void Draw(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour) {
  LineRecord line{};
  line.x0 = uint16_t(x0), line.y0 = uint16_t(y0), line.x1 = uint16_t(x1), line.y1 = uint16_t(y1);
  DrawLine(line, colour, 80);
  EXPECT_EQ(line.x0, uint16_t(x0)) << "the caller's end points stay";
  EXPECT_EQ(line.y1, uint16_t(y1));
}

TEST(LineDrawing, AxisLinesAreTwoDotBlocks) {
  Sheet sheet;
  sheet.Run(LineTo(Dl().ropColour(0xF0, kBlack).row(40).col(100), 40, 150));
  EXPECT_EQ(InkIn(0, 40, 42, 100, 150), 100);
  EXPECT_EQ(InkIn(0, 38, 44, 96, 154), 100) << "nothing round the block";

  Sheet vertical;
  vertical.Run(LineTo(Dl().ropColour(0xF0, kBlack).row(90).col(100), 40, 100));
  EXPECT_EQ(InkIn(0, 40, 91, 100, 102), 102);
  EXPECT_EQ(InkIn(0, 36, 95, 96, 106), 102);

  // At the page's last column and row the second column or row is not drawn.
  Sheet edge;
  edge.Run(Dl().ropColour(0xF0, kBlack));
  Draw(kWidth - 1, 10, kWidth - 1, 19, kBlack);
  Draw(10, kHeight - 1, 30, kHeight - 1, kBlack);
  EXPECT_EQ(InkIn(0, 10, 20, kWidth - 1, kWidth), 10);
  EXPECT_EQ(InkIn(0, kHeight - 1, kHeight, 10, 30), 20);
}

TEST(LineDrawing, TheThreeOpcodesDrawAlike) {
  Dl dl[3];
  dl[0] = LineTo(Dl().ropColour(0xF0, kBlack).row(10).col(20), 60, 45);
  dl[1] = Dl().ropColour(0xF0, kBlack).row(10).col(20).u8(81).u8(50).u8(25);
  dl[2] = Dl().ropColour(0xF0, kBlack).row(10).col(20).u8(82).u16(45).u16(60);
  std::vector<bool> first;
  for (int k = 0; k < 3; ++k) {
    Sheet sheet;
    sheet.Run(dl[k]);
    std::vector<bool> dots;
    for (uint32_t r = 8; r < 63; ++r)
      for (uint32_t c = 16; c < 50; ++c) dots.push_back(Dot(0, r, c));
    EXPECT_TRUE(Dot(0, 10, 20)) << "opcode " << 80 + k << " starts at column 20";
    EXPECT_FALSE(Dot(0, 10, 19));
    if (k == 0) first = dots;
    EXPECT_EQ(dots, first) << "opcode " << 80 + k;
  }
}

TEST(LineDrawing, DashesCarryOnFromLineToLine) {
  Sheet sheet;
  // Style 2 (8 on, 8 off) from phase 0: 21 dots, then the next line goes on at phase 21 mod 16.
  sheet.Run(
      LineTo(Dl().ropColour(0xF0, kBlack).u8(116).u8(2).u8(118).u16(0).row(100).col(0), 110, 20));
  EXPECT_EQ(sheet.job().DashPhase, 21 % 16);
  for (int32_t i = 0; i <= 20; ++i) {
    // The walk of (0, 100) to (20, 110) has one dot per column.
    const RunSlice s = SetupRunSlice(0, 100, 20, 110);
    const SliceCursor c = CursorAt(s, i);
    EXPECT_EQ(Dot(0, uint32_t(c.y), uint32_t(c.x)), i % 16 < 8) << "dot " << i;
  }
  EXPECT_EQ(InkIn(0, 95, 115, 0, 25), 8 + 5);
}

TEST(LineDrawing, TheNextLineGoesOnWithTheDashes) {
  Sheet sheet;
  // 21 dots from phase 0, then the next line starts at 5: 3 on, 8 off, 8 on, ...
  Dl dl = Dl().ropColour(0xF0, kBlack).u8(116).u8(2).u8(118).u16(0).row(100).col(0);
  dl = LineTo(dl, 110, 20).row(200).col(0);
  sheet.Run(LineTo(dl, 205, 30));
  EXPECT_EQ(sheet.job().DashPhase, (5 + 31) % 16);
  EXPECT_EQ(InkIn(0, 195, 210, 0, 3), 3);
  EXPECT_EQ(InkIn(0, 195, 210, 3, 11), 0);
  EXPECT_EQ(InkIn(0, 195, 210, 11, 19), 8);

  Sheet none;
  none.Run(LineTo(Dl().ropColour(0xF0, kBlack).u8(116).u8(5).row(100).col(0), 180, 60));
  none.Run(LineTo(Dl().row(100).col(0), 100, 60));
  EXPECT_EQ(InkIn(0, 90, 200, 0, 70), 0) << "style 5 draws nothing";
}

TEST(LineDrawing, PlanesWithoutInkUnderPatternCopyAndSourceCopy) {
  // A black block under a cyan line: 0xF0 leaves black alone, 0xCC (no styled operation, so
  // dithered at level 0) clears the line's dots in it.
  for (uint8_t rop : {uint8_t(0xF0), uint8_t(0xCC)}) {
    Sheet sheet;
    sheet.Run(Dl().ropColour(0xF0, kBlack).row(0).col(0).rect(100, 100));
    sheet.Run(LineTo(Dl().ropColour(rop, 0x8700FF00).row(10).col(10), 80, 190));
    // 181 dots, one per column: 90 of them inside the block.
    EXPECT_EQ(InkIn(0, 0, 100, 0, 100), rop == 0xF0 ? 10000 : 10000 - 90) << "rop " << int(rop);
    EXPECT_EQ(InkIn(1, 0, 100, 100, 200), 91) << "cyan at full ink";
    EXPECT_EQ(InkIn(0, 0, 100, 100, 200), 0);
    EXPECT_EQ(InkIn(2, 0, 100, 100, 200), 0) << "no magenta in the pen";
    EXPECT_EQ(InkIn(3, 0, 100, 100, 200), 91) << "yellow from the pen's low byte";
  }
  // The dashes of a dashed line lie at the same places in every plane.
  Sheet dashed;
  dashed.Run(LineTo(Dl().ropColour(0xF0, 0x87000000).u8(116).u8(3).row(10).col(10), 200, 400));
  for (uint32_t r = 8; r < 205; ++r)
    for (uint32_t c = 8; c < 405; ++c) {
      ASSERT_EQ(Dot(1, r, c), Dot(2, r, c));
      ASSERT_EQ(Dot(1, r, c), Dot(3, r, c));
    }
  EXPECT_EQ(InkIn(1, 8, 205, 8, 405), 28 * 6 + 8 * 6);  // 391 dots: 5 periods and 61
}

TEST(LineDrawing, LinesPastThePageAreCutAndKeepTheirSlope) {
  // The part of a line on the page is what the same line draws on a page that holds all of it:
  // the black pen inks every dot, so a line moved by whole pen cells draws the same dots.
  struct Case {
    int32_t x0, y0, x1, y1;
  };
  const Case cases[] = {
      {-100, 50, 200, 150},     {-3000, -2000, 300, 400}, {kWidth - 100, 40, kWidth + 500, 90},
      {4700, 6800, 4900, 6900}, {-50, -40, -10, 300},     {100, -300, 140, 20},
      {30, kHeight + 9, 20, 5}, {-20000, 100, 20000, 104}};
  for (const Case& k : cases) {
    Sheet clipped;
    clipped.Run(Dl().ropColour(0xF0, kBlack));
    Draw(k.x0, k.y0, k.x1, k.y1, kBlack);
    const RunSlice s = SetupRunSlice(k.x0, k.y0, k.x1, k.y1);
    int expected = 0;
    for (int32_t i = 0; i <= s.dotCount; ++i) {
      const SliceCursor c = CursorAt(s, i);
      if (c.x < 0 || c.y < 0 || c.x >= kWidth || c.y >= kHeight) continue;
      ++expected;
      ASSERT_TRUE(Dot(0, uint32_t(c.y), uint32_t(c.x)))
          << k.x0 << "," << k.y0 << " to " << k.x1 << "," << k.y1 << ": dot " << i;
    }
    int ink = 0;
    for (int chunk = 0; chunk * 128 < kHeight; ++chunk)
      ink += InkIn(0, uint32_t(chunk * 128), uint32_t(std::min(kHeight, chunk * 128 + 128)), 0,
                   kWidth);
    EXPECT_EQ(ink, expected) << k.x0 << "," << k.y0 << " to " << k.x1 << "," << k.y1;
  }
}

TEST(LineDrawing, TheColumnALineLeavesIsInsideTheRow) {
  Sheet sheet;
  sheet.Run(LineTo(Dl().ropColour(0xF0, kBlack).u8(116).u8(5).row(50).col(10), 60, 5000)
                .ropColour(0xF0, kBlack)
                .u8(116)
                .u8(0)
                .small(1, 1));
  EXPECT_TRUE(Dot(0, 60, 0)) << "the fill after the line starts at column 0";
  EXPECT_EQ(InkIn(0, 61, 62, 0, 8), 0);
}

// The pen's dither for both screens, against the rule: ink where T[level] >= S[c mod N][r mod N],
// the matrix row picked by the column.
TEST(LineDrawing, PenDotFollowsTheScreenAndItsCurve) {
  for (uint16_t screen : {uint16_t(0), uint16_t(1)}) {
    Sheet sheet;
    sheet.job().ScreenSelect = screen;
    for (int level = 0; level < 256; level += 3)
      for (int32_t r = 0; r < 50; ++r)
        for (int32_t c = 0; c < 50; ++c) {
          const bool expected =
              screen == 0 ? ToneCurve0[std::size_t(level)] >= MonoScreen16[c % 16][r % 16]
                          : ToneCurve1[std::size_t(level)] >= MonoScreen12[c % 12][r % 12];
          ASSERT_EQ(PenDot(sheet.job(), c + 4800, r + 960, uint8_t(level)), expected)
              << "screen " << screen << ", level " << level << ", row " << r << ", column " << c;
        }
    EXPECT_FALSE(PenDot(sheet.job(), 7, 9, 0));
    EXPECT_TRUE(PenDot(sheet.job(), 7, 9, 255));
  }
}

// ---------------------------------------------------------------------------------------------
// The reference: the walk one dot at a time, the pen's ink level and dither, the dash pattern
// and the styled table of the line pens.

uint8_t RefLevel(bool mono, uint32_t colour, int plane) {
  const uint8_t b16 = uint8_t(colour >> 16), b8 = uint8_t(colour >> 8), b0 = uint8_t(colour);
  if (mono) return plane == 0 ? uint8_t(255 - ToneCurve0[b16]) : 0;
  if ((colour & 0xFF00FFFF) == 0x81000000) return plane == 0 ? uint8_t(255 - b16) : 0;
  return plane == 0   ? 0
         : plane == 1 ? uint8_t(255 - b16)
         : plane == 2 ? uint8_t(255 - b8)
                      : uint8_t(255 - b0);
}

bool RefPen(int32_t c, int32_t r, uint8_t level) {  // ScreenSelect 0
  return ToneCurve0[level] >= MonoScreen16[c % 16][r % 16];
}

// The on/off state of the dash at every dot of a line of `count` dots from `phase`.
std::vector<bool> RefDashes(uint8_t style, uint32_t phase, int32_t count) {
  const DashPattern& d = DashPatterns[style];
  std::vector<bool> out;
  uint32_t run = 0, left = d.lengths[0];
  const uint32_t skip = d.period ? phase % d.period : phase;
  for (uint32_t i = 0; i < skip + uint32_t(count); ++i) {
    while (left == 0) run = (run + 1) % d.count, left = d.lengths[run];
    --left;
    if (i >= skip) out.push_back(run % 2 == 0);
  }
  return out;
}

TEST(LineDrawing, RandomLinesDotByDot) {
  const uint8_t rops[] = {0xF0, 0x0A, 0x0F, 0x5A, 0x5F, 0xA0, 0xA5, 0xAF,
                          0xFA, 0xFF, 0x05, 0x50, 0x55, 0xF5, 0xCC, 0x88};
  for (uint32_t n = 0; n < 240; ++n) {
    CaseRng rng(n);
    const bool mono = n % 3 == 0;
    Sheet sheet(mono);
    JobState& job = sheet.job();
    const int planes = mono ? 1 : 4;

    // The line, mostly on the page, now and then past an edge.
    int32_t x0 = 40 + int32_t(rng.Below(kWidth - 200)), y0 = 40 + int32_t(rng.Below(kHeight - 200));
    int32_t x1 = x0 + int32_t(rng.Below(161)) - 80, y1 = y0 + int32_t(rng.Below(161)) - 80;
    if (rng.Chance(5)) x0 = int32_t(rng.Below(60)), x1 = x0 - 30 - int32_t(rng.Below(60));
    if (rng.Chance(5))
      y0 = kHeight - 1 - int32_t(rng.Below(40)), y1 = y0 + 10 + int32_t(rng.Below(60));
    if (x0 == x1) ++x1;  // the reference walks lines that are not axis lines
    if (y0 == y1) ++y1;
    const uint8_t rop = rops[rng.Below(sizeof rops)];
    const uint8_t style = uint8_t(rng.Below(8));
    const uint16_t phase = uint16_t(rng.Below(300));
    const uint32_t colour = rng.Chance(2) ? 0x81000000u | (rng.Below(256) << 16)
                                          : 0x87000000u | (rng.Next() & 0xFFFFFF);
    SCOPED_TRACE(::testing::Message() << "case " << n << ": (" << x0 << ", " << y0 << ") to (" << x1
                                      << ", " << y1 << "), rop " << int(rop) << ", style "
                                      << int(style) << ", colour " << std::hex << colour);

    // Something to clear and invert: black and the three colours in a block over part of it.
    const int32_t bx = std::max(0, std::min(x0, x1) + 10), by = std::max(0, std::min(y0, y1) + 5);
    sheet.Run(Dl().ropColour(0xF0, kBlack).row(uint16_t(by)).col(uint16_t(bx)).rect(60, 70));
    if (!mono)
      sheet.Run(
          Dl().ropColour(0xF0, 0x87000000).row(uint16_t(by + 30)).col(uint16_t(bx)).rect(60, 70));
    sheet.Run(Dl().ropColour(rop, colour).u8(116).u8(style).u8(118).u16(phase));

    const int32_t wx0 = std::max(0, std::min(x0, x1) - 3),
                  wx1 = std::min(kWidth, std::max(x0, x1) + 4);
    const int32_t wy0 = std::max(0, std::min(y0, y1) - 3),
                  wy1 = std::min(kHeight, std::max(y0, y1) + 4);
    auto at = [&](int32_t x, int32_t y) {
      return std::size_t(y - wy0) * std::size_t(wx1 - wx0) + std::size_t(x - wx0);
    };
    std::vector<std::vector<bool>> expected(static_cast<std::size_t>(planes));
    for (int p = 0; p < planes; ++p)
      for (int32_t y = wy0; y < wy1; ++y)
        for (int32_t x = wx0; x < wx1; ++x)
          expected[std::size_t(p)].push_back(Dot(p, uint32_t(y), uint32_t(x)));

    const RunSlice s = SetupRunSlice(x0, y0, x1, y1);
    const uint8_t drawnStyle = style > 6 ? 6 : style;
    const std::vector<bool> dashes = RefDashes(drawnStyle, phase, s.dotCount + 1);
    bool applied = false;
    for (int p = 0; p < planes; ++p) {
      const uint8_t level = RefLevel(mono, colour, p);
      if (drawnStyle == kNullPenStyle) continue;
      const bool ink = mono ? true : level != 0;
      const LineDotOp op = StyledLineOp(rop, drawnStyle != 0, ink);
      applied = applied || (op != LineDotOp::Nothing && op != LineDotOp::NotHandled);
      for (int32_t i = 0; i <= s.dotCount; ++i) {
        const SliceCursor c = CursorAt(s, i);
        if (c.x < 0 || c.y < 0 || c.x >= kWidth || c.y >= kHeight) continue;
        auto dot = expected[std::size_t(p)][at(c.x, c.y)];
        const bool pen = RefPen(c.x, c.y, level);
        if (op == LineDotOp::NotHandled) {
          dot = pen;
        } else if (dashes[std::size_t(i)] && pen) {
          if (op == LineDotOp::Set) dot = true;
          if (op == LineDotOp::Clear) dot = false;
          if (op == LineDotOp::Invert) dot = !dot;
        }
      }
    }
    Draw(x0, y0, x1, y1, colour);
    for (int p = 0; p < planes; ++p)
      for (int32_t y = wy0; y < wy1; ++y)
        for (int32_t x = wx0; x < wx1; ++x)
          ASSERT_EQ(Dot(p, uint32_t(y), uint32_t(x)), expected[std::size_t(p)][at(x, y)])
              << "plane " << p << ", row " << y << ", column " << x;
    const uint32_t period = DashPatterns[drawnStyle].period;
    if (period)
      EXPECT_EQ(job.DashPhase,
                applied ? (phase % period + uint32_t(s.dotCount) + 1) % period : phase % period);
    else
      EXPECT_EQ(job.DashPhase, phase);
  }
}

}  // namespace
}  // namespace tarn5

namespace tarn5 {
namespace {

// Lines between every corner of the page, just past it, the far ends of the 16-bit range and
// the middle of it, in every kind of job, under every way a plane can take a line. Run under
// the sanitizer build: a write outside the planes' rows faults or is reported there.
TEST(LineDrawing, LinesBetweenEveryCornerAndBeyond) {
  const int32_t w = kWidth, h = kHeight;
  const int32_t xs[] = {0, 1, w - 2, w - 1, w, w + 1, -1, -2, 32767, 32768, 65535, 65534};
  const int32_t ys[] = {0, 1, h - 2, h - 1, h, h + 1, -1, -2, 32767, 32768, 65535, 65534};
  for (bool mono : {false, true}) {
    Sheet sheet(mono);
    // Pattern copy with a grey pen (axis lines and dithered), a dashed xor, a source copy
    // (dithered everywhere), a hollow brush.
    const Dl pens[] = {Dl().ropColour(0xF0, 0x81400000),
                       Dl().ropColour(0x5A, 0x87102030).u8(116).u8(3).u8(118).u16(7),
                       Dl().ropColour(0xCC, 0x87FFFFFF).u8(116).u8(0),
                       Dl().ropColour(0xF0, 0x86000000).u8(116).u8(9)};
    for (const Dl& pen : pens) {
      sheet.Run(pen);
      for (int32_t x0 : xs)
        for (int32_t y0 : ys)
          for (int i = 0; i < 12; ++i)
            Draw(x0, y0, xs[(i * 5 + 3) % 12], ys[(i * 7 + 1) % 12], 0x87102030);
    }
    // Across the page from corner to corner: every row has a dot (the walk is steep).
    Sheet fresh(mono);
    fresh.Run(Dl().ropColour(0xF0, kBlack));
    Draw(-1, -1, w, h, kBlack);
    EXPECT_TRUE(Dot(0, 0, 0));
    EXPECT_TRUE(Dot(0, uint32_t(h - 1), uint32_t(w - 1)) ||
                Dot(0, uint32_t(h - 1), uint32_t(w - 2)));
  }
}

}  // namespace
}  // namespace tarn5
