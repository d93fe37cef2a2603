// Jobs on many threads hand their planes on to one another through the process's parked
// planes: every stream must come out as when the job is played alone on fresh planes.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "include/job_settings.h"
#include "include/tarn5um.h"
#include "page/plane_cache.h"
#include "tests/support/case_rng.h"
#include "tests/support/dl_bytes.h"
#include "tests/support/recording_spooler.h"
#include "tests/support/test_job.h"

namespace tarn5 {
namespace {

using testing::CaseRng;
using testing::Put16;
using testing::RecordingSpooler;
using testing::Set32;

// A sheet of random rectangles in random colours: many chunks of every plane inked, so that a
// chunk left uncleared or handed to two jobs at once shows in the stream.
std::vector<uint8_t> RandomSheet(CaseRng& rng) {
  std::vector<uint8_t> dl;
  for (int i = 0; i < 16; ++i) {
    dl.push_back(117);
    dl.push_back(0xF0);
    Put16(dl, rng.Next() & 0xFFFF);
    Put16(dl, 0x8100 | (rng.Next() & 0xFF));
    dl.push_back(96);
    Put16(dl, rng.Below(6000));
    dl.push_back(98);
    Put16(dl, rng.Below(4000));
    dl.push_back(84);
    Put16(dl, 1 + rng.Below(400));
    Put16(dl, 1 + rng.Below(900));
  }
  return dl;
}

// Job `n` through the entry points: every third one monochrome, one to three sheets.
std::string PlayJob(uint32_t n) {
  auto settings = PlainJobSettings();
  if (n % 3 == 2) Set32(settings, settings::MonoMode, 1);
  const auto s = reinterpret_cast<uintptr_t>(settings.data());
  RecordingSpooler spooler;
  CaseRng rng(n + 1);
  static const char16_t kName[] = u"parked";
  const uintptr_t handle =
      DrvFBStartDoc(spooler.Handle(), 0, 0, 0, reinterpret_cast<uintptr_t>(kName), s);
  if (!handle) return "no job";
  const uint32_t sheets = 1 + n % 3;
  for (uint32_t page = 1; page <= sheets; ++page) {
    DrvFBStartPage(handle, 0, 0, 0, 0, s);
    const auto dl = RandomSheet(rng);
    DrvFBWritePrinter(handle, dl.size(), 0, 0, 0, reinterpret_cast<uintptr_t>(dl.data()));
    DrvFBEndPage(handle, page, 0, 0, 0, 0);
  }
  DrvFBEndDoc(handle, 0, 0, 0, 0, 0);
  return spooler.StreamText();
}

TEST(ParkedPlanes, JobsOnThreadsTakingEachOthersPlanesSendTheirPlainStreams) {
  constexpr uint32_t kJobs = 48;
  constexpr uint32_t kThreads = 8;
  ReleaseParkedPlanes();
  AllowParkedPlanes(false);
  std::vector<std::string> expected;
  for (uint32_t n = 0; n < kJobs; ++n) expected.push_back(PlayJob(n));
  AllowParkedPlanes(true);

  std::vector<std::string> got(kJobs);
  for (int round = 0; round < 2; ++round) {
    std::vector<std::thread> threads;
    for (uint32_t t = 0; t < kThreads; ++t)
      threads.emplace_back([t, &got] {
        for (uint32_t n = t; n < kJobs; n += kThreads) got[n] = PlayJob(n);
      });
    for (auto& thread : threads) thread.join();
    for (uint32_t n = 0; n < kJobs; ++n)
      EXPECT_EQ(got[n], expected[n]) << "round " << round << " job " << n;
  }
  const ParkedPlanesCount parked = CountParkedPlanes();
  EXPECT_GE(parked.entries, 1u);
  EXPECT_LE(parked.bytes, kParkedBytesLimit);
  ReleaseParkedPlanes();
  EXPECT_EQ(CountParkedPlanes().entries, 0u);
}

}  // namespace
}  // namespace tarn5
