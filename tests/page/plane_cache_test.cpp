// Planes parked by one job and taken by the next: the next job's sheets must come out as on
// fresh planes, and what is parked must stay within its bounds.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "displaylist/accumulator.h"
#include "entry/job_lifecycle.h"
#include "include/byte_order.h"
#include "include/job_settings.h"
#include "page/plane_cache.h"
#include "page/plane_gate.h"
#include "page/plane_store.h"
#include "platform/system_calls.h"
#include "platform/virtual_memory.h"
#include "spool/spool_output.h"
#include "tests/support/case_rng.h"
#include "tests/support/recording_spooler.h"
#include "tests/support/test_job.h"

namespace tarn5 {
namespace {

using testing::CaseRng;
using testing::RecordingSpooler;
using testing::Set32;
using testing::TestJob;

// Counts what changes the process's mappings while parking stays as the test sets it.
struct MapCalls {
  static inline int reserves, releases, commits;
  platform::ScopedSystemCalls scope{Make()};
  MapCalls() { reserves = releases = commits = 0; }
  static platform::SystemCalls Make() {
    platform::SystemCalls c = platform::RealSystemCalls();
    c.mmap = [](void* a, std::size_t n, int prot, int flags, int fd, off_t off) -> void* {
      if (prot == PROT_NONE) ++reserves;
      return platform::RealSystemCalls().mmap(a, n, prot, flags, fd, off);
    };
    c.munmap = [](void* a, std::size_t n) {
      ++releases;
      return platform::RealSystemCalls().munmap(a, n);
    };
    c.mprotect = [](void* a, std::size_t n, int prot) {
      if (prot != PROT_NONE) ++commits;
      return platform::RealSystemCalls().mprotect(a, n, prot);
    };
    return c;
  }
};

// Starts every test with nothing parked and parking allowed, and leaves it so.
class PlaneCache : public ::testing::Test {
 protected:
  void SetUp() override {
    ReleaseParkedPlanes();
    AllowParkedPlanes(true);
  }
  void TearDown() override {
    ReleaseParkedPlanes();
    AllowParkedPlanes(true);
  }
};

// Random rectangles in random colours over the page: many chunks of every plane inked.
std::vector<uint8_t> RandomPage(CaseRng& rng) {
  std::vector<uint8_t> dl;
  auto put16 = [&](uint32_t v) {
    dl.push_back(uint8_t(v));
    dl.push_back(uint8_t(v >> 8));
  };
  for (int i = 0; i < 24; ++i) {
    dl.push_back(117);  // raster operation and colour
    dl.push_back(0xF0);
    put16(rng.Next() & 0xFFFF);
    put16(0x8100 | (rng.Next() & 0xFF));
    dl.push_back(96);  // row
    put16(rng.Next() % 6000);
    dl.push_back(98);  // column
    put16(rng.Next() % 4000);
    dl.push_back(84);  // rectangle
    put16(1 + rng.Next() % 300);
    put16(1 + rng.Next() % 700);
  }
  return dl;
}

// A job of `pages` sheets drawn from case `seed`, ended as DrvFBEndDoc ends it; its stream.
std::string PlayJob(uint32_t seed, int pages, bool mono) {
  RecordingSpooler spooler;
  std::string stream;
  {
    TestJob job({.mono = mono, .printer = spooler.Handle()});
    auto s = PlainJobSettings();
    if (mono) Set32(s, settings::MonoMode, 1);
    CaseRng rng(seed);
    for (int page = 0; page < pages; ++page) {
      StartSheet(s.data());
      auto dl = RandomPage(rng);
      AppendBlock(dl, 0, 0, 0);
      ClosePage(0, 0, true);
    }
    SpoolFlush();
    ReleaseJobResources();
  }
  return spooler.StreamText();
}

// Numbered random jobs, each played on fresh planes and again on planes an earlier job of
// other drawings parked: the printer receives the same bytes.
TEST_F(PlaneCache, AJobOnParkedPlanesSendsWhatItSendsOnFreshOnes) {
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    const bool mono = seed % 4 == 0;
    AllowParkedPlanes(false);
    const std::string fresh = PlayJob(seed, 2, mono);
    AllowParkedPlanes(true);
    (void)PlayJob(seed + 1000, 1, mono);  // leaves its planes parked, inked elsewhere
    ASSERT_EQ(CountParkedPlanes().entries, 1u) << "case " << seed;
    EXPECT_EQ(PlayJob(seed, 2, mono), fresh) << "case " << seed;
    ReleaseParkedPlanes();
  }
}

// The next job of the same geometry reserves nothing, commits nothing that the parked job had
// committed, and finds those chunks blank.
TEST_F(PlaneCache, TheNextJobTakesTheParkedMemoryWithoutMappingIt) {
  uint8_t* regions[kPlaneCount] = {};
  uint32_t chunkSize = 0;
  {
    TestJob job;
    auto s = PlainJobSettings();
    StartSheet(s.data());
    for (int p = 0; p < kPlaneCount; ++p) {
      uint8_t* chunk = CommitChunk(job.state(), p, 7);
      ASSERT_NE(chunk, nullptr);
      std::memset(chunk, 0x5A, job->Planes[0].ChunkSize);
      regions[p] = job->Planes[p].Region;
    }
    chunkSize = job->Planes[0].ChunkSize;
    ClosePage(0, 0, true);  // the emission sends chunk 7 and clears it
    ReleasePlanes();
    for (int p = 0; p < kPlaneCount; ++p) EXPECT_EQ(job->Planes[p].Region, nullptr);
  }
  EXPECT_EQ(CountParkedPlanes().entries, 1u);
  // The black plane's chunk brought in its huge page's whole span where the system has them.
  const std::size_t blackBytes = platform::HugePageSize() ? platform::HugePageSize() : chunkSize;
  EXPECT_EQ(CountParkedPlanes().bytes, blackBytes + std::size_t(kPlaneCount - 1) * chunkSize);

  TestJob job;
  MapCalls calls;
  auto s = PlainJobSettings();
  StartSheet(s.data());
  EXPECT_EQ(CountParkedPlanes().entries, 0u);
  for (int p = 0; p < kPlaneCount; ++p) {
    EXPECT_EQ(job->Planes[p].Region, regions[p]) << p;
    uint8_t* chunk = CommitChunk(job.state(), p, 7);
    ASSERT_NE(chunk, nullptr);
    for (uint32_t i = 0; i < chunkSize; ++i) ASSERT_EQ(chunk[i], 0) << p << " " << i;
  }
  EXPECT_EQ(MapCalls::reserves, 0);
  EXPECT_EQ(MapCalls::commits, 0);
  // A chunk the parked job never touched is committed as on fresh planes, and reads blank.
  uint8_t* other = CommitChunk(job.state(), 0, 9);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(MapCalls::commits, 1);
  for (uint32_t i = 0; i < chunkSize; ++i) ASSERT_EQ(other[i], 0) << i;
}

// What may hold ink, or does not fit the next job, is never handed on.
TEST_F(PlaneCache, PlanesThatMayHoldInkOrAnotherGeometryAreNotHandedOn) {
  {  // a job ended in the middle of a sheet: its chunks hold the sheet's drawing
    MapCalls calls;
    TestJob job;
    auto s = PlainJobSettings();
    StartSheet(s.data());
    ASSERT_NE(CommitChunk(job.state(), 2, 3), nullptr);
    ReleasePlanes();
    EXPECT_EQ(CountParkedPlanes().entries, 0u);
    EXPECT_EQ(MapCalls::releases, kPlaneCount);
  }
  {  // a chunk committed on a sheet whose emission did not clear it (no sheet was sent)
    TestJob job;
    auto s = PlainJobSettings();
    StartSheet(s.data());
    uint8_t* chunk = CommitChunk(job.state(), 0, 3);
    ASSERT_NE(chunk, nullptr);
    chunk[0] = 0xFF;
    RetirePlanes();
    ReleasePlanes();
    EXPECT_EQ(CountParkedPlanes().entries, 0u);
  }
  // A colour job's planes go neither to a monochrome job nor to another paper.
  (void)PlayJob(5, 1, false);
  ASSERT_EQ(CountParkedPlanes().entries, 1u);
  {
    TestJob job({.mono = true});
    auto s = PlainJobSettings();
    Set32(s, settings::MonoMode, 1);
    StartSheet(s.data());
    EXPECT_EQ(CountParkedPlanes().entries, 1u);
  }
  {
    TestJob job;
    auto s = PlainJobSettings();
    Set32(s, settings::PaperIndex, 1);
    job->PaperIndex = 1;
    StartSheet(s.data());
    EXPECT_EQ(CountParkedPlanes().entries, 2u);  // the colour job's, and the monochrome job's
    ASSERT_NE(job->Planes[0].Region, nullptr);
  }
}

std::size_t HardwareThreads() {
  const unsigned n = std::thread::hardware_concurrency();
  return n ? n : 1;
}

// Ends `count` jobs at once, each with `chunks` chunks of every plane sent and cleared; returns
// the regions of the job ended last.
void EndJobsAtOnce(int count, uint32_t chunks, uint8_t* (&last)[kPlaneCount]) {
  std::vector<std::unique_ptr<TestJob>> jobs;
  for (int n = 0; n < count; ++n) {
    jobs.push_back(std::make_unique<TestJob>());
    auto s = PlainJobSettings();
    StartSheet(s.data());
    for (int p = 0; p < kPlaneCount; ++p)
      for (uint32_t k = 0; k < chunks && k < SheetChunkCount(Job()); ++k)
        ASSERT_NE(CommitChunk(Job(), p, k), nullptr);
    ClosePage(0, 0, true);
  }
  for (int p = 0; p < kPlaneCount; ++p) last[p] = jobs.back()->state().Planes[p].Region;
  jobs.clear();  // each job's end parks its planes
}

// However many jobs end at once, the parked memory stays within its bounds, and the planes
// kept are the latest.
TEST_F(PlaneCache, ParkedMemoryStaysWithinItsBounds) {
  uint8_t* last[kPlaneCount] = {};
  // Small jobs, more than may be parked.
  EndJobsAtOnce(int(2 * HardwareThreads()) + 3, 1, last);
  // Each holds a chunk per plane, or a huge page's span for black: as many as may be parked,
  // unless their memory comes to the bound first.
  const ParkedPlanesCount small = CountParkedPlanes();
  ASSERT_GT(small.entries, 0u);
  const std::size_t perJob = small.bytes / small.entries;
  EXPECT_EQ(small.entries,
            std::min<std::size_t>({2 * HardwareThreads(), 256, kParkedBytesLimit / perJob}));
  ReleaseParkedPlanes();
  // Large jobs, about 16 MB each: more bytes than may be parked.
  EndJobsAtOnce(5, 60, last);
  const ParkedPlanesCount parked = CountParkedPlanes();
  EXPECT_LE(parked.bytes, kParkedBytesLimit);
  EXPECT_GE(parked.entries, 1u);
  EXPECT_LT(parked.entries, 5u);
  TestJob job;
  auto s = PlainJobSettings();
  StartSheet(s.data());
  for (int p = 0; p < kPlaneCount; ++p) EXPECT_EQ(job->Planes[p].Region, last[p]) << p;
}

}  // namespace
}  // namespace tarn5
