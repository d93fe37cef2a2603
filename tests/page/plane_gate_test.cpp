// The gate into the planes: the rows a writer opens, the copies of black it keeps, what a
// reader is given, and the per-job switch that turns the copies off.
#include <gtest/gtest.h>

#include <cstring>

#include "include/job_state.h"
#include "page/plane_gate.h"
#include "page/plane_store.h"
#include "tests/support/test_job.h"

namespace tarn5 {
namespace {

using testing::TestJob;

int CommittedChunks(const JobState& job, int plane) {
  int n = 0;
  for (int k = 0; k < kMaxChunks; ++k) n += job.Planes[plane].Committed[k];
  return n;
}

// A4 at 600 dpi: 128-row chunks of 596-byte rows.
struct GateSheet {
  TestJob job;
  GateSheet() {
    const auto s = PlainJobSettings();
    StartSheet(s.data());
  }
};

TEST(PlaneGate, OpenedRowsCommitTheirChunksAndStartAtTheFirstRow) {
  GateSheet sheet;
  JobState& job = sheet.job.state();
  uint8_t* rows = OpenPlaneRows(job, 2, 250, 260);  // chunks 1 and 2
  ASSERT_NE(rows, nullptr);
  EXPECT_EQ(rows, job.Planes[2].Region + 250u * PlaneStride(job));
  EXPECT_EQ(CommittedChunks(job, 2), 2);
  EXPECT_TRUE(job.Planes[2].Committed[1] && job.Planes[2].Committed[2]);
  EXPECT_EQ(CommittedChunks(job, 0), 0);
  // Rows of both chunks are one stretch of memory.
  std::memset(rows, 0xFF, 11u * PlaneStride(job));
  EXPECT_EQ(ChunkDots(job, 2, 2)[4u * PlaneStride(job)], 0xFF);

  // Nothing is opened on a sheet that could not be set up, or past the page.
  job.SheetUnusable = 1;
  EXPECT_EQ(OpenPlaneRows(job, 1, 0, 5), nullptr);
  job.SheetUnusable = 0;
  EXPECT_EQ(OpenPlaneRows(job, 1, 0, uint32_t(job.RowsPerPage) + 200), nullptr);
}

TEST(PlaneGate, RowsForAllPlanesHoldTheColourChunksAsCopiesUntilOneIsDrawnAlone) {
  GateSheet sheet;
  JobState& job = sheet.job.state();
  uint8_t* black = OpenRowsForAllPlanes(job, 300, 310);
  ASSERT_NE(black, nullptr);
  EXPECT_EQ(black, job.Planes[0].Region + 300u * PlaneStride(job));
  black[0] = 0xC3;
  EXPECT_TRUE(ColourPlanesTouched(job));
  for (int p = 1; p < kPlaneCount; ++p) {
    EXPECT_EQ(ChunkDots(job, p, 2), ChunkDots(job, 0, 2)) << p;
    EXPECT_EQ(OwnChunkDots(job, p, 2), nullptr) << p;  // the emission passes a copy over
  }
  EXPECT_NE(OwnChunkDots(job, 0, 2), nullptr);
  // Again for the same chunks: they stay copies.
  EXPECT_NE(OpenRowsForAllPlanes(job, 260, 300), nullptr);

  // Magenta drawn alone gets black's dots in memory of its own; the block no longer goes to
  // black alone.
  uint8_t* magenta = OpenPlaneRows(job, 2, 300, 300);
  ASSERT_NE(magenta, nullptr);
  EXPECT_EQ(magenta[0], 0xC3);
  EXPECT_EQ(OwnChunkDots(job, 2, 2), ChunkDots(job, 2, 2));
  EXPECT_EQ(OpenRowsForAllPlanes(job, 300, 310), nullptr);
}

// The switch belongs to the job: another job keeps its copies.
TEST(PlaneGate, CopiesTurnedOffForOneJobOnly) {
  GateSheet other;
  GateSheet sheet;  // the current job
  AllowMirroredChunks(sheet.job.state(), false);
  EXPECT_EQ(OpenRowsForAllPlanes(sheet.job.state(), 300, 310), nullptr);
  EXPECT_FALSE(ColourPlanesTouched(sheet.job.state()));
  EXPECT_NE(OpenRowsForAllPlanes(other.job.state(), 300, 310), nullptr);
  AllowMirroredChunks(sheet.job.state(), true);
  EXPECT_NE(OpenRowsForAllPlanes(sheet.job.state(), 300, 310), nullptr);
}

}  // namespace
}  // namespace tarn5
