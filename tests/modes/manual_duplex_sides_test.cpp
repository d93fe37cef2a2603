// The sides of a manual-duplex job: how many, which pages each carries, and the two passes'
// orders.
#include <gtest/gtest.h>

#include <vector>

#include "modes/manual_duplex.h"

namespace tarn5 {
namespace {

std::vector<uint32_t> FirstPass(uint32_t sides) {
  std::vector<uint32_t> order;
  for (uint32_t i = 0; i < FirstPassSides(sides); ++i) order.push_back(FirstPassSide(i));
  return order;
}
std::vector<uint32_t> SecondPass(uint32_t sides, bool forward) {
  std::vector<uint32_t> order;
  for (uint32_t i = 0; i < SecondPassSides(sides); ++i)
    order.push_back(SecondPassSide(sides, forward, i));
  return order;
}

constexpr uint32_t kBlank = 0;

TEST(ManualDuplexSides, PassesOfTheWorkedCases) {
  struct Row {
    uint32_t pages;
    uint16_t perSheet;
    uint32_t sides;
    std::vector<uint32_t> first, forward, backward;
  } rows[] = {
      {5, 1, 5, {1, 3, 5}, {2, 4, kBlank}, {kBlank, 4, 2}},
      {4, 2, 2, {1}, {2}, {2}},
      {3, 2, 2, {1}, {2}, {2}},
      {1, 1, 1, {1}, {kBlank}, {kBlank}},
      {6, 1, 6, {1, 3, 5}, {2, 4, 6}, {6, 4, 2}},
      {0, 1, 0, {}, {}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << row.pages << " pages, " << row.perSheet << " per sheet");
    const uint32_t sides = SideCount(row.pages, PagesPerSide(row.perSheet));
    EXPECT_EQ(sides, row.sides);
    EXPECT_EQ(FirstPass(sides), row.first);
    EXPECT_EQ(SecondPass(sides, true), row.forward);
    EXPECT_EQ(SecondPass(sides, false), row.backward);
  }
}

TEST(ManualDuplexSides, PagesOnEachSide) {
  struct Row {
    uint32_t side, perSide, pages;
    PageRange on;
  } rows[] = {
      {1, 2, 4, {0, 2}},     {2, 2, 4, {2, 4}},
      {2, 2, 3, {2, 3}},  // three pages two-up: side 2 carries page 3 alone
      {1, 1, 1, {0, 1}},     {3, 1, 5, {2, 3}},
      {2, 4, 3, {3, 3}},  // past the last page: nothing
      {3, 16, 40, {32, 40}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << "side " << row.side << " of " << row.pages);
    EXPECT_EQ(SidePages(row.side, row.perSide, row.pages), row.on);
  }
}

// A sheet of no pages (or a negative count from the front end) carries one page to a side.
TEST(ManualDuplexSides, PagesPerSheetBelowOne) {
  EXPECT_EQ(PagesPerSide(0), 1u);
  EXPECT_EQ(PagesPerSide(0xFFFF), 1u);  // -1
  EXPECT_EQ(PagesPerSide(0x8000), 1u);  // the most negative
  EXPECT_EQ(PagesPerSide(1), 1u);
  EXPECT_EQ(PagesPerSide(3), 3u);
  EXPECT_EQ(PagesPerSide(16), 16u);
  EXPECT_EQ(PagesPerSide(0x7FFF), 0x7FFFu);
  EXPECT_EQ(SideCount(5, PagesPerSide(0)), 5u);
  EXPECT_EQ(SideCount(0xFFFFFFFFu, 1), 0xFFFFFFFFu);
  EXPECT_EQ(SideCount(0xFFFFFFFFu, 2), 0x80000000u);
}

// Over many side counts: the first pass has every odd side once in rising order, the second
// every even side once and a blank side exactly when the count is odd, so the passes pair
// sheet for sheet; backward is forward reversed.
TEST(ManualDuplexSides, PassesPairSheetForSheet) {
  for (uint32_t sides = 0; sides <= 41; ++sides) {
    SCOPED_TRACE(sides);
    std::vector<uint32_t> odd, even;
    for (uint32_t s = 1; s <= sides; ++s) (s % 2 ? odd : even).push_back(s);
    if (sides % 2) even.push_back(kBlank);
    EXPECT_EQ(FirstPass(sides), odd);
    EXPECT_EQ(SecondPass(sides, true), even);
    std::vector<uint32_t> reversed(even.rbegin(), even.rend());
    EXPECT_EQ(SecondPass(sides, false), reversed);
  }
}

}  // namespace
}  // namespace tarn5
