// The frames of several-up pages: the commands that draw them, and where every dot of each
// frame lands on the sheet, against a reference worked out from the cells of the layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "entry/job_setup.h"
#include "include/byte_order.h"
#include "include/display_list_ops.h"
#include "modes/mode_hooks.h"
#include "page/page_layout.h"
#include "platform/files.h"
#include "tests/platform/temp_dir.h"
#include "tests/support/case_rng.h"
#include "tests/support/test_job.h"

namespace tarn5 {
namespace {

using testing::CaseRng;

struct Sheet {
  uint16_t paper = 5, dpi = 600, pagesPerSheet = 1, orientation = 0, sheetOrientation = 0;
  uint16_t customWidth = 0, customHeight = 0;
};

// Sets the job up for the page in `slot` of `sheet` and places it.
void PlaceOn(JobState& job, const Sheet& sheet, uint16_t slot) {
  job.PaperIndex = sheet.paper;
  job.Resolution = sheet.dpi;
  job.CustomWidth = sheet.customWidth;
  job.CustomHeight = sheet.customHeight;
  DeriveGeometry();
  job.PagesPerSheet = sheet.pagesPerSheet;
  job.PagesOnSheet = slot;
  job.Orientation = sheet.orientation;
  job.SheetOrientation = sheet.sheetOrientation;
  PlacePage();
}

struct Rect {
  int32_t top, bottom, left, right;  // rows [top, bottom), columns [left, right) of the sheet
  auto operator<=>(const Rect&) const = default;
};

// The rectangles the commands fill, read as the interpreter reads them: rows and columns from
// the page's origin with 16-bit wrap-around, a column not below the row's width taken as 0.
// Also checks that the commands are the ones a frame is written with, and that none is a fill
// the span fill would drop whole (one that reaches the sheet's last row).
std::vector<Rect> FilledRects(const JobState& job, const BorderCommands& c) {
  std::vector<Rect> rects;
  const uint32_t W = uint32_t(job.BytesPerRow) * 8;
  uint16_t row = 0, column = 0;
  for (std::size_t i = 0; i < c.count; ++i) {
    const std::span<const uint8_t> cmd = c.Command(i);
    const CommandSize size = MeasureCommand(cmd, false);
    EXPECT_TRUE(size.fit == CommandFit::Whole && size.length == cmd.size()) << "command " << i;
    switch (cmd[0]) {
      case op::SetRopColour:
        EXPECT_EQ(i, 0u);
        EXPECT_EQ(cmd[1], 0xF0);
        EXPECT_EQ(LoadLe32(cmd.data() + 2), 0x81000000u);
        break;
      case op::SetRow: row = uint16_t(uint16_t(job.RowOrigin) + LoadLe16(cmd.data() + 1)); break;
      case op::SetColumn:
        column = uint16_t(uint16_t(job.ColumnOrigin) + LoadLe16(cmd.data() + 1));
        if (column >= W) column = 0;
        break;
      case op::FillRect:
        rects.push_back(
            {row, row + LoadLe16(cmd.data() + 1), column, column + LoadLe16(cmd.data() + 3)});
        EXPECT_LT(rects.back().bottom, int32_t(job.RowsPerPage)) << "command " << i;
        break;
      default: ADD_FAILURE() << "opcode " << int(cmd[0]) << " in a frame";
    }
  }
  return rects;
}

// The dots of a frame of rows [top, bottom) and columns [left, right), four dots wide, row by
// row, compared with the dots the rectangles fill; both cut to the sheet, whose last row no
// fill reaches.
void ExpectFrameDots(const JobState& job, const std::vector<Rect>& filled, const Rect& frame,
                     const std::string& what) {
  const int32_t H = job.RowsPerPage, W = int32_t(job.BytesPerRow) * 8;
  auto clip = [&](std::vector<std::pair<int32_t, int32_t>> spans) {
    std::vector<std::pair<int32_t, int32_t>> merged;
    for (auto& [a, b] : spans) {
      a = std::max(a, 0);
      b = std::min(b, W);
    }
    std::sort(spans.begin(), spans.end());
    for (const auto& s : spans) {
      if (s.first >= s.second) continue;
      if (!merged.empty() && s.first <= merged.back().second)
        merged.back().second = std::max(merged.back().second, s.second);
      else
        merged.push_back(s);
    }
    return merged;
  };
  int mismatches = 0;
  for (int32_t y = 0; y < H && mismatches < 3; ++y) {
    std::vector<std::pair<int32_t, int32_t>> want, got;
    if (y >= frame.top && y < frame.bottom && y < H - 1) {
      if (y < frame.top + 4 || y >= frame.bottom - 4)
        want.push_back({frame.left, frame.right});
      else
        want = {{frame.left, frame.left + 4}, {frame.right - 4, frame.right}};
    }
    for (const Rect& r : filled)
      if (y >= r.top && y < r.bottom) got.push_back({r.left, r.right});
    if (clip(want) != clip(got)) {
      ++mismatches;
      ADD_FAILURE() << what << ": row " << y << " differs";
    }
  }
}

// The frame the commands draw, on the sheet (the union of the filled rectangles).
Rect Bounds(const std::vector<Rect>& rects) {
  Rect b{INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN};
  for (const Rect& r : rects)
    b = {std::min(b.top, r.top), std::max(b.bottom, r.bottom), std::min(b.left, r.left),
         std::max(b.right, r.right)};
  return b;
}

TEST(PageBorders, FourUpFrameOfTheFirstPageIsSixteenDotsInsideItsCell) {
  testing::TestJob job({.displayList = false});
  PlaceOn(job.state(), {.paper = 1, .pagesPerSheet = 4}, 0);
  const PageFrame f = PageBorderFrame(job.state());
  EXPECT_EQ(f.bottom - f.top, 3168);  // ch
  EXPECT_EQ(f.right - f.left, 2432);  // cw
  EXPECT_EQ(f.top, 16 - 70);          // row margin 70
  EXPECT_EQ(f.left, 16 - 56);         // column margin 56
  const BorderCommands c = PageBorderCommands(job.state());
  EXPECT_EQ(Bounds(FilledRects(job.state(), c)), (Rect{16, 3184, 16, 2448}));

  // The commands byte for byte: rows and columns relative to the origin (70, 56), negative
  // ones in two's complement.
  const std::vector<uint8_t> want = {
      117,  0xF0, 0x00, 0x00, 0x00, 0x81, 96, 0xCA, 0xFF, 98,   0xD8,
      0xFF, 84,   4,    0,    4,    0,                                 // -54, -40: 4 x 4
      96,   0xCE, 0xFF, 98,   0xD8, 0xFF, 84, 0x58, 0x0C, 4,    0,     // 3160 x 4
      96,   0xCA, 0xFF, 98,   0xDC, 0xFF, 84, 4,    0,    0x78, 0x09,  // 4 x 2424
      96,   0xCA, 0xFF, 98,   0x54, 0x09, 84, 4,    0,    4,    0,     // col 2388
      96,   0xCE, 0xFF, 98,   0x54, 0x09, 84, 0x58, 0x0C, 4,    0,
      96,   0x26, 0x0C, 98,   0x54, 0x09, 84, 4,    0,    4,    0,  // row 3110
      96,   0x26, 0x0C, 98,   0xD8, 0xFF, 84, 4,    0,    4,    0,
      96,   0x26, 0x0C, 98,   0xDC, 0xFF, 84, 4,    0,    0x78, 0x09,
  };
  ASSERT_EQ(c.count, kBorderCommandsMax);
  EXPECT_EQ(std::vector<uint8_t>(c.bytes, c.bytes + c.end[c.count - 1]), want);
  EXPECT_EQ(c.end[c.count - 1], 94);
}

TEST(PageBorders, TwoUpFrameIsTheReducedPage) {
  testing::TestJob job({.displayList = false});
  PlaceOn(job.state(), {.paper = 1, .pagesPerSheet = 2}, 0);
  const PageFrame f = PageBorderFrame(job.state());
  EXPECT_EQ(f.bottom - f.top, 2940);  // ch = 4900 x 60 %
  EXPECT_EQ(f.right - f.left, 3840);  // cw = 6400 x 60 %
  EXPECT_EQ(Bounds(FilledRects(job.state(), PageBorderCommands(job.state()))),
            (Rect{128, 3068, 530, 4370}));
  PlaceOn(job.state(), {.paper = 1, .pagesPerSheet = 2}, 1);
  EXPECT_EQ(Bounds(FilledRects(job.state(), PageBorderCommands(job.state()))),
            (Rect{3328, 6268, 530, 4370}));
}

// The cell of the grid of k x k that row block a and column block b give, 16 dots inside;
// a turned page's row blocks count up from the sheet's last row.
Rect GridFrame(const JobState& job, int32_t k, int32_t a, int32_t b, bool turned) {
  const int32_t H = job.RowsPerPage, W = int32_t(job.BytesPerRow) * 8;
  const int32_t top = turned ? H - (H / k) * (a + 1) : (H / k) * a;
  const int32_t bottom = turned ? H - (H / k) * a : top + H / k;
  const int32_t left = (W / k) * b;
  return {top + 16, bottom - 16, left + 16, left + W / k - 16};
}

// The expected frames of all the places of a sheet, for pages of the sheet's orientation or
// turned against it.
std::vector<Rect> ExpectedFrames(const JobState& job, const Sheet& s) {
  std::vector<Rect> frames;
  const bool turned = s.orientation != 0;
  const int32_t n = s.pagesPerSheet;
  const int32_t k = n == 4 ? 2 : n == 9 ? 3 : n == 16 ? 4 : 0;
  const int32_t H = job.RowsPerPage, W = int32_t(job.BytesPerRow) * 8;
  if (k) {
    for (int32_t a = 0; a < k; ++a)
      for (int32_t b = 0; b < k; ++b) frames.push_back(GridFrame(job, k, a, b, turned));
  } else if (n == 2) {
    // The placement's paper at the job's resolution, the page reduced to fit half of it.
    const HalfSheet half = HalfSheetOf(job);
    const int32_t r = int32_t(half.rows), A = int32_t(half.fit.rowOffset);
    const int32_t B = int32_t(half.fit.columnOffset);
    const int32_t ch = int32_t(half.width * half.fit.scale / 100);
    const int32_t cw = int32_t(half.rows * half.fit.scale / 100);
    for (int32_t slot = 0; slot < 2; ++slot) {
      const int32_t top = turned ? r - A - slot * (r / 2) - ch : A + slot * (r / 2);
      frames.push_back({top, top + ch, B, B + cw});
    }
  } else {
    frames.push_back({16, H - 16, 16, W - 16});
  }
  return frames;
}

// Every paper of the table and a few custom sizes, at every resolution, for every count per
// sheet and orientation of sheet and page: each page's frame is one of the sheet's expected
// frames, every place's frame appears once, and standard papers keep every frame on the sheet.
TEST(PageBorders, EveryPlaceOfEverySheetIsFramedOnce) {
  testing::TestJob job({.displayList = false});
  const std::tuple<uint16_t, uint16_t, uint16_t> papers[] = {
      {0, 0, 0},  {1, 0, 0},  {2, 0, 0},  {3, 0, 0},  {4, 0, 0},
      {5, 0, 0},  {6, 0, 0},  {7, 0, 0},  {8, 0, 0},  {9, 0, 0},
      {10, 0, 0}, {11, 0, 0}, {12, 0, 0}, {13, 0, 0}, {14, 4900, 8200}};
  for (const auto& [paper, cwid, chgt] : papers)
    for (const uint16_t dpi : {300, 600, 1200})
      for (const uint16_t n : {1, 2, 3, 4, 9, 16})
        for (const uint16_t sheetTurned : {0, 1})
          for (const uint16_t pageTurned : {0, 1}) {
            const Sheet s{paper, dpi, n, pageTurned, sheetTurned, cwid, chgt};
            const std::string what = "paper " + std::to_string(paper) + " at " +
                                     std::to_string(dpi) + ", " + std::to_string(n) +
                                     " per sheet, orientation " + std::to_string(pageTurned) +
                                     " on a sheet of " + std::to_string(sheetTurned);
            PlaceOn(job.state(), s, 0);
            std::vector<Rect> want = ExpectedFrames(job.state(), s), got;
            const uint16_t places = n == 2 || n == 4 || n == 9 || n == 16 ? n : 1;
            for (uint16_t slot = 0; slot < places; ++slot) {
              PlaceOn(job.state(), s, slot);
              const BorderCommands c = PageBorderCommands(job.state());
              ASSERT_EQ(c.count, kBorderCommandsMax) << what << ", slot " << slot;
              const Rect frame = Bounds(FilledRects(job.state(), c));
              EXPECT_GE(frame.top, 0) << what;
              EXPECT_LE(frame.bottom, int32_t(job->RowsPerPage)) << what;
              EXPECT_GE(frame.left, 0) << what;
              EXPECT_LE(frame.right, int32_t(job->BytesPerRow) * 8) << what;
              got.push_back(frame);
            }
            std::sort(want.begin(), want.end());
            std::sort(got.begin(), got.end());
            EXPECT_EQ(got, want) << what;
          }
}

// Numbered random cases: a sheet and a place on it, and every dot of the page's frame checked
// row by row against the frame the sheet's layout gives that place.
TEST(PageBorders, FrameDotsByNumberedCase) {
  testing::TestJob job({.displayList = false});
  const uint16_t counts[] = {1, 2, 3, 4, 9, 16};
  const uint16_t dpis[] = {300, 600, 1200};
  for (uint32_t n = 0; n < 240; ++n) {
    CaseRng rng{n};
    Sheet s;
    s.paper = uint16_t(rng.Below(15));
    s.dpi = dpis[rng.Below(3)];
    s.pagesPerSheet = counts[rng.Below(6)];
    s.orientation = uint16_t(rng.Below(2));
    s.sheetOrientation = uint16_t(rng.Below(2));
    if (s.paper == 14) {
      // Up to sheets whose origins no longer fit a signed 16-bit value at 1200 dpi.
      s.customWidth = uint16_t(1000 + rng.Below(7000));
      s.customHeight = uint16_t(1000 + rng.Below(31000));
    }
    const uint16_t slot = uint16_t(rng.Below(s.pagesPerSheet));
    PlaceOn(job.state(), s, slot);
    const std::vector<Rect> filled = FilledRects(job.state(), PageBorderCommands(job.state()));
    const std::vector<Rect> frames = ExpectedFrames(job.state(), s);
    if (filled.empty()) {
      // Only two per sheet on custom paper, placed for the placement table's paper, can put a
      // frame wholly off the sheet.
      EXPECT_TRUE(s.paper == 14 && s.pagesPerSheet == 2) << "case " << n;
      continue;
    }
    // The page's frame is the expected frame it covers; on custom paper two per sheet are
    // placed for the placement table's paper, so the frame may run off the sheet, and only
    // what lies on the sheet is drawn.
    const Rect b = Bounds(filled);
    const auto it = std::find_if(frames.begin(), frames.end(), [&](const Rect& f) {
      return std::max(f.top, 0) == b.top && std::max(f.left, 0) == b.left;
    });
    ASSERT_NE(it, frames.end()) << "case " << n;
    ExpectFrameDots(job.state(), filled, *it, "case " + std::to_string(n));
  }
}

// A sheet of 60000 rows (custom paper at 1200 dpi): the lower pages' origins pass what a signed
// 16-bit value holds, and their frames still land in their cells.
TEST(PageBorders, TallSheetFramesPastSignedOrigins) {
  testing::TestJob job({.displayList = false});
  for (const uint16_t n : {4, 9, 16})
    for (const uint16_t turned : {0, 1}) {
      const Sheet s{.paper = 14,
                    .dpi = 1200,
                    .pagesPerSheet = n,
                    .orientation = turned,
                    .sheetOrientation = turned,
                    .customWidth = 3000,
                    .customHeight = 30000};
      PlaceOn(job.state(), s, 0);
      ASSERT_EQ(job->RowsPerPage, 60000);
      std::vector<Rect> want = ExpectedFrames(job.state(), s), got;
      for (uint16_t slot = 0; slot < n; ++slot) {
        PlaceOn(job.state(), s, slot);
        const std::vector<Rect> filled = FilledRects(job.state(), PageBorderCommands(job.state()));
        got.push_back(Bounds(filled));
        if (slot == n - 1) ExpectFrameDots(job.state(), filled, got.back(), "last place");
      }
      std::sort(want.begin(), want.end());
      std::sort(got.begin(), got.end());
      EXPECT_EQ(got, want) << n << " per sheet, orientation " << turned;
    }
}

// A two-per-sheet page on custom paper narrower than the placement's paper: the frame runs
// past the sheet's right edge. Its pieces are cut at the edge, and none is drawn at column 0,
// where a column past the row's end would put it.
TEST(PageBorders, FrameRunningOffTheSheetIsCutAtItsEdge) {
  testing::TestJob job({.displayList = false});
  const Sheet s{.paper = 14, .pagesPerSheet = 2, .customWidth = 2500, .customHeight = 3100};
  PlaceOn(job.state(), s, 0);
  const std::vector<Rect> filled = FilledRects(job.state(), PageBorderCommands(job.state()));
  ASSERT_FALSE(filled.empty());
  const int32_t W = int32_t(job->BytesPerRow) * 8, H = job->RowsPerPage;
  for (const Rect& r : filled) {
    EXPECT_GT(r.left, 0);
    EXPECT_LE(r.right, W);
    EXPECT_LE(r.bottom, H);
    EXPECT_LT(r.top, r.bottom);
    EXPECT_LT(r.left, r.right);
  }
  ExpectFrameDots(job.state(), filled, ExpectedFrames(job.state(), s)[0], "custom 2-up");
}

// Sheets too small for the count per sheet give frames of no size, or narrower than their two
// sides: no command is written, so no rectangle of a wrapped-around size is filled.
TEST(PageBorders, FrameOfNoRoomWritesNothing) {
  testing::TestJob job({.displayList = false});
  const Sheet sheets[] = {
      {.paper = 14, .pagesPerSheet = 16, .customWidth = 100, .customHeight = 5000},  // cw < 0
      {.paper = 14, .pagesPerSheet = 4, .customWidth = 3000, .customHeight = 70},    // ch < 0
      {.paper = 14, .pagesPerSheet = 1, .customWidth = 32, .customHeight = 5000},    // cw = 0
      {.paper = 14, .pagesPerSheet = 9, .customWidth = 3000, .customHeight = 115},   // ch = 6
  };
  for (const Sheet& s : sheets) {
    PlaceOn(job.state(), s, 0);
    EXPECT_EQ(PageBorderCommands(job.state()).count, 0u)
        << s.pagesPerSheet << " per sheet on " << s.customWidth << " x " << s.customHeight;
  }
  // Just room for both sides: the corners and sides, the edges between them of no length.
  PlaceOn(job.state(), {.paper = 14, .pagesPerSheet = 1, .customWidth = 64, .customHeight = 40}, 0);
  const std::vector<Rect> filled = FilledRects(job.state(), PageBorderCommands(job.state()));
  EXPECT_EQ(Bounds(filled), (Rect{16, 24, 16, 48}));
  ExpectFrameDots(job.state(), filled, {16, 24, 16, 48}, "frame of 8 rows");
}

// A page that no grid places, turned: its frame lies on the sheet, 16 dots inside its edges,
// as the upright page's does.
TEST(PageBorders, TurnedSinglePageIsFramedOnTheSheet) {
  testing::TestJob job({.displayList = false});
  for (const uint16_t n : {1, 3, 5}) {
    PlaceOn(job.state(), {.paper = 5, .pagesPerSheet = n, .orientation = 1}, 0);
    const int32_t H = job->RowsPerPage, W = int32_t(job->BytesPerRow) * 8;
    EXPECT_EQ(Bounds(FilledRects(job.state(), PageBorderCommands(job.state()))),
              (Rect{16, H - 16, 16, W - 16}))
        << n;
  }
}

// In the recording modes each command is a side-file record of its own, tag word 0, in the
// duplex file first, else the order file; the booklet file takes none.
TEST(PageBorders, RecordingModesTakeEachCommandAsARecord) {
  testing::TempDir dir;
  testing::TestJob job({.displayList = false});
  PlaceOn(job.state(), {.paper = 1, .pagesPerSheet = 4}, 1);
  const BorderCommands c = PageBorderCommands(job.state());
  ASSERT_EQ(c.count, kBorderCommandsMax);

  struct Case {
    const char* what;
    uint16_t duplex, order, booklet;
    bool duplexOpen, orderOpen;
    int recordedIn;  // 0 duplex file, 1 order file, -1 none
  } cases[] = {
      {"manual duplex", 1, 0, 0, true, false, 0},
      {"side order", 0, 2, 0, false, true, 1},
      {"duplex and order: the duplex file", 2, 1, 0, true, true, 0},
      {"duplex file not opened: the order file", 1, 3, 0, false, true, 1},
      {"booklet", 0, 0, 1, false, false, -1},
      {"booklet with an order: the order file", 0, 1, 1, false, true, 1},
      {"no mode", 0, 0, 0, true, true, -1},
  };
  for (const Case& k : cases) {
    platform::UniqueFile files[2] = {platform::UniqueFile(platform::OpenFile(
                                         dir.Wide("frame.dux"), platform::FileAccess::ReadWrite,
                                         platform::FileDisposition::CreateAlways)),
                                     platform::UniqueFile(platform::OpenFile(
                                         dir.Wide("frame.odr"), platform::FileAccess::ReadWrite,
                                         platform::FileDisposition::CreateAlways))};
    job->ManualDuplexMode = k.duplex;
    job->PageOrderMode = k.order;
    job->BookletMode = k.booklet;
    job->DuplexFile = k.duplexOpen ? files[0].Get() : 0;
    job->OrderFile = k.orderOpen ? files[1].Get() : 0;
    // A page is being recorded: its block is open.
    job->DuplexChain.PageCount = job->OrderChain.PageCount = 1;
    for (std::size_t i = 0; i < c.count; ++i)
      EXPECT_EQ(ModesTakeBorderCommand(job.state(), c.Command(i)), k.recordedIn >= 0) << k.what;
    job->DuplexFile = job->OrderFile = 0;
    files[0].Reset();
    files[1].Reset();

    std::vector<uint8_t> want;
    for (std::size_t i = 0; i < c.count; ++i) {
      const std::span<const uint8_t> cmd = c.Command(i);
      uint8_t head[8];
      StoreLe32(head, uint32_t(cmd.size()));
      StoreLe32(head + 4, 0);
      want.insert(want.end(), head, head + 8);
      want.insert(want.end(), cmd.begin(), cmd.end());
    }
    EXPECT_EQ(want.size(), 25u * 8 + 94);
    const std::vector<uint8_t> dux = testing::ReadBytes(dir.File("frame.dux"));
    const std::vector<uint8_t> odr = testing::ReadBytes(dir.File("frame.odr"));
    EXPECT_EQ(dux, k.recordedIn == 0 ? want : std::vector<uint8_t>{}) << k.what;
    EXPECT_EQ(odr, k.recordedIn == 1 ? want : std::vector<uint8_t>{}) << k.what;
  }
}

}  // namespace
}  // namespace tarn5
