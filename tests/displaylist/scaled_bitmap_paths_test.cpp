// The direct expansion of rows drawn at their own width against the plain walk of repeat
// counts: random records by case number, drawn both ways onto the same ink, dot for dot.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "displaylist/bitmap_drawing.h"
#include "include/display_list_ops.h"
#include "include/job_state.h"
#include "include/pattern_tile.h"
#include "page/plane_gate.h"
#include "tests/displaylist/dl_fixture.h"

namespace tarn5 {
namespace {

using dltest::Dl;
using dltest::Sheet;
using testing::CaseRng;

// Every plane's rows r0 .. r1 - 1, as one byte string.
std::vector<uint8_t> PlaneRows(uint32_t r0, uint32_t r1) {
  JobState& job = Job();
  std::vector<uint8_t> dots;
  for (int p = 0; p < PlaneCount(job); ++p) {
    const uint8_t* rows = OpenPlaneRows(job, p, r0, r1 - 1);
    if (!rows) return {};
    for (uint32_t r = r0; r < r1; ++r) {
      // OpenPlaneRows takes its last row inclusively, and its pointer stands for r0, so rows are
      // stepped from r - r0. Only BytesPerRow of each stride is copied, which keeps bytes between
      // rows out of the comparison.
      const uint8_t* row = rows + std::size_t(r - r0) * PlaneStride(job);
      dots.insert(dots.end(), row, row + job.BytesPerRow);
    }
  }
  return dots;
}
// Expects dots in the order PlaneRows returns them: plane after plane, BytesPerRow per row, for
// the same r0 and r1.
void PutPlaneRows(uint32_t r0, uint32_t r1, const std::vector<uint8_t>& dots) {
  JobState& job = Job();
  std::size_t at = 0;
  for (int p = 0; p < PlaneCount(job); ++p) {
    uint8_t* rows = OpenPlaneRows(job, p, r0, r1 - 1);
    ASSERT_NE(rows, nullptr);
    for (uint32_t r = r0; r < r1; ++r, at += job.BytesPerRow)
      std::memcpy(rows + std::size_t(r - r0) * PlaneStride(job), dots.data() + at, job.BytesPerRow);
  }
}

TEST(ScaledBitmapPaths, RowsAtTheirOwnWidthDrawAsThePlainWalk) {
  static constexpr uint8_t kDepths[] = {1, 4, 8, 8};
  static constexpr uint8_t kRops[] = {0xCC, 0x88, 0xEE, 0x66, 0x33, 0xB8, 0xE2, 0xCA};
  for (uint32_t n = 0; n < 400; ++n) {
    // The case number is the only seed, so a reported case can be drawn again alone. An extra draw
    // anywhere below changes the values that follow it.
    CaseRng rng{n};
    const bool mono = rng.Chance(2);
    Sheet sheet(mono);
    Job().ScreenSelect = uint16_t(rng.Below(2));
    const uint8_t rop = rng.Chance(3) ? uint8_t(rng.Below(256)) : kRops[rng.Below(8)];
    sheet.Run(Dl().ropColour(rop, 0x87000000 | (rng.Next() & 0xFFFFFF)));
    PatternTile brush;
    for (uint8_t& b : brush.Bytes) b = uint8_t(rng.Next());

    ScaledBitmap image{};
    image.depth = kDepths[rng.Below(4)];
    image.skew = uint8_t(rng.Below(32));
    image.sourceWidth = image.targetWidth = uint16_t(1 + rng.Below(rng.Chance(3) ? 2000 : 90));
    image.sourceRows = uint16_t(1 + rng.Below(12));
    // Heights may differ even though widths match, so source rows also get repeated or dropped,
    // down to a target of no rows.
    image.targetRows = rng.Chance(2) ? image.sourceRows : uint16_t(rng.Below(30));
    // Four bytes per table entry: 8 for depth 1, 64 for depth 4, 1024 for depth 8, which has no
    // table on a mono sheet.
    image.tableBytes = uint16_t(image.depth == 8 ? (mono ? 0 : 1024) : 4u << image.depth);
    image.kTile = rng.Chance(2) ? &brush : nullptr;
    const uint32_t rowWidth = 8u * Job().BytesPerRow;
    image.column = uint16_t(rng.Chance(4) ? rowWidth - 1 - rng.Below(300) : rng.Below(rowWidth));
    image.row = uint16_t(rng.Chance(4) ? Job().RowsPerPage - 1 - rng.Below(20) : rng.Below(3000));
    const std::size_t rowBytes = BitmapRowBytes(image.depth, image.skew, image.sourceWidth);
    std::vector<uint8_t> record(image.tableBytes + rowBytes * image.sourceRows);
    for (uint8_t& b : record) b = uint8_t(rng.Next());

    // A target is at most 29 rows high, so 40 rows also show stray dots beneath it, unless the
    // page ends first.
    const uint32_t r0 = image.row, r1 = std::min<uint32_t>(Job().RowsPerPage, r0 + 40);
    std::vector<uint8_t> ink = PlaneRows(r0, r1);
    // Without this, planes that cannot be opened would give two empty strings that compare equal.
    ASSERT_FALSE(ink.empty());
    for (uint8_t& b : ink) b = rng.Chance(3) ? uint8_t(rng.Next()) : 0;

    std::vector<uint8_t> plainRecord = record, directRecord = record;
    PutPlaneRows(r0, r1, ink);
    image.data = plainRecord;
    DrawScaledBitmapBy(ScaledBitmapPath::kPlain, image);
    const std::vector<uint8_t> plain = PlaneRows(r0, r1);
    // The ink is restored because the first drawing changed it; with an XOR such as 0x66, a second
    // drawing on top would undo the first.
    PutPlaneRows(r0, r1, ink);
    image.data = directRecord;
    DrawScaledBitmapBy(ScaledBitmapPath::kOneToOne, image);
    ASSERT_EQ(PlaneRows(r0, r1), plain)
        << "case " << n << ": depth " << int(image.depth) << ", " << image.sourceRows << " x "
        << image.sourceWidth << " to " << image.targetRows << " rows at " << image.row << ", "
        << image.column << " skew " << int(image.skew) << (mono ? " mono" : " colour");
    // Each path had its own copy, so this compares what they left in the record.
    ASSERT_EQ(directRecord, plainRecord) << "case " << n;
  }
}

}  // namespace
}  // namespace tarn5
