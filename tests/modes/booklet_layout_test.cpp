// The booklet's layout: the side table, the scale and the first pass's row shift.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "modes/booklet.h"
#include "tests/support/case_rng.h"

namespace tarn5 {
namespace {

std::vector<BookletSide> SideTable(uint32_t pages) {
  std::vector<BookletSide> table;
  for (uint32_t e = 0; e < 2 * BookletSheets(pages); ++e)
    table.push_back(BookletSideEntry(pages, e));
  return table;
}

TEST(BookletLayout, SideTablesOfOneFiveAndEightPages) {
  struct Row {
    uint32_t pages;
    std::vector<BookletSide> sides;  // fronts of sheets 1 .. S, then the backs from sheet S
  } rows[] = {
      {0, {}},
      // The front carries page 1 in the second position; the back is empty.
      {1, {{0, 1}, {0, 0}}},
      {5, {{0, 1}, {0, 3}, {4, 5}, {2, 0}}},
      {8, {{8, 1}, {6, 3}, {4, 5}, {2, 7}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.pages);
    EXPECT_EQ(SideTable(row.pages), row.sides);
  }
}

// Every sheet, folded, reads in order: its front carries the pages 4S - 2i and 2i + 1, its back
// 2i + 2 and 4S - 2i - 1 (sheet i from 0), each page of the job once, the padding blank.
TEST(BookletLayout, EverySheetFoldsIntoPlace) {
  for (uint32_t pages = 1; pages <= 64; ++pages) {
    SCOPED_TRACE(pages);
    const uint32_t sheets = BookletSheets(pages);
    ASSERT_EQ(sheets, (pages + 3) / 4);
    const uint32_t padded = 4 * sheets;
    auto real = [&](uint32_t page) { return page <= pages ? page : 0; };
    std::multiset<uint32_t> seen;
    for (uint32_t i = 0; i < sheets; ++i) {
      const BookletSide front = BookletSideEntry(pages, i);
      const BookletSide back = BookletSideEntry(pages, 2 * sheets - 1 - i);
      EXPECT_EQ(front, (BookletSide{real(padded - 2 * i), real(2 * i + 1)}));
      EXPECT_EQ(back, (BookletSide{real(2 * i + 2), real(padded - 2 * i - 1)}));
      for (uint32_t p : {front.first, front.second, back.first, back.second})
        if (p) seen.insert(p);
    }
    std::multiset<uint32_t> all;
    for (uint32_t p = 1; p <= pages; ++p) all.insert(p);
    EXPECT_EQ(seen, all);
  }
}

// The table holds for page counts whose padding would not fit 32 bits.
TEST(BookletLayout, SideTableOfTheLargestCounts) {
  const uint32_t pages = 0xFFFFFFFFu;
  const uint32_t sheets = BookletSheets(pages);
  EXPECT_EQ(sheets, 0x40000000u);
  EXPECT_EQ(BookletSideEntry(pages, 0), (BookletSide{0, 1}));
  EXPECT_EQ(BookletSideEntry(pages, 1), (BookletSide{0xFFFFFFFEu, 3}));
  EXPECT_EQ(BookletSideEntry(pages, 2 * sheets - 1), (BookletSide{2, 0xFFFFFFFFu}));
  EXPECT_EQ(BookletSideEntry(pages, sheets), (BookletSide{0x80000000u, 0x80000001u}));
}

TEST(BookletLayout, ScaleEitherWayRound) {
  struct Row {
    uint32_t a, b;
    int32_t scale;
  } rows[] = {
      {596 * 8, 6814, 67},  // A4 at 600 dpi
      {616 * 8, 6400, 62},  // Letter: the half sheet's 3200 rows limit it to 64 %
      {4900, 4900, 48},     // a square: half of it is 50 %
      {100, 1000, 8},       // long and thin: the width limits
      {0, 6814, 0},         // no width: no fit
      {0, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << row.a << " x " << row.b);
    EXPECT_EQ(BookletScale(row.a, row.b), row.scale);
    EXPECT_EQ(BookletScale(row.b, row.a), row.scale);
  }
}

// Reference: the largest whole percentage p at which the page turned by a quarter (hi across,
// lo down) fits half the sheet (lo across, hi / 2 down), less 2; random sizes by case number.
TEST(BookletLayout, ScaleIsTheLargestFitLessTwo) {
  for (uint32_t n = 0; n < 2000; ++n) {
    testing::CaseRng rng(n);
    const uint32_t a = 1 + rng.Below(20000), b = 1 + rng.Below(20000);
    const uint64_t lo = a < b ? a : b, hi = a < b ? b : a;
    int64_t p = 0;
    while (hi * (p + 1) <= 100 * lo && lo * (p + 1) <= 100 * (hi / 2)) ++p;
    ASSERT_EQ(BookletScale(a, b), p - 2) << "case " << n << ": " << a << " x " << b;
  }
}

TEST(BookletLayout, RowShiftTakesTheWholeProduct) {
  // A4 at 600 dpi: 6814 / 2 - 4768 * 67 / 100 - 16 = 3407 - 3194 - 16. A 16-bit product
  // (319456 mod 65536 = 57312) would give 2818 and put the page off the sheet's half.
  EXPECT_EQ(BookletRowShift(596, 6814), 197);
  // Letter at 600 dpi: 3200 - 4928 * 62 / 100 - 16.
  EXPECT_EQ(BookletRowShift(616, 6400), 3200 - 3055 - 16);
  // A sheet of no size moves nothing but the margin, and divides by nothing.
  EXPECT_EQ(BookletRowShift(0, 6814), 3407 - 16);
  EXPECT_EQ(BookletRowShift(0, 0), -16);
}

}  // namespace
}  // namespace tarn5
