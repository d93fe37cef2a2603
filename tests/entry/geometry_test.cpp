/*
 * Checks how paper, resolution, custom size and poster count turn into the page store's row, byte
 * and chunk sizes. The table-driven test writes these inputs into a live job, calls
 * DeriveGeometry, which takes no arguments, and reads the results back from the same job. The
 * limit test needs no job, since GeometryFits gets its inputs directly. The poster test derives
 * twice on one job, so its second half runs over a table already filled.
 */
#include <gtest/gtest.h>

#include "entry/job_setup.h"
#include "tests/support/test_job.h"

namespace tarn5 {
namespace {

// The first row of numbers is input, the second the expected result; kCases fills them by
// position, so keep the order.
struct GeometryCase {
  const char* name;
  uint16_t paper, dpi, customWidth, customHeight, poster;
  uint16_t rows, bytes, rowsPerChunk, chunkRowsConfigured;
};

// A poster multiplies rows and bytes but divides the chunk, rounding up: with 3 tiles, 128 / 3
// gives 43, while the configured count stays 128.
const GeometryCase kCases[] = {
    {"A4 at 600", 5, 600, 0, 0, 0, 6814, 596, 128, 128},
    {"A4 at 300", 5, 300, 0, 0, 0, 3407, 300, 256, 256},
    {"A4 at 1200", 5, 1200, 0, 0, 0, 13628, 1192, 128, 128},
    {"odd resolution as 600", 5, 720, 0, 0, 0, 6814, 596, 128, 128},
    {"custom at 300 keeps its size", 14, 300, 3001, 4000, 0, 4000, 376, 256, 256},
    {"custom at 1200 doubles", 14, 1200, 3001, 4000, 0, 8000, 752, 128, 128},
    {"poster 3 on letter", 1, 600, 0, 0, 3, 19200, 1848, 43, 128},
    {"poster 6 on legal", 2, 600, 0, 0, 6, 49200, 3696, 22, 128},
    {"B5 keeps 5706 rows", 13, 600, 0, 0, 0, 5706, 496, 128, 128},
};

class GeometryTest : public ::testing::TestWithParam<GeometryCase> {};

TEST_P(GeometryTest, DerivesTheStoreFromPaperAndResolution) {
  const GeometryCase& c = GetParam();
  testing::TestJob job({.displayList = false});
  job->PaperIndex = c.paper;
  job->Resolution = c.dpi;
  job->CustomWidth = c.customWidth;
  job->CustomHeight = c.customHeight;
  job->PosterTiles = c.poster;
  EXPECT_EQ(DeriveGeometry(), 1);
  EXPECT_EQ(job->RowsPerPage, c.rows);
  EXPECT_EQ(job->BytesPerRow, c.bytes);
  EXPECT_EQ(job->RowsPerChunk, c.rowsPerChunk);
  EXPECT_EQ(job->ChunkRowsConfigured, c.chunkRowsConfigured);
}

// Test names may hold only letters, digits and underscores, and must stay unique after the
// replacement.
INSTANTIATE_TEST_SUITE_P(Papers, GeometryTest, ::testing::ValuesIn(kCases), [](const auto& info) {
  std::string n = info.param.name;
  for (char& ch : n)
    if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return n;
});

TEST(GeometryLimits, RefusesWhatTheStoreCannotHold) {
  // For the poster of 4, legal has 49200 / 6 = 8200 rows a tile at 600 dpi, so 8200 * 2 * 4 =
  // 65600.
  struct Case {
    const char* why;
    GeometryInputs in;
  } refused[] = {
      {"custom of zero width", {14, 600, 0, 4000, 0}},
      {"custom of zero height", {14, 600, 3000, 0, 0}},
      {"poster of 4 at 1200 dpi passes 65535 rows", {2, 1200, 0, 0, 4}},
      {"row wider than the block's width field", {14, 1200, 40000, 100, 0}},
      {"more than 2291 chunks", {14, 600, 64, 65535, 6}},
      {"poster table holds 6 x 6 tiles", {12, 300, 0, 0, 7}},
  };
  for (const auto& c : refused) EXPECT_FALSE(GeometryFits(c.in)) << c.why;
  EXPECT_TRUE(GeometryFits({5, 600, 0, 0, 0}));
  EXPECT_TRUE(GeometryFits({2, 600, 0, 0, 6}));  // 2237 chunks
}

TEST(GeometryPoster, FillsTheTileTableWithTileOffsets) {
  testing::TestJob job({.displayList = false});
  job->PaperIndex = 5;
  job->Resolution = 600;
  job->PosterTiles = 3;
  DeriveGeometry();
  // The offset depends on the column j alone; 596 is the bytes per row of one A4 tile.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_EQ(job->PosterTable[i][j].ByteOffset, j * 596);
  EXPECT_EQ(job->PosterTable[0][3].ByteOffset, 0);  // beyond n: not written

  job->PosterTiles = 5;  // half-size tiles are read at half the offset
  DeriveGeometry();
  EXPECT_EQ(job->PosterTable[2][4].ByteOffset, 4 * 596 / 2);
}

}  // namespace
}  // namespace tarn5
