// Whole jobs through a spooler that misbehaves: one that takes only part of each write still
// receives the stream byte for byte, and one whose write fails makes the entry points that
// send a sheet or end the job report it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "include/tarn5um.h"
#include "jobfiles/job_description.h"
#include "jobfiles/job_player.h"
#include "tests/support/case_rng.h"
#include "tests/support/recording_spooler.h"
#include "tests/support/test_job.h"

namespace tarn5 {
namespace {

using testing::CaseRng;
using testing::RecordingSpooler;
using testing::SpoolerCall;

std::string Example(const char* name) {
  return std::string(TARN5_SOURCE_DIR) + "/examples/" + name;
}

// Two colour pages (text, greys and hatches: raster blocks large and small), the second after
// a paper change, and a monochrome page: plain jobs the examples do not already cover.
const char* const kTwoPaperJob = R"(start-doc "short writes"
start-page
write dl
  rop-colour 0xF0 0x81800000
  row 100
  col 100
  rect 1500 3000
  colour 0x85000002
  row 1800
  rect 900 2500
end
end-page 1
PaperIndex = 1
update-settings
start-page
write dl
  rop-colour 0xF0 0x87FF40A0
  row 40
  col 40
  rect 3000 2000
end
end-page 2
end-doc
)";

tools::JobDescription Job(const std::string& which) {
  tools::JobDescription job;
  std::string error;
  const bool ok = which.empty() ? tools::ParseJobDescription(kTwoPaperJob, "two.job",
                                                             TARN5_SOURCE_DIR, job, error)
                                : tools::LoadJobDescription(Example(which.c_str()), job, error);
  EXPECT_TRUE(ok) << error;
  return job;
}

tools::PlayResult Play(const tools::JobDescription& job, RecordingSpooler& spooler) {
  return tools::PlayJob(job, spooler.Handle(), tools::ModuleEntryPoints(), {});
}

// How much of each write the spooler takes (at least one byte, at most the length).
struct ShortTake {
  const char* name;
  uint32_t (*take)(CaseRng& rng, uint32_t length);
};

// clang-format off
const ShortTake kShortTakes[] = {
    {"one byte", [](CaseRng&, uint32_t) { return 1u; }},
    {"half", [](CaseRng&, uint32_t length) { return (length + 1) / 2; }},
    {"random", [](CaseRng& rng, uint32_t length) { return 1 + rng.Below(length); }},
};
// clang-format on

TEST(SpoolerFaults, ShortWritesDeliverTheStreamOfASpoolerThatTakesEverything) {
  for (const char* which : {"", "text_and_rects_colour.job", "text_and_rects_mono.job"}) {
    const tools::JobDescription job = Job(which);
    RecordingSpooler whole;
    ASSERT_TRUE(Play(job, whole).ok) << which;
    const std::vector<uint8_t> expected = whole.Stream();
    ASSERT_GT(expected.size(), 4096u);
    for (const ShortTake& t : kShortTakes) {
      for (uint32_t n = 1; n <= 3; ++n) {
        SCOPED_TRACE(std::string(which) + ", " + t.name + ", case " + std::to_string(n));
        CaseRng rng{n};
        RecordingSpooler part;
        part.take = [&](int, uint32_t length) { return t.take(rng, length); };
        const tools::PlayResult result = Play(job, part);
        EXPECT_TRUE(result.ok) << result.failure;
        EXPECT_EQ(part.Stream(), expected);
        EXPECT_EQ(part.Count(SpoolerCall::EndDoc), 0);
      }
    }
  }
}

// A black rectangle: each page's sheet leaves in one flush, and the trailer in one more.
const std::vector<uint8_t> kRectangle = {117, 0xF0, 0x00, 0x00, 0x00, 0x81,  // rop F0, black
                                         84,  0x01, 0x00, 0x40, 0x00};       // 1 row x 64

struct Results {
  std::vector<uintptr_t> pages;  // DrvFBEndPage of each page
  uintptr_t end;                 // DrvFBEndDoc, or DrvFBAbort when `abortCount` is given
};

Results PlayPages(RecordingSpooler& spooler, int pages, int abortCount = -1) {
  auto settings = PlainJobSettings();
  const auto record = reinterpret_cast<uintptr_t>(settings.data());
  const char16_t name[] = u"faults";
  const uintptr_t job =
      DrvFBStartDoc(spooler.Handle(), 0, 0, 0, reinterpret_cast<uintptr_t>(name), record);
  EXPECT_NE(job, 0u);
  Results r{};
  for (int page = 1; page <= pages; ++page) {
    EXPECT_EQ(DrvFBStartPage(job, 0, 0, 0, 0, record), 1u);
    EXPECT_EQ(DrvFBWritePrinter(job, kRectangle.size(), 0, 0, 0,
                                reinterpret_cast<uintptr_t>(kRectangle.data())),
              1u);
    r.pages.push_back(DrvFBEndPage(job, page, 0, 0, 0, 0));
  }
  r.end =
      abortCount < 0 ? DrvFBEndDoc(job, 0, 0, 0, 0, 0) : DrvFBAbort(job, abortCount, 0, 0, 0, 0);
  return r;
}

// The sheet whose bytes were lost, every later one and the job's end report failure; the
// channel stays shut (no spooler call after the shut-down) and the job still ends cleanly.
TEST(SpoolerFaults, FailedWriteIsReportedByTheSheetsAndTheEndOfTheJob) {
  struct Case {
    const char* name;
    int failWrite;
    int abortCount;  // -1: DrvFBEndDoc
    std::vector<uintptr_t> pages;
    uintptr_t end;
    const char* trace;
  };
  // clang-format off
  const Case cases[] = {
      {"no failure", 0, -1, {1, 1, 1}, 1, "W W W W"},
      {"the first sheet", 1, -1, {0, 0, 0}, 0, "W P D C"},
      {"the second sheet", 2, -1, {1, 0, 0}, 0, "W W P D C"},
      {"the trailer", 4, -1, {1, 1, 1}, 0, "W W W W P D C"},
      {"abort asking for the trailer, which fails", 3, 2, {1, 1}, 0, "W W W P D C"},
      {"abort asking for the trailer after a lost sheet", 2, 2, {1, 0}, 0, "W W P D C"},
      {"abort asking for the trailer", 0, 2, {1, 1}, 1, "W W W"},
      {"abort without a trailer after a lost sheet", 2, 0, {1, 0}, 1, "W W P D C"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingSpooler spooler;
    spooler.failWriteNumber = c.failWrite;
    const Results r = PlayPages(spooler, int(c.pages.size()), c.abortCount);
    EXPECT_EQ(r.pages, c.pages);
    EXPECT_EQ(r.end, c.end);
    EXPECT_EQ(spooler.Trace(), c.trace);
  }
}

}  // namespace
}  // namespace tarn5
