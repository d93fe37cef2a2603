// Jobs whose bands are compressed on worker threads: every printer stream must be byte for
// byte the stream of the same job without workers, for ordinary pages and posters, colour and
// monochrome, with any number of workers, several such jobs at once, and jobs that end early;
// and a job whose workers cannot be had prints on its own thread, without a failure.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "displaylist/raster_column_run.h"
#include "include/job_settings.h"
#include "include/job_state.h"
#include "include/tarn5um.h"
#include "platform/heap.h"
#include "stream/band_sink.h"
#include "tests/support/case_rng.h"
#include "tests/support/dl_bytes.h"
#include "tests/support/recording_spooler.h"

namespace tarn5 {
namespace {

using testing::CaseRng;
using testing::Put16;
using testing::Put32;
using testing::RecordingSpooler;
using Settings = std::array<uint8_t, kSettingsSize>;

// A page of rectangles in black, grey levels (halftoned: dense bands that take method 16),
// hatches and colours, random glyphs, and a picture of raster columns, across `rows` x
// `columns` dots, for a job of the kind `mono` says.
std::vector<uint8_t> RandomPage(CaseRng& rng, uint32_t rows, uint32_t columns, bool mono) {
  static constexpr uint32_t kColours[] = {0x81000000, 0x81800000, 0x81400000, 0x81C00000,
                                          0x870000FF, 0x85000002, 0x87FF00FF, 0x87406080};
  std::vector<uint8_t> dl;
  for (int c = 0, count = 10 + int(rng.Below(30)); c < count; ++c) {
    dl.push_back(117);  // raster operation and colour
    dl.push_back(rng.Chance(4) ? 0xFA : 0xF0);
    Put32(dl, kColours[rng.Below(std::size(kColours))]);
    const uint32_t h = 1 + rng.Below(rows / 3), w = 1 + rng.Below(columns / 2);
    dl.push_back(96);
    Put16(dl, rng.Below(rows - h));
    dl.push_back(98);
    Put16(dl, rng.Below(columns - w));
    if (rng.Chance(4)) {
      // Glyph: 12 rows of 20 random dots, defined and drawn.
      const uint16_t slot = uint16_t(rng.Below(32));
      dl.push_back(1);
      dl.push_back(0);
      Put16(dl, slot);
      Put16(dl, 12);
      Put16(dl, 20);
      for (int r = 0; r < 12; ++r) Put32(dl, rng.Next() & 0xFFFFF000u);
      dl.push_back(64);
      Put16(dl, slot);
    } else {
      dl.push_back(84);  // rectangle
      Put16(dl, h);
      Put16(dl, w);
    }
  }
  // A picture as raster columns, side by side from the right, often large enough that a job
  // with workers halftones and draws it on them; the largest are more than one run, the last
  // of them drawn on the job's thread.
  if (!rng.Chance(3) && rows > 64 && columns > 64) {
    const bool large = rng.Chance(2) && rows > 300 && columns > 300;
    const uint32_t least = large ? 256 : 64, most = large ? 300 : 280;
    const uint16_t m = uint16_t(least + rng.Below(rows - least < 3000 ? rows - least : 3000));
    const uint16_t n = uint16_t(4 * (4 + rng.Below(200)));
    const uint32_t count =
        (large ? 256 : 20) + rng.Below(columns - least - 1 < most ? columns - least - 1 : most);
    // Raster operations of the source alone, and of source, brush and page together.
    static constexpr uint8_t kRops[] = {0xCC, 0x88, 0xB8, 0xE2};
    dl.push_back(117);
    dl.push_back(kRops[rng.Below(std::size(kRops))]);
    Put32(dl, kColours[rng.Below(std::size(kColours))]);
    dl.push_back(96);
    Put16(dl, m - 1 + rng.Below(rows - m));
    dl.push_back(98);
    Put16(dl, count + rng.Below(columns - count));
    const uint8_t format = rng.Chance(5) ? 1 : 8;
    const std::size_t dataBytes = format == 1 ? (n + 7) / 8 : mono ? n : 4u * n;
    uint32_t shade = rng.Next();
    for (uint32_t c = 0; c < count; ++c) {
      dl.insert(dl.end(), {4, 0, format});
      Put16(dl, n);
      Put16(dl, m);
      for (std::size_t b = 0; b < dataBytes; ++b) {
        shade = shade * 1664525u + 1013904223u;
        dl.push_back(uint8_t((b * 3 + c) ^ (shade >> 29)));
      }
    }
  }
  return dl;
}

struct JobCase {
  Settings settings;
  std::vector<std::vector<uint8_t>> pages;
  bool abortAfterFirstPage = false;
};

// Sends a page in blocks of at most 65535 bytes, the most a block can hold; a page stays below
// the buffer's size, so a command cut between two blocks is read whole. Whether every block was
// taken.
bool SendPage(uintptr_t job, const std::vector<uint8_t>& page) {
  bool ok = true;
  for (std::size_t from = 0; from < page.size(); from += 65535) {
    const std::size_t n = std::min<std::size_t>(65535, page.size() - from);
    ok &= DrvFBWritePrinter(job, n, 0, 0, 0, reinterpret_cast<uintptr_t>(page.data() + from)) == 1;
  }
  return ok;
}

struct Played {
  std::string stream;
  bool ok = false;         // every call succeeded
  bool onWorkers = false;  // the first sheet went through the job's workers
  uint32_t requests = 0;   // with a plan: the requests for memory of the first end of page
};

// Plays the job through the entry points with `workers` worker threads; `plan`, when given,
// makes requests for memory fail from the first end of page on, until it returns.
Played Play(const JobCase& c, uint32_t workers,
            const platform::AllocationFailurePlan* plan = nullptr) {
  Tarn5SetWorkerThreads(workers);
  RecordingSpooler spooler;
  Settings s = c.settings;
  const auto at = [](const void* p) { return reinterpret_cast<uintptr_t>(p); };
  const uintptr_t job = DrvFBStartDoc(spooler.Handle(), 0, 0, 0, at(u"workers"), at(s.data()));
  Played out;
  out.ok = job != 0;
  for (std::size_t p = 0; job && p < c.pages.size(); ++p) {
    out.ok &= DrvFBStartPage(job, 0, 0, 0, 0, at(s.data())) == 1;
    out.ok &= SendPage(job, c.pages[p]);
    if (p == 0 && plan) {
      platform::ScopedAllocationFailure failing(*plan);
      out.ok &= DrvFBEndPage(job, p + 1, 0, 0, 0, 0) == 1;
      out.requests = failing.Calls();
    } else {
      out.ok &= DrvFBEndPage(job, p + 1, 0, 0, 0, 0) == 1;
    }
    if (p == 0) out.onWorkers = reinterpret_cast<JobState*>(job)->BandWorkers != nullptr;
    if (c.abortAfterFirstPage) {
      DrvFBStartPage(job, 0, 0, 0, 0, at(s.data()));
      out.ok &= DrvFBAbort(job, 2, 0, 0, 0, 0) == 1;
      break;
    }
  }
  if (job && !c.abortAfterFirstPage) out.ok &= DrvFBEndDoc(job, 0, 0, 0, 0, 0) == 1;
  Tarn5SetWorkerThreads(0);
  out.stream = spooler.StreamText();
  return out;
}

// Job n: colour or monochrome, A4 or custom paper at 300, 600 or 1200 dpi, a poster of up to
// 3 x 3 tiles with an overlap in some, one to three pages.
JobCase RandomJob(uint32_t n) {
  CaseRng rng(n);
  JobCase c;
  c.settings = PlainJobSettings();
  auto set = [&](std::size_t offset, uint32_t v) { StoreLe32(c.settings.data() + offset, v); };
  const bool mono = rng.Chance(2);
  if (mono) set(settings::MonoMode, 1);
  const uint32_t resolutions[] = {300, 600, 1200};
  const uint32_t dpi = resolutions[rng.Below(3)];
  set(settings::Resolution, dpi);
  uint32_t rows = 6814, columns = 4768;
  if (rng.Chance(2)) {
    set(settings::PaperIndex, 14);
    columns = 200 + rng.Below(2000);
    rows = 200 + rng.Below(3000);
    set(settings::CustomWidth, columns);
    set(settings::CustomHeight, rows);
  }
  if (dpi == 300 && columns == 4768) rows /= 2, columns /= 2;
  if (dpi == 1200) rows *= 2, columns *= 2;
  if (rng.Chance(3)) {
    const uint32_t tiles = 1 + rng.Below(3);
    set(settings::PosterTiles, tiles);
    set(settings::PosterOverlap, rng.Chance(2) ? 32 * rng.Below(3) : rng.Below(100));
    rows *= tiles, columns *= tiles;
  }
  rows = rows < 65535 ? rows : 65535;
  columns = columns < 65535 ? columns : 65535;
  for (uint32_t p = 0, pages = 1 + rng.Below(3); p < pages; ++p)
    c.pages.push_back(RandomPage(rng, rows, columns, mono));
  return c;
}

// The pictures of raster columns among them are drawn on the workers (the plain path never
// is), so the comparison covers their shared drawing.
TEST(BandWorkers, StreamsAreThoseOfTheJobsOwnThread) {
  uint32_t casesWithSharedRuns = 0;
  const uint64_t bandsOnJobThreadBefore = BandsCompressedOnJobThreads();
  for (uint32_t n = 0; n < 24; ++n) {
    const JobCase c = RandomJob(n);
    const uint64_t runsBefore = ColumnRunsDrawnOnWorkers();
    const Played plain = Play(c, 0);
    ASSERT_TRUE(plain.ok) << "case " << n;
    EXPECT_FALSE(plain.onWorkers);
    EXPECT_EQ(ColumnRunsDrawnOnWorkers(), runsBefore) << "case " << n;
    const uint32_t workers = 1 + CaseRng(1000 + n).Below(8);
    const Played threaded = Play(c, workers);
    if (ColumnRunsDrawnOnWorkers() != runsBefore) ++casesWithSharedRuns;
    EXPECT_TRUE(threaded.onWorkers) << "case " << n;
    EXPECT_TRUE(threaded.ok) << "case " << n;
    EXPECT_TRUE(plain.stream == threaded.stream)
        << "case " << n << " with " << workers << " workers";
  }
  EXPECT_GE(casesWithSharedRuns, 8u);
  // The job's thread compresses bands itself while it waits for the oldest: such bands are
  // among the ones compared.
  EXPECT_GT(BandsCompressedOnJobThreads(), bandsOnJobThreadBefore);
}

// Several jobs with workers of their own at once, each on its own thread.
TEST(BandWorkers, JobsAtOnceEachWithItsWorkers) {
  constexpr uint32_t kJobs = 6;
  std::vector<JobCase> cases;
  std::vector<std::string> expected;
  for (uint32_t n = 0; n < kJobs; ++n) {
    cases.push_back(RandomJob(200 + n));
    expected.push_back(Play(cases.back(), 0).stream);
  }
  // Every job takes the host's setting when it starts; the threads below start theirs while it
  // stands at 4.
  Tarn5SetWorkerThreads(4);
  std::vector<std::string> got(kJobs);
  std::vector<std::thread> threads;
  for (uint32_t n = 0; n < kJobs; ++n)
    threads.emplace_back([&, n] {
      RecordingSpooler spooler;
      Settings s = cases[n].settings;
      const auto at = [](const void* p) { return reinterpret_cast<uintptr_t>(p); };
      const uintptr_t job = DrvFBStartDoc(spooler.Handle(), 0, 0, 0, at(u"at once"), at(s.data()));
      for (std::size_t p = 0; job && p < cases[n].pages.size(); ++p) {
        DrvFBStartPage(job, 0, 0, 0, 0, at(s.data()));
        SendPage(job, cases[n].pages[p]);
        DrvFBEndPage(job, p + 1, 0, 0, 0, 0);
      }
      if (job) DrvFBEndDoc(job, 0, 0, 0, 0, 0);
      got[n] = spooler.StreamText();
    });
  for (auto& t : threads) t.join();
  Tarn5SetWorkerThreads(0);
  for (uint32_t n = 0; n < kJobs; ++n) EXPECT_TRUE(got[n] == expected[n]) << "job " << n;
}

// A job that ends in an abort after a sheet gives back its workers with the rest of it.
TEST(BandWorkers, AnAbortedJobStopsItsWorkers) {
  JobCase c = RandomJob(300);
  c.pages.push_back(c.pages.front());
  c.abortAfterFirstPage = true;
  const Played plain = Play(c, 0);
  ASSERT_TRUE(plain.ok);
  const Played threaded = Play(c, 8);
  EXPECT_TRUE(threaded.onWorkers);
  EXPECT_TRUE(threaded.ok);
  EXPECT_TRUE(threaded.stream == plain.stream);
}

// Without memory for the workers the job prints on its own thread and every call succeeds:
// the workers are something it can do without. The first sheet's end asks for the same memory
// with workers as without (tone tiles as the page is drawn) until the emission, where the job
// alone asks for its work area last and the job with workers asks for its pipeline's block
// and then its slots' areas instead.
TEST(BandWorkers, WithoutMemoryForTheWorkersTheJobPrintsAlone) {
  JobCase c;
  c.settings = PlainJobSettings();
  std::vector<uint8_t> page = {117, 0xF0, 0, 0, 0x80, 0x81};  // a grey
  for (uint16_t r = 0; r < 40; ++r) {
    page.insert(page.end(), {96, uint8_t(r * 150), uint8_t((r * 150) >> 8), 98, uint8_t(r * 90),
                             uint8_t((r * 90) >> 8), 84, 100, 0, 0x20, 0x03});
  }
  c.pages = {page, page};
  const platform::AllocationFailurePlan counting{};
  const Played plain = Play(c, 0, &counting);
  ASSERT_TRUE(plain.ok);
  ASSERT_GT(plain.requests, 0u);
  const uint32_t pipelineBlock = plain.requests;
  for (const uint32_t failing : {pipelineBlock, pipelineBlock + 1, pipelineBlock + 6}) {
    const platform::AllocationFailurePlan plan{.failOnly = failing};
    const Played threaded = Play(c, 4, &plan);
    EXPECT_FALSE(threaded.onWorkers) << "request " << failing;
    EXPECT_TRUE(threaded.ok) << "request " << failing;
    EXPECT_TRUE(threaded.stream == plain.stream) << "request " << failing;
  }
  // And with every request of the workers granted, they are used.
  const Played threaded = Play(c, 4, &counting);
  EXPECT_TRUE(threaded.onWorkers);
  EXPECT_TRUE(threaded.stream == plain.stream);
}

}  // namespace
}  // namespace tarn5

namespace tarn5 {
namespace {

// A picture of `count` colour columns of n / 4 four-byte samples and m dots, from the right
// edge at row m - 1, in blocks of eight columns.
std::vector<std::vector<uint8_t>> ColumnPicture(uint16_t n, uint16_t m, uint32_t count) {
  std::vector<std::vector<uint8_t>> blocks(1);
  std::vector<uint8_t>* dl = &blocks.back();
  dl->insert(dl->end(), {117, 0xCC, 0, 0, 0, 0x81, 96});
  Put16(*dl, m - 1u);
  dl->push_back(98);
  Put16(*dl, 4000);
  for (uint32_t c = 0; c < count; ++c) {
    if (c % 8 == 0) dl = &blocks.emplace_back();
    dl->insert(dl->end(), {4, 0, 8});
    Put16(*dl, n);
    Put16(*dl, m);
    for (uint32_t b = 0; b < 4u * n; ++b) dl->push_back(uint8_t(b * 7 + c * 13));
  }
  return blocks;
}

// A run whose working memory on the workers cannot be had is drawn on the job's thread, with
// the same dots and without a failure: here the second page's run wants more of it than the
// first page's run left, and requests that large are refused.
TEST(BandWorkers, ARunWithoutMemoryOnTheWorkersIsDrawnOnTheJobsThread) {
  const std::vector<std::vector<std::vector<uint8_t>>> pages = {ColumnPicture(64, 200, 512),
                                                                ColumnPicture(2040, 200, 512)};
  const auto play = [&](uint32_t workers, uint64_t* sharedOnSecondPage) {
    Tarn5SetWorkerThreads(workers);
    RecordingSpooler spooler;
    Settings s = PlainJobSettings();
    const auto at = [](const void* p) { return reinterpret_cast<uintptr_t>(p); };
    const uintptr_t job = DrvFBStartDoc(spooler.Handle(), 0, 0, 0, at(u"scratch"), at(s.data()));
    EXPECT_NE(job, 0u);
    for (std::size_t p = 0; job && p < pages.size(); ++p) {
      EXPECT_EQ(DrvFBStartPage(job, 0, 0, 0, 0, at(s.data())), 1);
      for (const std::vector<uint8_t>& block : pages[p])
        EXPECT_EQ(DrvFBWritePrinter(job, block.size(), 0, 0, 0, at(block.data())), 1);
      if (p == 0) {
        EXPECT_EQ(DrvFBEndPage(job, p + 1, 0, 0, 0, 0), 1);
        continue;
      }
      const uint64_t before = ColumnRunsDrawnOnWorkers();
      platform::ScopedAllocationFailure failing({.failAbove = 80 * 1024});
      EXPECT_EQ(DrvFBEndPage(job, p + 1, 0, 0, 0, 0), 1);
      *sharedOnSecondPage = ColumnRunsDrawnOnWorkers() - before;
    }
    if (job) EXPECT_EQ(DrvFBEndDoc(job, 0, 0, 0, 0, 0), 1);
    Tarn5SetWorkerThreads(0);
    return spooler.StreamText();
  };
  uint64_t plainShared = 0, threadedShared = 0;
  const std::string plain = play(0, &plainShared);
  const uint64_t before = ColumnRunsDrawnOnWorkers();
  const std::string threaded = play(4, &threadedShared);
  EXPECT_GT(ColumnRunsDrawnOnWorkers(), before) << "the first page's run is drawn on the workers";
  EXPECT_EQ(threadedShared, 0u);
  EXPECT_TRUE(threaded == plain);
}

}  // namespace
}  // namespace tarn5
