// One walk drawing a line into several planes at once leaves every plane as the walk of that
// plane alone does: numbered random lines in every orientation, pens, dashes and operations.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "raster/dash_patterns.h"
#include "raster/line_drawers.h"
#include "raster/run_slice.h"
#include "tests/support/case_rng.h"

namespace tarn5 {
namespace {

using testing::CaseRng;

// End points are drawn from 0 to 255, so they stay on the plane. At one bit a dot a row takes 32
// bytes and a plane 8192.
constexpr int32_t kSide = 256;  // dots across and rows down
constexpr uint16_t kStride = kSide / 8;

TEST(LinePlanes, OneWalkDrawsEachPlaneAsItsOwnWalk) {
  const LineDotOp ops[] = {LineDotOp::NotHandled, LineDotOp::Set, LineDotOp::Clear,
                           LineDotOp::Invert};
  // The number seeds the generator, so the case named in a failure can be run again alone.
  for (uint32_t number = 0; number < 300; ++number) {
    CaseRng rng(number);
    const int count = 2 + int(rng.Below(3));
    // The line inside the planes, so that every dot of its walk is drawn.
    const int32_t x0 = int32_t(rng.Below(kSide)), y0 = int32_t(rng.Below(kSide));
    const int32_t x1 = int32_t(rng.Below(kSide)), y1 = int32_t(rng.Below(kSide));
    const RunSlice s = SetupRunSlice(x0, y0, x1, y1);
    // The cursor stands on the line's first dot: run 0, the whole first run still to draw, and the
    // error term at its start.
    const SliceCursor from{s.x0, s.y0, 0, s.firstRun, s.errorStart};
    const int32_t dots = s.dotCount + 1;
    // A pen is 16 rows of 2 bytes or 12 rows of 3, so 32 or 36 bytes for each plane.
    const uint8_t period = uint8_t(rng.Chance(2) ? 16 : 12), bytes = uint8_t(period == 16 ? 2 : 3);
    const LineDotOp op = ops[rng.Below(4)];
    const DashPattern& pattern = DashPatterns[rng.Below(7)];
    const uint32_t skip = rng.Below(200);

    std::vector<std::vector<uint8_t>> together(std::size_t(count), std::vector<uint8_t>{});
    std::vector<std::vector<uint8_t>> alone(std::size_t(count), std::vector<uint8_t>{});
    std::vector<std::vector<uint8_t>> pens(std::size_t(count), std::vector<uint8_t>{});
    std::vector<LinePlane> planes;
    std::vector<PenRows> penRows;
    for (int p = 0; p < count; ++p) {
      together[std::size_t(p)].resize(std::size_t(kStride) * kSide);
      // Random bits beneath the line let a wrongly set, cleared or inverted dot show; the copy
      // gives both ways of drawing the same start.
      for (uint8_t& b : together[std::size_t(p)]) b = uint8_t(rng.Below(256));
      alone[std::size_t(p)] = together[std::size_t(p)];
      pens[std::size_t(p)].resize(std::size_t(period) * bytes);
      for (uint8_t& b : pens[std::size_t(p)]) b = uint8_t(rng.Below(256));
      // The pointer is taken after the resize, which could move the bytes; the vectors must keep
      // their size from here on.
      planes.push_back({together[std::size_t(p)].data(), 0, kStride});
      penRows.push_back({pens[std::size_t(p)].data(), period, bytes});
    }
    // NotHandled picks the dithered drawers, which take no dash; the other three operations go to
    // the styled ones.
    if (op == LineDotOp::NotHandled) {
      DrawDitheredLines(s, from, dots, planes.data(), penRows.data(), count);
      for (int p = 0; p < count; ++p)
        DrawDitheredLine(s, from, dots, {alone[std::size_t(p)].data(), 0, kStride},
                         penRows[std::size_t(p)]);
    } else {
      DashWalk dash = pattern.period ? StartDash(pattern, skip) : DashWalk{nullptr, 0, 0, true};
      // Drawing moves the dash on, so its start is saved first and each single walk begins from a
      // fresh copy.
      const DashWalk start = dash;
      DrawStyledLines(s, from, dots, planes.data(), penRows.data(), count, op, dash);
      for (int p = 0; p < count; ++p) {
        DashWalk own = start;
        DrawStyledLine(s, from, dots, {alone[std::size_t(p)].data(), 0, kStride},
                       penRows[std::size_t(p)], op, own);
        // The shared walk must advance the dash once for each dot, not once for each plane, and so
        // end where a single walk ends.
        EXPECT_EQ(own.run, dash.run) << "case " << number;
        EXPECT_EQ(own.left, dash.left) << "case " << number;
      }
    }
    // Whole planes are compared, so a stray change away from the line fails too.
    for (int p = 0; p < count; ++p)
      ASSERT_EQ(together[std::size_t(p)], alone[std::size_t(p)])
          << "case " << number << ", plane " << p << " of " << count;
  }
}

}  // namespace
}  // namespace tarn5
