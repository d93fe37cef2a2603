// The gate into the planes: the rows a writer opens, the copies of black it keeps, what a
// reader is given, the rows it marks as drawn into, and the per-job switches that turn the
// copies and the marks off.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "include/job_state.h"
#include "include/row_groups.h"
#include "page/plane_gate.h"
#include "page/plane_store.h"
#include "tests/support/case_rng.h"
#include "tests/support/test_job.h"

namespace tarn5 {
namespace {

using testing::CaseRng;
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

// Every opened row is in a marked group, through copies of black and their end; a chunk's
// marks start again with its memory on the next sheet.
TEST(PlaneGate, OpenedRowsAreMarkedAsDrawnInto) {
  GateSheet sheet;
  JobState& job = sheet.job.state();
  const uint32_t rows = job.RowsPerChunk;  // 128: two rows a group
  ASSERT_NE(OpenPlaneRows(job, 2, 250, 260), nullptr);
  EXPECT_EQ(ChunkInkRows(job, 2, 1), RowGroupsOf(122, 127, rows));
  EXPECT_EQ(ChunkInkRows(job, 2, 2), RowGroupsOf(0, 4, rows));
  EXPECT_EQ(ChunkInkRows(job, 2, 3), 0u);
  EXPECT_EQ(ChunkInkRows(job, 0, 1), 0u);

  ASSERT_NE(OpenRowsForAllPlanes(job, 400, 410), nullptr);  // chunk 3, rows 16 to 26
  const uint64_t black = RowGroupsOf(16, 26, rows);
  EXPECT_EQ(ChunkInkRows(job, 0, 3), black);
  EXPECT_EQ(ChunkInkRows(job, 3, 3), black);  // a copy of black has black's marks
  // Drawing one colour plane alone gives it black's dots and marks, and its own rows.
  ASSERT_NE(OpenPlaneRows(job, 1, 500, 500), nullptr);
  EXPECT_EQ(ChunkInkRows(job, 1, 3), black | RowGroupsOf(116, 116, rows));
  EXPECT_EQ(ChunkInkRows(job, 0, 3), black);
  // A chunk committed whole may be drawn anywhere.
  ASSERT_NE(CommitChunk(job, 0, 40), nullptr);
  EXPECT_EQ(ChunkInkRows(job, 0, 40), kEveryRowGroup);

  IgnoreInkRows(job, true);
  EXPECT_EQ(ChunkInkRows(job, 2, 4), kEveryRowGroup);
  IgnoreInkRows(job, false);

  const auto s = PlainJobSettings();
  StartSheet(s.data());
  ASSERT_NE(OpenPlaneRows(job, 2, 300, 300), nullptr);
  EXPECT_EQ(ChunkInkRows(job, 2, 2), RowGroupsOf(44, 44, rows));
}

TEST(RowGroups, StretchesOfSetGroupsInRows) {
  struct Case {
    uint64_t groups;
    uint32_t rows;
    std::vector<std::pair<uint32_t, uint32_t>> stretches;  // first row, count
  };
  const Case cases[] = {
      {0, 128, {}},
      {kEveryRowGroup, 128, {{0, 128}}},
      {kEveryRowGroup, 40, {{0, 40}}},  // groups past the band's rows are left out
      {0b1011, 128, {{0, 4}, {6, 2}}},
      {uint64_t(1) << 63, 256, {{252, 4}}},
      {uint64_t(1) << 63 | 1, 130, {{0, 4}}},  // 4 rows a group; group 63 is past row 129
      {uint64_t(3) << 31, 130, {{124, 6}}},    // the last group is cut at the band's end
  };
  for (const Case& c : cases) {
    std::vector<std::pair<uint32_t, uint32_t>> seen;
    ForEachRowGroupStretch(
        c.groups, c.rows, [&](uint32_t first, uint32_t count) { seen.emplace_back(first, count); });
    EXPECT_EQ(seen, c.stretches) << std::hex << c.groups << " in " << std::dec << c.rows;
  }
}

// The quick ways (the chunk found from the last one, blocks into the next chunk, chunks held
// as copies opened without a look over) leave the gate as the plain ways do: numbered random
// runs of openings, alike in two jobs but for the switch, give the same rows, commits, copies
// and marks, blocks reaching past the page and a sheet that could not be set up included.
TEST(PlaneGate, QuickOpeningsLeaveTheGateAsThePlainOnes) {
  for (uint32_t n = 0; n < 60; ++n) {
    GateSheet quick;
    GateSheet plain;  // the current job; each call below names its job
    AllowQuickDraw(plain.job.state(), false);
    CaseRng rng{n};
    JobState* jobs[2] = {&quick.job.state(), &plain.job.state()};
    const uint32_t pageRows = jobs[0]->RowsPerPage;
    for (int step = 0; step < 300; ++step) {
      // Most blocks near the last one, as text comes; some anywhere, some past the page.
      const uint32_t first = rng.Chance(20)  ? pageRows - rng.Below(40)
                             : rng.Chance(4) ? rng.Below(pageRows)
                                             : 200 + rng.Below(400);
      const uint32_t last = first + (rng.Chance(8) ? rng.Below(400) : rng.Below(70));
      // -1: every plane alike, -2: the same through the black rows' inline way; odd cases
      // keep most chunks held as copies of black.
      const int plane = n % 2 && !rng.Chance(30) ? -1 - int(rng.Below(2)) : int(rng.Below(6)) - 2;
      const bool unusable = rng.Chance(50);
      uint8_t* opened[2];
      for (int j = 0; j < 2; ++j) {
        jobs[j]->SheetUnusable = unusable;
        opened[j] = plane == -2 ? OpenBlackRows(*jobs[j], first, last)
                    : plane < 0 ? OpenRowsForAllPlanes(*jobs[j], first, last)
                                : OpenPlaneRows(*jobs[j], plane, first, last);
        jobs[j]->SheetUnusable = 0;
      }
      const auto offset = [&](int j) {
        return opened[j] ? opened[j] - jobs[j]->Planes[plane < 0 ? 0 : plane].Region : -1;
      };
      ASSERT_EQ(offset(0), offset(1)) << "case " << n << " step " << step;
    }
    for (int p = 0; p < kPlaneCount; ++p) {
      ASSERT_EQ(0,
                std::memcmp(jobs[0]->Planes[p].Committed, jobs[1]->Planes[p].Committed, kMaxChunks))
          << "case " << n << " plane " << p;
      ASSERT_EQ(0,
                std::memcmp(jobs[0]->InkRows[p], jobs[1]->InkRows[p], sizeof jobs[0]->InkRows[p]))
          << "case " << n << " plane " << p;
    }
    ASSERT_EQ(0, std::memcmp(jobs[0]->MirroredChunks, jobs[1]->MirroredChunks, kMaxChunks))
        << "case " << n;
  }
}

}  // namespace
}  // namespace tarn5
