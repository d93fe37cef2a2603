#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "displaylist/accumulator.h"
#include "entry/job_lifecycle.h"
#include "include/byte_order.h"
#include "include/job_settings.h"
#include "page/plane_cache.h"
#include "page/plane_gate.h"
#include "page/plane_store.h"
#include "platform/system_calls.h"
#include "spool/spool_output.h"
#include "tests/support/recording_spooler.h"
#include "tests/support/test_job.h"

namespace tarn5 {
namespace {

using testing::RecordingSpooler;
using testing::Set32;
using testing::TestJob;

// Counts reservations, releases and commits, and fails them on request. Planes parked between
// jobs would hide the plain path's calls: parking is off while it watches.
struct VmWatch {
  static inline int reserves, releases, commits;
  static inline bool failReserve, failCommit;
  platform::ScopedSystemCalls scope{Make()};
  VmWatch() {
    ReleaseParkedPlanes();
    AllowParkedPlanes(false);
    reserves = releases = commits = 0, failReserve = failCommit = false;
  }
  ~VmWatch() { AllowParkedPlanes(true); }
  static platform::SystemCalls Make() {
    platform::SystemCalls c = platform::RealSystemCalls();
    c.mmap = [](void* a, std::size_t n, int prot, int flags, int fd, off_t off) -> void* {
      if (prot == PROT_NONE && !(flags & MAP_FIXED)) {
        if (failReserve) {
          errno = ENOMEM;
          return MAP_FAILED;
        }
        ++reserves;
      }
      return platform::RealSystemCalls().mmap(a, n, prot, flags, fd, off);
    };
    c.munmap = [](void* a, std::size_t n) {
      ++releases;
      return platform::RealSystemCalls().munmap(a, n);
    };
    c.mprotect = [](void* a, std::size_t n, int prot) {
      if (prot != PROT_NONE) {
        if (failCommit) {
          errno = ENOMEM;
          return -1;
        }
        ++commits;
      }
      return platform::RealSystemCalls().mprotect(a, n, prot);
    };
    return c;
  }
};

// A black rectangle of `rows` rows, 100 dots wide, from `row` down.
std::vector<uint8_t> BlackRows(uint16_t row, uint16_t rows) {
  std::vector<uint8_t> dl = {117, 0xF0, 0, 0, 0, 0x81, 96, 0, 0, 84, 0, 0, 100, 0};
  StoreLe16(&dl[7], row);
  StoreLe16(&dl[10], rows);
  return dl;
}

// Draws such a rectangle as a logical page and closes the page without sending the sheet.
void DrawBlackRowsOnPage(uint16_t row, uint16_t rows) {
  auto list = BlackRows(row, rows);
  AppendBlock(list, 0, 0, 0);
  ClosePage(0, 0, false);
}

int CommittedChunks(const JobState& job, int plane) {
  int n = 0;
  for (uint8_t c : job.Planes[plane].Committed) n += c;
  return n;
}

TEST(PlaneStore, AFillCommitsOnlyTheChunksItTouchesAndEmissionSendsOnlyThose) {
  RecordingSpooler spooler;
  TestJob job({.printer = spooler.Handle()});
  auto s = PlainJobSettings();
  Set32(s, settings::PaperIndex, 1);
  job->PaperIndex = 1;
  VmWatch vm;
  StartSheet(s.data());
  EXPECT_EQ(VmWatch::reserves, 4);
  EXPECT_EQ(job->ReservedSize, 50u * 616 * 128);  // ceil(6400 / 128) chunks

  DrawBlackRowsOnPage(300, 11);  // rows 300 to 310
  for (int p = 0; p < 4; ++p) {
    EXPECT_EQ(CommittedChunks(job.state(), p), 1) << p;
    EXPECT_EQ(job->Planes[p].Committed[2], 1) << p;  // rows 256 to 383
  }
  ClosePage(0, 0, true);
  for (int p = 0; p < 4; ++p) EXPECT_EQ(CommittedChunks(job.state(), p), 0);
  // K's band 2 is the only block: its header names band 2.
  SpoolFlush();
  const auto stream = spooler.Stream();
  const std::string text(stream.begin(), stream.end());
  const std::size_t at = text.find("$PJL COLOR CMYK K\r\n$PJL BITMAP START\r\n");
  ASSERT_NE(at, std::string::npos);
  const std::size_t block = at + 38;
  EXPECT_EQ(stream[block + 4], 0);
  EXPECT_EQ(stream[block + 5], 2);
  // The job's end gives every plane's memory back.
  ReleasePlanes();
  EXPECT_EQ(VmWatch::releases, 4);
  for (int p = 0; p < 4; ++p) EXPECT_EQ(job->Planes[p].Region, nullptr);
}

// The next sheet of the same geometry draws into the same memory without faulting it in
// afresh, and still finds every chunk blank when it first commits it.
TEST(PlaneStore, TheNextSheetReusesTheMemoryAndFindsItBlank) {
  TestJob job({.mono = true});
  VmWatch vm;
  auto s = PlainJobSettings();
  StartSheet(s.data());
  uint8_t* first = CommitChunk(Job(), 0, 3);
  ASSERT_NE(first, nullptr);
  std::memset(first, 0xA5, job->Planes[0].ChunkSize);
  // The sent chunk (3) is cleared by the emission; chunk 4's one dot is inked yet dropped as
  // blank, and chunk 5 is committed on a page never sent: both must be cleared all the same.
  uint8_t* dropped = CommitChunk(Job(), 0, 4);
  ASSERT_NE(dropped, nullptr);
  dropped[1] = 0x20;
  ClosePage(0, 0, true);
  const int commits = VmWatch::commits;

  StartSheet(s.data());
  EXPECT_EQ(VmWatch::reserves, 1);
  EXPECT_EQ(CommittedChunks(job.state(), 0), 0);
  uint8_t* again = CommitChunk(Job(), 0, 3);
  ASSERT_EQ(again, first);
  EXPECT_EQ(VmWatch::commits, commits);  // no new commit: the memory was kept
  for (uint32_t i = 0; i < job->Planes[0].ChunkSize; ++i) ASSERT_EQ(again[i], 0) << i;
  std::memset(CommitChunk(Job(), 0, 5), 0x5A, job->Planes[0].ChunkSize);
  StartSheet(s.data());  // a set-up without emission, as the recording modes do
  for (uint32_t k : {3u, 4u, 5u}) {
    const uint8_t* chunk = CommitChunk(Job(), 0, k);
    ASSERT_NE(chunk, nullptr);
    for (uint32_t i = 0; i < job->Planes[0].ChunkSize; ++i) ASSERT_EQ(chunk[i], 0) << k << " " << i;
  }

  // A sheet of another geometry gets a fresh range, and the old one goes back at once.
  job->PaperIndex = 12;
  StartSheet(s.data());
  EXPECT_EQ(VmWatch::reserves, 2);
  EXPECT_EQ(VmWatch::releases, 1);
}

// A plane's memory comes in a huge page's span at a time where the system has huge pages, but
// every chunk not committed still faults when written. A chunk that keeps memory from an
// earlier sheet keeps it usable when another chunk of its span is first committed on a later
// sheet; without huge pages all of this holds as well.
TEST(PlaneStore, ChunksOfAHugePageSpanStayFencedUntilCommitted) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ReleaseParkedPlanes();
  TestJob job({.mono = true});
  auto s = PlainJobSettings();
  StartSheet(s.data());
  const uint32_t chunkSize = job->Planes[0].ChunkSize;
  uint8_t* third = CommitChunk(Job(), 0, 3);
  ASSERT_NE(third, nullptr);
  std::memset(third, 0x5A, chunkSize);
  ClosePage(0, 0, false);
  StartSheet(s.data());  // chunk 3 keeps its memory, uncleared, for this sheet
  uint8_t* fifth = CommitChunk(Job(), 0, 5);
  ASSERT_NE(fifth, nullptr);
  std::memset(fifth, 0xA5, chunkSize);
  StartSheet(s.data());
  uint8_t* again = CommitChunk(Job(), 0, 3);
  ASSERT_EQ(again, third);
  for (uint32_t i = 0; i < chunkSize; ++i) ASSERT_EQ(again[i], 0) << i;
  std::memset(again, 0x33, chunkSize);  // usable: no fault
  // Chunks never committed are fenced, whether or not their span holds memory; the fork of a
  // death test comes last.
  for (uint32_t k : {4u, 6u, 20u, 40u}) {
    SCOPED_TRACE(k);
    volatile uint8_t* chunk = job->Planes[0].Region + std::size_t(k) * chunkSize;
    EXPECT_DEATH(chunk[chunkSize / 2] = 1, "");
  }
}

// A page set-up without emission (the recording modes) forgets what was drawn: it reads blank.
TEST(PlaneStore, ASecondSetUpWithoutEmissionFindsTheChunksBlank) {
  TestJob job;
  auto s = PlainJobSettings();
  StartSheet(s.data());
  DrawBlackRowsOnPage(300, 11);
  StartSheet(s.data());
  for (int p = 0; p < 4; ++p) {
    EXPECT_EQ(CommittedChunks(job.state(), p), 0) << p;
    const uint8_t* chunk = CommitChunk(Job(), p, 2);
    ASSERT_NE(chunk, nullptr);
    for (uint32_t i = 0; i < job->Planes[0].ChunkSize; ++i) ASSERT_EQ(chunk[i], 0) << p;
  }
}

// Black drawn alike into all four planes keeps the colour chunks as copies of black: they
// count as committed (four plane lines) and hold no memory until drawn differently.
TEST(PlaneStore, ColourChunksStayCopiesOfBlackUntilDrawnDifferently) {
  TestJob job;
  auto s = PlainJobSettings();
  StartSheet(s.data());
  DrawBlackRowsOnPage(300, 11);
  for (int p = 1; p < 4; ++p) {
    EXPECT_EQ(job->Planes[p].Committed[2], 1) << p;
    EXPECT_EQ(job->Planes[p].ChunkAddress[2], nullptr) << p;
    EXPECT_EQ(ChunkDots(Job(), p, 2), ChunkDots(Job(), 0, 2)) << p;
  }
  // Drawing into cyan alone gives cyan its own copy of black's dots.
  uint8_t* cyan = CommitChunk(Job(), 1, 2);
  ASSERT_NE(cyan, nullptr);
  EXPECT_NE(cyan, ChunkDots(Job(), 0, 2));
  EXPECT_EQ(std::memcmp(cyan, ChunkDots(Job(), 0, 2), job->Planes[0].ChunkSize), 0);
  EXPECT_EQ(job->Planes[2].ChunkAddress[2], nullptr);
  // Drawing into black alone ends the remaining copies first.
  const std::size_t row300 = 44u * job->BytesPerRow;
  uint8_t* black = CommitChunk(Job(), 0, 2);
  black[row300 + 20] = 0xFF;  // beyond the rectangle
  for (int p = 2; p < 4; ++p) {
    const uint8_t* own = job->Planes[p].ChunkAddress[2];
    ASSERT_NE(own, nullptr) << p;
    EXPECT_EQ(own[row300], 0xFF) << p;  // the rectangle's first dots
    EXPECT_EQ(own[row300 + 20], 0) << p;
  }
}

TEST(PlaneStore, MonochromeJobReservesPlaneZeroOnly) {
  TestJob job({.mono = true});
  VmWatch vm;
  auto s = PlainJobSettings();
  StartSheet(s.data());
  EXPECT_EQ(VmWatch::reserves, 1);
  EXPECT_NE(job->Planes[0].Region, nullptr);
  EXPECT_EQ(job->Planes[1].Region, nullptr);
}

TEST(PlaneStore, AnEmptyPageCommitsNothing) {
  TestJob job;
  VmWatch vm;
  auto s = PlainJobSettings();
  StartSheet(s.data());
  EXPECT_EQ(ClosePage(0, 0, false), 1);
  EXPECT_EQ(VmWatch::commits, 0);
}

TEST(PlaneStore, PosterOfSixOnLegalHas2237Chunks) {
  TestJob job({.displayList = false});
  job->PaperIndex = 2;
  job->PosterTiles = 6;
  auto s = PlainJobSettings();
  StartSheet(s.data());
  EXPECT_EQ(job->RowsPerPage, 49200);
  EXPECT_EQ(job->RowsPerChunk, 22);
  EXPECT_EQ(job->ReservedSize, 2237u * 22 * 3696);
  EXPECT_NE(CommitChunk(Job(), 0, 2236), nullptr);
  EXPECT_EQ(CommitChunk(Job(), 0, 2237), nullptr);  // past the plane's last chunk
}

TEST(PlaneStore, NoAddressSpaceGivesABlankSheetRatherThanAFault) {
  RecordingSpooler spooler;
  TestJob job({.printer = spooler.Handle()});
  VmWatch vm;
  VmWatch::failReserve = true;
  auto s = PlainJobSettings();
  StartSheet(s.data());
  auto rows = BlackRows(0, 10);
  AppendBlock(rows, 0, 0, 0);
  EXPECT_EQ(ClosePage(0, 0, true), 1);
  EXPECT_EQ(job->SheetDrawingLost, 1);
  SpoolFlush();
  const std::string text = spooler.StreamText();
  EXPECT_NE(text.find("$PJL PAGE A4 AUTO\r\n$PJL BITMAP START\r\n$PJL PRINT 4\r\n"),
            std::string::npos);
}

TEST(PlaneStore, AChunkThatCannotBeCommittedIsNotDrawn) {
  TestJob job;
  VmWatch vm;
  auto s = PlainJobSettings();
  StartSheet(s.data());
  // A chunk outside the page is no loss: nothing was meant to be drawn there.
  EXPECT_EQ(CommitChunk(Job(), 0, 4000), nullptr);
  EXPECT_EQ(job->SheetDrawingLost, 0);
  VmWatch::failCommit = true;
  EXPECT_EQ(CommitChunk(Job(), 0, 0), nullptr);
  auto rows = BlackRows(0, 10);
  AppendBlock(rows, 0, 0, 0);
  ClosePage(0, 0, false);
  EXPECT_EQ(CommittedChunks(job.state(), 0), 0);
  EXPECT_EQ(job->SheetDrawingLost, 1);  // the sheet is sent short of its drawing
  VmWatch::failCommit = false;
  EXPECT_NE(CommitChunk(Job(), 0, 0), nullptr);
  StartSheet(s.data());
  EXPECT_EQ(job->SheetDrawingLost, 0);
}

TEST(PlaneStore, ASheetSetUpForAnotherPaperDoesNotReuseTheSmallerRegion) {
  TestJob job;
  auto s = PlainJobSettings();
  job->PaperIndex = 12;  // C6
  StartSheet(s.data());
  ASSERT_NE(CommitChunk(Job(), 0, 0), nullptr);
  job->PaperIndex = 2;  // legal: more chunks, wider rows
  StartSheet(s.data());
  uint8_t* last = CommitChunk(Job(), 0, 64);
  ASSERT_NE(last, nullptr);
  last[job->Planes[0].ChunkSize - 1] = 0xFF;  // inside the new region
}

}  // namespace
}  // namespace tarn5

namespace tarn5 {
namespace {

// An early interpretation forced by the last, empty block of a page leaves nothing for the
// page's close to interpret; the next page must still start afresh, not resume this one.
TEST(PlaneStore, ClosingAPageEndsItsResumeState) {
  TestJob job;
  auto s = PlainJobSettings();
  StartSheet(s.data());
  auto rows = BlackRows(500, 4);
  AppendBlock(rows, 0, 0, 0);
  AppendBlock({}, 0x400000, 0, 0);  // announces more than the buffer holds
  ASSERT_EQ(job->ResumePending, 1);
  ASSERT_EQ(job->FillCount, 0u);
  ClosePage(0, 0, false);
  EXPECT_EQ(job->ResumePending, 0);
}

}  // namespace
}  // namespace tarn5
