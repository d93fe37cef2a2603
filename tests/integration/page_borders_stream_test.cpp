// Several-up jobs with page borders, whole printer streams byte for byte: each job's stream is
// the stream of the same job without borders whose pages draw their frames themselves, as four
// bars each at the places the sheet's cells give. Every dot of each printed sheet's black
// plane is then checked against the frames and the pages' marks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "streamreader/page_raster.h"
#include "tests/support/played_job.h"

namespace tarn5 {
namespace {

struct Rect {
  int32_t top, bottom, left, right;  // rows [top, bottom), columns [left, right) of the sheet
};

// One logical page: where PlacePage puts its origin, and the frame of its cell on the sheet.
struct PageAt {
  int32_t row, column;
  Rect frame;
  uint16_t orientation;
};

struct BorderJob {
  const char* name;
  std::string settings;  // without PageBorders
  uint32_t rows, width;  // of the sheet
  std::vector<std::vector<PageAt>> sheets;
};

// The page's mark, a black bar of its own length, at the same place of every page.
Rect MarkOf(const PageAt& p, int index) {
  return {p.row + 300, p.row + 340, p.column + 300, p.column + 360 + 20 * index};
}

std::string Bar(const PageAt& p, const Rect& r) {
  return "row " + std::to_string(uint16_t(r.top - p.row)) + "\ncol " +
         std::to_string(uint16_t(r.left - p.column)) + "\nrect " +
         std::to_string(r.bottom - r.top) + " " + std::to_string(r.right - r.left) + "\n";
}

// The job's description; `drawFrames`: the pages draw their frames themselves.
std::string Description(const BorderJob& job, bool borders, bool drawFrames) {
  std::string out = job.settings + (borders ? "PageBorders = 1\n" : "") + "start-doc \"frames\"\n";
  int index = 0;
  for (const auto& sheet : job.sheets)
    for (const PageAt& p : sheet) {
      out += "Orientation = " + std::to_string(p.orientation) + "\nupdate-settings\n";
      out += "start-page\nwrite dl\nrop-colour 0xF0 0x81000000\n" + Bar(p, MarkOf(p, index));
      if (drawFrames) {
        const Rect& f = p.frame;
        out += "rop-colour 0xF0 0x81000000\n";
        out += Bar(p, {f.top, f.top + 4, f.left, f.right});
        out += Bar(p, {f.bottom - 4, f.bottom, f.left, f.right});
        out += Bar(p, {f.top + 4, f.bottom - 4, f.left, f.left + 4});
        out += Bar(p, {f.top + 4, f.bottom - 4, f.right - 4, f.right});
      }
      out += "end\nend-page " + std::to_string(++index) + "\n";
    }
  return out + "end-doc\n";
}

std::vector<uint8_t> Play(const std::string& text) {
  const testing::PlayedJob played = testing::PlayDescription(text, "frames.job");
  EXPECT_TRUE(played.result.ok) << played.result.failure;
  return played.stream;
}

bool Inside(const Rect& r, int32_t y, int32_t x) {
  return y >= r.top && y < r.bottom && x >= r.left && x < r.right;
}
bool OnFrame(const Rect& f, int32_t y, int32_t x) {
  return Inside(f, y, x) && !Inside({f.top + 4, f.bottom - 4, f.left + 4, f.right - 4}, y, x);
}

// Cells of the 2 x 2 grid, 16 dots inside: rows of 1842 and columns of 1280 at 600 dpi on
// paper 12 (2552 x 3684 dots, 2560 to the row); margins 40 rows and 29 columns upright.
Rect Cell600(int i, int j) {
  return {1842 * i + 16, 1842 * i + 1826, 1280 * j + 16, 1280 * j + 1264};
}

std::vector<BorderJob> Jobs() {
  std::vector<BorderJob> jobs;
  const std::string paper = "PaperIndex = 12\n";
  // Three pages on a sheet of four: the part-full sheet is sent at the end of the job.
  const std::vector<std::vector<PageAt>> fourUp = {
      {{40, 29, Cell600(0, 0), 0}, {40, 1309, Cell600(0, 1), 0}, {1882, 29, Cell600(1, 0), 0}}};
  jobs.push_back({"4-up colour", paper + "PagesPerSheet = 4\n", 3684, 2560, fourUp});
  jobs.push_back(
      {"4-up mono", "MonoMode = 1\n" + paper + "PagesPerSheet = 4\n", 3684, 2560, fourUp});
  // Two turned pages: FitHalfSheet(3684, 2552) gives 128 rows, 134 columns and 62 %, so each
  // frame is 1582 rows by 2284 dots and ends 128 rows above its half's end.
  jobs.push_back(
      {"2-up landscape mono",
       "MonoMode = 1\n" + paper + "PagesPerSheet = 2\n",
       3684,
       2560,
       {{{-128, 134, {1974, 3556, 134, 2418}, 1}, {-1970, 134, {132, 1714, 134, 2418}, 1}}}});
  // A landscape sheet at 300 dpi (1842 rows, 1280 dots) with an upright page turned against
  // it: landscape margins -16 rows and 12 columns, upright 20 and 14; cells of 921 rows and
  // 640 dots, the landscape pages' rows counted up from the sheet's end.
  jobs.push_back({"4-up mixed orientation colour 300 dpi",
                  paper + "Resolution = 300\nPagesPerSheet = 4\n",
                  1842,
                  1280,
                  {{{-16, 12, {937, 1826, 16, 624}, 1},
                    {20, 14, {16, 905, 16, 624}, 0},
                    {-16, 652, {937, 1826, 656, 1264}, 1}}}});
  return jobs;
}

TEST(PageBordersStream, FramesAreTheCellsOfTheSheet) {
  for (const BorderJob& job : Jobs()) {
    const std::vector<uint8_t> framed = Play(Description(job, true, false));
    const std::vector<uint8_t> drawn = Play(Description(job, false, true));
    EXPECT_EQ(framed, drawn) << job.name;
    // Without borders the stream differs: the frames are really there.
    EXPECT_NE(framed, Play(Description(job, false, false))) << job.name;

    const std::vector<tools::PageRaster> pages = tools::DecodePages(framed);
    ASSERT_EQ(pages.size(), job.sheets.size()) << job.name;
    int index = 0;
    for (std::size_t s = 0; s < pages.size(); ++s) {
      const tools::PageRaster& page = pages[s];
      std::vector<Rect> marks;
      for (const PageAt& p : job.sheets[s]) marks.push_back(MarkOf(p, index++));
      int wrong = 0;
      for (int32_t y = 0; y < int32_t(job.rows) && wrong < 5; ++y)
        for (int32_t x = 0; x < int32_t(job.width) && wrong < 5; ++x) {
          bool ink = false;
          for (const PageAt& p : job.sheets[s]) ink = ink || OnFrame(p.frame, y, x);
          for (const Rect& m : marks) ink = ink || Inside(m, y, x);
          if (page.Dot('K', uint32_t(y), uint32_t(x)) != ink) {
            ++wrong;
            ADD_FAILURE() << job.name << ": sheet " << s << " dot " << y << ", " << x
                          << (ink ? " should be black" : " should be white");
          }
        }
      for (const char other : {'C', 'M', 'Y'}) {
        const tools::PlaneBitmap* plane = page.Find(other);
        if (!plane) continue;
        for (const uint8_t b : plane->bits) ASSERT_EQ(b, 0) << job.name << " plane " << other;
      }
    }
  }
}

}  // namespace
}  // namespace tarn5
