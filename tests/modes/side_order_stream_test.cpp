// Reverse, odd-only and even-only side order, whole printer streams byte for byte: each
// recorded job prints exactly the stream of a plain job that delivers the chosen sides' pages
// in the printed order (a page with no block standing for an empty place on a side).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "streamreader/page_raster.h"
#include "tests/modes/modes_fixture.h"
#include "tests/support/case_rng.h"

namespace tarn5 {
namespace {

using testing::JobText;
using testing::PlayDescription;

class SideOrderStream : public testing::SideFileTest {};

struct OrderCase {
  const char* name;
  std::string settings;  // besides PageOrderMode
  uint16_t mode;
  int pages;
  std::vector<int> printed;  // the plain job's pages, in the printed order; 0 an empty place
};

std::vector<OrderCase> OrderCases() {
  const std::string mono = "MonoMode = 1\nResolution = 300\n";
  const std::string two = mono + "PagesPerSheet = 2\n";
  return {
      {"reverse", mono, 1, 5, {5, 4, 3, 2, 1}},
      {"odd", mono, 2, 5, {1, 3, 5}},
      {"even", mono, 3, 5, {2, 4}},
      {"reverse colour 600 dpi", "", 1, 3, {3, 2, 1}},
      // Side 3 carries page 5 alone, in the first place of the sheet.
      {"reverse 2-up", two, 1, 5, {5, 0, 3, 4, 1, 2}},
      {"odd 2-up", two, 2, 5, {1, 2, 5, 0}},
      {"even 2-up", two, 3, 5, {3, 4}},
      {"reverse 4-up", mono + "PagesPerSheet = 4\n", 1, 6, {5, 6, 0, 0, 1, 2, 3, 4}},
      {"pages per sheet 0 counts as 1", mono + "PagesPerSheet = 0\n", 1, 3, {3, 2, 1}},
  };
}

TEST_F(SideOrderStream, PrintsTheChosenSidesInTheirOrder) {
  for (const OrderCase& c : OrderCases()) {
    std::vector<int> pages;
    for (int p = 1; p <= c.pages; ++p) pages.push_back(p);
    const std::string mode = "PageOrderMode = " + std::to_string(c.mode) + "\n";
    const testing::PlayedJob recorded = PlayDescription(JobText(c.settings + mode, pages));
    const testing::PlayedJob plain = PlayDescription(JobText(c.settings, c.printed));
    EXPECT_TRUE(recorded.result.ok) << c.name << ": " << recorded.result.failure;
    ASSERT_FALSE(plain.stream.empty()) << c.name;
    EXPECT_EQ(recorded.stream, plain.stream) << c.name;
  }
}

// The marks themselves: each printed sheet of a reversed job carries the page it should, and
// no other.
TEST_F(SideOrderStream, EachSheetCarriesItsOwnPage) {
  const testing::PlayedJob played =
      PlayDescription(JobText("MonoMode = 1\nResolution = 300\nPageOrderMode = 1\n", {1, 2, 3}));
  const std::vector<tools::PageRaster> sheets = tools::DecodePages(played.stream);
  ASSERT_EQ(sheets.size(), 3u);
  for (int s = 0; s < 3; ++s) {
    for (int page = 1; page <= 3; ++page) {
      const bool here = page == 3 - s;
      // The mark of page p covers rows 100 + 40p .. +12, columns 60 .. 60 + 30 + 16p.
      EXPECT_EQ(sheets[s].Dot('K', uint32_t(100 + 40 * page + 5), 62), here)
          << "sheet " << s << " page " << page;
    }
  }
}

// Sides that are not printed leave the spooler document empty: no job header, no trailer.
TEST_F(SideOrderStream, NoSidePrintedSendsNothing) {
  const struct {
    const char* name;
    uint16_t mode;
    int pages;
  } cases[] = {{"even sides of one page", 3, 1}, {"mode 4", 4, 5}, {"no page", 1, 0}};
  for (const auto& c : cases) {
    std::vector<int> pages;
    for (int p = 1; p <= c.pages; ++p) pages.push_back(p);
    const testing::PlayedJob played =
        PlayDescription(JobText("PageOrderMode = " + std::to_string(c.mode) + "\n", pages));
    EXPECT_TRUE(played.stream.empty()) << c.name;
  }
}

// Page numbers need not start at 1 or run without gaps: each page is placed where it was
// recorded.
TEST_F(SideOrderStream, PageNumbersOfARangePlaceEveryPageWhereItWasRecorded) {
  const std::string two = "MonoMode = 1\nResolution = 300\nPagesPerSheet = 2\n";
  const testing::PlayedJob range =
      PlayDescription(JobText(two + "PageOrderMode = 1\n", {1, 2, 3}, {7, 9, 12}));
  const testing::PlayedJob plain = PlayDescription(JobText(two, {3, 0, 1, 2}));
  EXPECT_EQ(range.stream, plain.stream);
}

// A block that comes before the first page is kept with the first page, where a plain job
// draws it too.
TEST_F(SideOrderStream, ABlockBeforeTheFirstPageGoesWithTheFirstPage) {
  testing::DirectJob job(testing::MonoSettings(1));
  ASSERT_TRUE(job.Start());
  EXPECT_EQ(job.Mark(4), 1u);
  EXPECT_EQ(job.Page(1, 1), 1u);
  EXPECT_EQ(job.Page(2, 2), 1u);
  EXPECT_EQ(job.EndDoc(), 1u);
  const std::string plain = testing::MonoText(0) + "start-doc \"early\"\nstart-page\n" +
                            testing::PageMark(2) + "end-page\nstart-page\n" + testing::PageMark(4) +
                            testing::PageMark(1) + "end-page\nend-doc\n";
  EXPECT_EQ(job.spooler.Stream(), PlayDescription(plain).stream);
}

// Each recorded sheet takes the orientation of its own first page, as a printed one does.
TEST_F(SideOrderStream, EachSheetTurnsWithItsFirstPage) {
  const int orientation[5] = {0, 0, 1, 1, 0};  // of pages 1 .. 4
  auto text = [&](const std::string& settings, const std::vector<int>& pages) {
    std::string out = settings + "start-doc \"turns\"\n";
    for (int p : pages) {
      out += "Orientation = " + std::to_string(p ? orientation[p] : 0) + "\nstart-page\n";
      if (p) out += testing::PageMark(p);
      out += "end-page\n";
    }
    return out + "end-doc\n";
  };
  const std::string two = "MonoMode = 1\nResolution = 300\nPagesPerSheet = 2\n";
  const testing::PlayedJob recorded =
      PlayDescription(text(two + "PageOrderMode = 1\n", {1, 2, 3, 4}));
  const testing::PlayedJob plain = PlayDescription(text(two, {3, 4, 1, 2}));
  EXPECT_EQ(recorded.stream, plain.stream);
}

// Numbered random cases: a job of a random length, pages per sheet and side order, each page
// a mark of its own, sometimes none; the recorded job prints the plain job of the sides it
// chose. A failing case names its number.
TEST_F(SideOrderStream, RandomJobsPrintTheSidesTheirOrderChooses) {
  for (uint32_t number = 1; number <= 40; ++number) {
    testing::CaseRng rng{number};
    const uint32_t pages = rng.Below(10);
    constexpr uint32_t kPerSheet[] = {1, 2, 4, 0};
    const uint32_t perSheet = kPerSheet[rng.Below(4)];
    const uint32_t mode = 1 + rng.Below(3);
    std::vector<int> recorded;
    for (uint32_t p = 0; p < pages; ++p) recorded.push_back(rng.Below(5) ? 1 + rng.Below(30) : 0);
    // The sides in the order the mode prints them, each filled to a whole sheet with pages
    // that draw nothing.
    const uint32_t n = perSheet ? perSheet : 1;
    const uint32_t sides = (pages + n - 1) / n;
    std::vector<uint32_t> order;
    for (uint32_t s = 1; s <= sides; ++s) order.push_back(s);
    if (mode == 1) std::reverse(order.begin(), order.end());
    std::vector<int> printed;
    for (uint32_t s : order) {
      if ((mode == 2 && s % 2 == 0) || (mode == 3 && s % 2 == 1)) continue;
      for (uint32_t j = 0; j < n; ++j) {
        const uint32_t k = (s - 1) * n + j;
        printed.push_back(k < pages ? recorded[k] : 0);
      }
    }
    const std::string settings = testing::MonoText(0, perSheet);
    const testing::PlayedJob job =
        PlayDescription(JobText(testing::MonoText(mode, perSheet), recorded));
    const std::vector<uint8_t> plain = printed.empty()
                                           ? std::vector<uint8_t>{}
                                           : PlayDescription(JobText(settings, printed)).stream;
    EXPECT_EQ(job.stream, plain) << "case " << number << ": " << pages << " pages, " << perSheet
                                 << " per sheet, mode " << mode;
  }
}

}  // namespace
}  // namespace tarn5
