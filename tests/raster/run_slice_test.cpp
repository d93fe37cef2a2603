// The run-slice walk of a one-dot-wide line: the Part's worked lines, and in numbered random
// cases against a walk that follows the runs one dot at a time.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "raster/run_slice.h"
#include "tests/support/case_rng.h"

namespace tarn5 {
namespace {

using testing::CaseRng;
using Dot = std::pair<int32_t, int32_t>;  // column, row

// The walk as the runs give it: the first run, the middle runs with the error term tested
// once per run, the last run; one run step inside a run, one separator step between runs.
std::vector<Dot> WalkRuns(const RunSlice& s) {
  std::vector<Dot> dots;
  int32_t x = s.x0, y = s.y0;
  const int32_t sx = s.runStepX + s.sepDeltaX, sy = s.runStepY + s.sepDeltaY;
  auto run = [&](int32_t n, bool first) {
    if (n == 0) return;
    if (!first) x += sx, y += sy;
    for (int32_t i = 0; i < n; ++i) {
      if (i) x += s.runStepX, y += s.runStepY;
      dots.push_back({x, y});
    }
  };
  run(s.firstRun, true);
  int32_t e = s.errorStart;
  for (int32_t j = 0; j < s.middleRuns; ++j) {
    int32_t n = s.wholeStep;
    if (e >= 0) {
      ++n;
      e += s.adjustDown;
    } else {
      e += s.adjustUp;
    }
    run(n, false);
  }
  if (s.rarer > 0) run(s.lastRun, false);
  return dots;
}

std::vector<Dot> Line(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  return WalkRuns(SetupRunSlice(x0, y0, x1, y1));
}

TEST(RunSlice, WorkedLines) {
  // (10, 20) to (40, 30): 2 dots in row 20, then 3 per row, 2 in row 30.
  const auto dots = Line(10, 20, 40, 30);
  ASSERT_EQ(dots.size(), 31u);
  std::vector<int> perRow(11);
  for (auto [x, y] : dots) ++perRow[std::size_t(y - 20)];
  EXPECT_EQ(perRow, (std::vector<int>{2, 3, 3, 3, 3, 3, 3, 3, 3, 3, 2}));
  EXPECT_EQ(dots.front(), Dot(10, 20));
  EXPECT_EQ(dots[1], Dot(11, 20));
  EXPECT_EQ(dots[29], Dot(39, 30));
  EXPECT_EQ(dots.back(), Dot(40, 30));

  // 45 degrees: one diagonal run of M + 1 dots.
  const RunSlice diagonal = SetupRunSlice(5, 5, 25, 25);
  EXPECT_EQ(diagonal.firstRun, 21);
  EXPECT_EQ(diagonal.rarer, 0);
  EXPECT_EQ(diagonal.runStepX, 1);
  EXPECT_EQ(diagonal.runStepY, 1);

  // dx = 60, dy = 30: the rising line runs axially, the falling one diagonally.
  const RunSlice rising = SetupRunSlice(0, 0, 60, 30);
  const RunSlice falling = SetupRunSlice(0, 30, 60, 0);
  EXPECT_EQ(std::make_pair(rising.runStepX, rising.runStepY), std::make_pair(1, 0));
  EXPECT_EQ(std::make_pair(falling.runStepX, falling.runStepY), std::make_pair(1, -1));
  EXPECT_EQ(std::make_pair(falling.sepDeltaX, falling.sepDeltaY), std::make_pair(0, 1));

  // The end points are ordered first.
  const RunSlice back = SetupRunSlice(40, 30, 10, 20);
  EXPECT_EQ(back.x0, 10);
  EXPECT_EQ(back.y0, 20);
}

// Every walk: M + 1 dots from end to end, each one axial or diagonal step from the last,
// each nearest to the exact line; the reversed line visits the same dots; the cursor found
// without walking stands where the walk stands; the dots on a page are the walk's stretch
// that lies there.
TEST(RunSlice, RandomLinesAgainstTheWalk) {
  for (uint32_t n = 0; n < 3000; ++n) {
    CaseRng rng(n);
    const int32_t span = rng.Chance(4) ? 3000 : 90;
    const int32_t x0 = int32_t(rng.Below(uint32_t(span))) - span / 3;
    const int32_t y0 = int32_t(rng.Below(uint32_t(span))) - span / 3;
    int32_t x1 = int32_t(rng.Below(uint32_t(span))) - span / 3;
    int32_t y1 = int32_t(rng.Below(uint32_t(span))) - span / 3;
    if (rng.Chance(8)) y1 = y0 + (x1 - x0) * (rng.Chance(2) ? 1 : -1);      // 45 degrees
    if (rng.Chance(8)) y1 = y0 + (x1 - x0) / 2 * (rng.Chance(2) ? 1 : -1);  // ties
    SCOPED_TRACE(::testing::Message() << "case " << n << ": (" << x0 << ", " << y0 << ") to (" << x1
                                      << ", " << y1 << ")");
    const RunSlice s = SetupRunSlice(x0, y0, x1, y1);
    const auto dots = WalkRuns(s);
    const int32_t m = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
    ASSERT_EQ(dots.size(), std::size_t(m) + 1);
    EXPECT_EQ(dots.front(), Dot(s.x0, s.y0));
    ASSERT_EQ(dots.back(), Dot(s.x1, s.y1));
    const bool steep = std::abs(y1 - y0) > std::abs(x1 - x0);
    for (std::size_t i = 0; i < dots.size(); ++i) {
      auto [x, y] = dots[i];
      if (i) {
        ASSERT_LE(std::abs(x - dots[i - 1].first), 1);
        ASSERT_LE(std::abs(y - dots[i - 1].second), 1);
        ASSERT_EQ(steep ? std::abs(y - dots[i - 1].second) : x - dots[i - 1].first, 1);
      }
      // Nearest to the exact line along the minor axis.
      if (m > 0) {
        const double t = double(i) / m;
        const double exact = steep ? s.x0 + t * (s.x1 - s.x0) : s.y0 + t * (s.y1 - s.y0);
        ASSERT_LE(std::fabs((steep ? x : y) - exact), 0.5 + 1e-9) << "dot " << i;
      }
    }
    const auto reversed = Line(x1, y1, x0, y0);
    ASSERT_EQ(std::set<Dot>(dots.begin(), dots.end()),
              std::set<Dot>(reversed.begin(), reversed.end()));

    for (int k = 0; k < 6; ++k) {
      const int32_t i = int32_t(rng.Below(uint32_t(m) + 1));
      const SliceCursor c = CursorAt(s, i);
      ASSERT_EQ(Dot(c.x, c.y), dots[std::size_t(i)]) << "cursor at dot " << i;
      // Walking on from the cursor gives the rest of the walk.
      RunSlice rest = s;
      int32_t x = c.x, y = c.y, left = c.runLeft, run = c.run, e = c.error;
      for (std::size_t j = std::size_t(i); j < dots.size(); ++j) {
        ASSERT_EQ(Dot(x, y), dots[j]) << "from dot " << i << ", dot " << j;
        if (--left > 0) {
          x += rest.runStepX, y += rest.runStepY;
          continue;
        }
        x += rest.runStepX + rest.sepDeltaX, y += rest.runStepY + rest.sepDeltaY;
        if (++run < rest.rarer) {
          left = rest.wholeStep + (e >= 0);
          e += e >= 0 ? rest.adjustDown : rest.adjustUp;
        } else {
          left = rest.lastRun;
        }
      }
    }

    const int32_t width = 1 + int32_t(rng.Below(uint32_t(span))),
                  height = 1 + int32_t(rng.Below(uint32_t(span)));
    int32_t first = -1, last = -2;
    for (std::size_t i = 0; i < dots.size(); ++i) {
      auto [x, y] = dots[i];
      if (x < 0 || y < 0 || x >= width || y >= height) continue;
      if (first < 0) first = int32_t(i);
      ASSERT_TRUE(last < 0 || last == int32_t(i) - 1) << "the page's dots are one stretch";
      last = int32_t(i);
    }
    const VisibleDots v = DotsOnPage(s, width, height);
    if (first < 0) {
      EXPECT_LT(v.last, v.first) << "page " << width << " x " << height;
    } else {
      EXPECT_EQ(v.first, first) << "page " << width << " x " << height;
      EXPECT_EQ(v.last, last) << "page " << width << " x " << height;
    }
  }
}

}  // namespace
}  // namespace tarn5
