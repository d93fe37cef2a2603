// The order of effects of the entry points, watched through a recording spooler and a fake
// port device.
#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "include/byte_order.h"
#include "include/job_settings.h"
#include "include/job_state.h"
#include "include/tarn5um.h"
#include "page/plane_cache.h"
#include "platform/heap.h"
#include "platform/system_calls.h"
#include "tests/support/fake_port_device.h"
#include "tests/support/recording_spooler.h"
#include "tests/support/test_job.h"

namespace tarn5 {
namespace {

using testing::FakePortDevice;
using testing::RecordingSpooler;
using testing::Set32;
using Settings = std::array<uint8_t, kSettingsSize>;

uintptr_t Addr(const void* p) { return reinterpret_cast<uintptr_t>(p); }
JobState* StateOf(uintptr_t job) { return reinterpret_cast<JobState*>(job); }

void SetPortName(Settings& s, const char16_t* name) {
  for (std::size_t i = 0; name[i]; ++i) StoreLe16(&s[settings::PortName + 2 * i], name[i]);
}

int Occurrences(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Plays a job: each page is a StartPage with its settings and an EndPage.
struct Player {
  RecordingSpooler spooler;
  Settings settings = PlainJobSettings();
  uintptr_t job = 0;

  uintptr_t Start() {
    job = DrvFBStartDoc(spooler.Handle(), 0, 0, 0, Addr(u"test document"), Addr(settings.data()));
    return job;
  }
  void Page(uint32_t number, const Settings* pageSettings = nullptr) {
    const Settings& s = pageSettings ? *pageSettings : settings;
    ASSERT_EQ(DrvFBStartPage(job, 0, 0, 0, 0, Addr(s.data())), 1u);
    ASSERT_EQ(DrvFBEndPage(job, number, 0, 0, 0, 0), 1u);
  }
  uintptr_t End() { return DrvFBEndDoc(job, 0, 0, 0, 0, 0); }
};

TEST(StartDoc, PortRefusalReleasesThePortAndRefusesTheJob) {
  struct Case {
    const char16_t* port;
    uint8_t kind;
  } cases[] = {{u"USB001", 16}, {u"lpt1:", 1}, {u"LPT2:", 1}, {u"Usb003", 16}};
  for (const auto& c : cases) {
    FakePortDevice port;
    port.Answer(platform::kPortQueryRequest, {FakePortDevice::Reply::Byte(0x55)});
    Player p;
    SetPortName(p.settings, c.port);
    EXPECT_EQ(p.Start(), 0u);
    std::vector<FakePortDevice::Request> expected = {{platform::kPortQueryRequest, c.kind},
                                                     {platform::kPortReleaseRequest, c.kind}};
    EXPECT_EQ(port.requests, expected);
    EXPECT_TRUE(p.spooler.calls.empty());
  }
}

TEST(StartDoc, PortsThatMayBeUsed) {
  {
    FakePortDevice port;  // echoes the kind: granted
    Player p;
    SetPortName(p.settings, u"USB001");
    ASSERT_NE(p.Start(), 0u);
    EXPECT_EQ(port.RequestsWith(platform::kPortQueryRequest).size(), 1u);
    p.End();
    // The end of the job frees both port kinds.
    EXPECT_EQ(port.RequestsWith(platform::kPortReleaseRequest),
              (std::vector<FakePortDevice::Request>{{platform::kPortReleaseRequest, 1},
                                                    {platform::kPortReleaseRequest, 16}}));
  }
  {
    FakePortDevice port;
    Player p;
    SetPortName(p.settings, u"FILE:");  // neither kind: not asked at all
    ASSERT_NE(p.Start(), 0u);
    EXPECT_TRUE(port.RequestsWith(platform::kPortQueryRequest).empty());
    p.End();
  }
  {
    Player p;  // no port device installed: the port may be used
    SetPortName(p.settings, u"LPT1:");
    ASSERT_NE(p.Start(), 0u);
    p.End();
  }
}

TEST(StartDoc, RefusesWhatItCannotServeAndLeavesNothingAllocated) {
  RecordingSpooler spooler;
  auto s = PlainJobSettings();
  EXPECT_EQ(DrvFBStartDoc(spooler.Handle(), 0, 0, 0, Addr(u"x"), 0), 0u);
  EXPECT_EQ(DrvFBStartDoc(spooler.Handle(), 0, 0, 0, 0, Addr(s.data())), 0u);

  auto custom = PlainJobSettings();
  Set32(custom, settings::PaperIndex, 14);  // custom paper of no size
  EXPECT_EQ(DrvFBStartDoc(spooler.Handle(), 0, 0, 0, Addr(u"x"), Addr(custom.data())), 0u);

  auto poster = PlainJobSettings();
  Set32(poster, settings::PaperIndex, 2);  // legal
  Set32(poster, settings::Resolution, 1200);
  Set32(poster, settings::PosterTiles, 4);  // beyond 65535 rows
  EXPECT_EQ(DrvFBStartDoc(spooler.Handle(), 0, 0, 0, Addr(u"x"), Addr(poster.data())), 0u);

  {
    // No 4 MB display-list buffer: the job is refused; the sanitizer build sees any leak.
    platform::ScopedAllocationFailure noBuffer({.failAbove = kDisplayListBytes - 1});
    EXPECT_EQ(DrvFBStartDoc(spooler.Handle(), 0, 0, 0, Addr(u"x"), Addr(s.data())), 0u);
  }
  EXPECT_TRUE(spooler.calls.empty());
}

TEST(StartDoc, NullJobHandleDoesNothing) {
  EXPECT_EQ(DrvFBStartPage(0, 0, 0, 0, 0, 0), 0u);
  EXPECT_EQ(DrvFBWritePrinter(0, 4, 0, 0, 0, 0), 0u);
  EXPECT_EQ(DrvFBEndPage(0, 1, 0, 0, 0, 0), 0u);
  EXPECT_EQ(DrvFBEndDoc(0, 0, 0, 0, 0, 0), 0u);
  EXPECT_EQ(DrvFBAbort(0, 2, 0, 0, 0, 0), 0u);
  EXPECT_EQ(DrvFBUpdatePInfo(0, 0, 0, 0, 0, 0), 0u);
}

TEST(StartDoc, DocumentNameIsCutTo259Characters) {
  RecordingSpooler spooler;
  auto s = PlainJobSettings();
  std::u16string name(300, u'n');
  uintptr_t job = DrvFBStartDoc(spooler.Handle(), 0, 0, 0, Addr(name.c_str()), Addr(s.data()));
  ASSERT_NE(job, 0u);
  EXPECT_EQ(std::u16string(StateOf(job)->Spool.DocumentName), std::u16string(259, u'n'));
  EXPECT_EQ(std::u16string(StateOf(job)->Spool.DataType), u"RAW");
  DrvFBAbort(job, 0, 0, 0, 0, 0);
}

TEST(StartPage, AlternatePaperSwitchesOnceWithItsOwnPjlJob) {
  Player p;
  Set32(p.settings, settings::AltPaperSettings, 1);
  Set32(p.settings, settings::AltPaperIndex, 2);   // LEGAL
  Set32(p.settings, settings::AltPaperSource, 3);  // SECOND
  Set32(p.settings, settings::AltPaperType, 4);
  ASSERT_NE(p.Start(), 0u);
  for (uint32_t page = 1; page <= 3; ++page) p.Page(page);
  ASSERT_EQ(p.End(), 1u);
  const std::string text = p.spooler.StreamText();
  EXPECT_EQ(Occurrences(text, "$PJL PAGE A4 AUTO\r\n"), 1);
  EXPECT_EQ(Occurrences(text, "$PJL PAGE LEGAL SECOND\r\n"), 2);
  EXPECT_EQ(Occurrences(text, "$PJL JOB START\r\n"), 2);
  EXPECT_EQ(Occurrences(text, "$PJL EOJ\r\n"), 2);
  // The first PJL job ends before the first page on the new paper.
  EXPECT_LT(text.find("$PJL EOJ\r\n"), text.find("LEGAL"));
}

TEST(EndPage, FourUpEmitsFullSheetsAndTheLastHalfSheet) {
  Player p;
  Set32(p.settings, settings::PagesPerSheet, 4);
  ASSERT_NE(p.Start(), 0u);
  for (uint32_t page = 1; page <= 3; ++page) p.Page(page);
  EXPECT_EQ(Occurrences(p.spooler.StreamText(), "$PJL PRINT 4"), 0);
  EXPECT_EQ(StateOf(p.job)->PagesOnSheet, 3);
  p.Page(4);
  EXPECT_EQ(Occurrences(p.spooler.StreamText(), "$PJL PRINT 4"), 1);
  EXPECT_EQ(StateOf(p.job)->PagesOnSheet, 0);
  p.Page(5);
  p.Page(6);
  ASSERT_EQ(p.End(), 1u);
  EXPECT_EQ(Occurrences(p.spooler.StreamText(), "$PJL PRINT 4"), 2);
}

// Memory that cannot be committed: the mprotect that makes a chunk writable fails.
struct NoCommit {
  static inline bool failing = false;
  static int Mprotect(void* a, std::size_t n, int prot) {
    if (failing && prot != PROT_NONE) {
      errno = ENOMEM;
      return -1;
    }
    return platform::RealSystemCalls().mprotect(a, n, prot);
  }
};

// A sheet whose drawing found no memory is still sent, so that no page goes missing at the
// printer, but the pages that close it and a job end that sends it report failure; the next
// sheet starts clean.
TEST(EndPage, ASheetWhoseDrawingHadNoMemoryIsSentAndReported) {
  // Planes an earlier job parked hold memory already and would need no commit.
  ReleaseParkedPlanes();
  AllowParkedPlanes(false);
  struct AllowAgain {
    ~AllowAgain() { AllowParkedPlanes(true); }
  } allowAgain;
  platform::SystemCalls calls = platform::RealSystemCalls();
  calls.mprotect = &NoCommit::Mprotect;
  platform::ScopedSystemCalls seam(calls);
  for (uint32_t perSheet : {1u, 2u}) {
    SCOPED_TRACE(perSheet);
    Player p;
    Set32(p.settings, settings::PagesPerSheet, perSheet);
    ASSERT_NE(p.Start(), 0u);
    std::vector<uintptr_t> results;
    for (uint32_t page = 1; page <= 3; ++page) {
      NoCommit::failing = page != 2;
      // Each page's box in chunks of its own: memory an earlier sheet committed is kept.
      const uint16_t row = uint16_t(1000 * page);
      const uint8_t box[] = {117, 0xF0, 0, 0, 0, 0x81, 96, uint8_t(row), uint8_t(row >> 8),
                             84,  1,    0, 8, 0};
      EXPECT_EQ(DrvFBStartPage(p.job, 0, 0, 0, 0, Addr(p.settings.data())), 1u);
      EXPECT_EQ(DrvFBWritePrinter(p.job, sizeof box, 0, 0, 0, Addr(box)), 1u);
      results.push_back(DrvFBEndPage(p.job, page, 0, 0, 0, 0));
    }
    NoCommit::failing = false;
    results.push_back(p.End());
    // One page per sheet: pages 1 and 3 lost their box. Two: the first sheet holds pages 1
    // and 2 and the second, sent by the job's end, page 3.
    const std::vector<uintptr_t> expected =
        perSheet == 1 ? std::vector<uintptr_t>{0, 1, 0, 1} : std::vector<uintptr_t>{0, 0, 0, 0};
    EXPECT_EQ(results, expected);
    EXPECT_EQ(Occurrences(p.spooler.StreamText(), "$PJL PRINT 4"), perSheet == 1 ? 3 : 2);
  }
}

TEST(StartPage, ASheetInProgressIsNotSetUpAgain) {
  Player p;
  Set32(p.settings, settings::PagesPerSheet, 4);
  ASSERT_NE(p.Start(), 0u);
  p.Page(1);
  p.Page(2);
  JobState* job = StateOf(p.job);
  uint8_t* region = job->Planes[0].Region;
  ASSERT_NE(region, nullptr);
  const uint8_t box[] = {117, 0xF0, 0, 0, 0, 0x81, 84, 1, 0, 8, 0};
  DrvFBStartPage(p.job, 0, 0, 0, 0, Addr(p.settings.data()));
  DrvFBWritePrinter(p.job, sizeof box, 0, 0, 0, Addr(box));
  EXPECT_EQ(job->FillCount, sizeof box);  // not cleared by a sheet set-up
  EXPECT_EQ(job->Planes[0].Region, region);
  DrvFBEndPage(p.job, 3, 0, 0, 0, 0);
  p.End();
}

TEST(Abort, WritesTheTrailerOnlyForCountsAboveOne) {
  for (uint32_t count : {0u, 1u, 2u, 7u}) {
    Player p;
    ASSERT_NE(p.Start(), 0u);
    p.Page(1);
    EXPECT_EQ(DrvFBAbort(p.job, count, 0, 0, 0, 0), 1u);
    EXPECT_EQ(Occurrences(p.spooler.StreamText(), "$PJL EOJ\r\n"), count > 1 ? 1 : 0) << count;
  }
}

TEST(StartDoc, WatermarkCreateJobSendsNoPortRequestAndNoOutput) {
  // The watermark file goes to a system directory of this process's own.
  const std::string dir = ::testing::TempDir() + "tarn5_watermark_" + std::to_string(::getpid());
  std::filesystem::create_directories(dir);
  Tarn5SetSystemDirectory(dir.c_str());
  {
    FakePortDevice port;
    Player p;
    Set32(p.settings, settings::WatermarkMode, 1);
    SetPortName(p.settings, u"USB001");
    ASSERT_NE(p.Start(), 0u);
    p.Page(1);
    EXPECT_EQ(DrvFBEndDoc(p.job, 0, 0, 0, 0, 0), 1u);
    EXPECT_TRUE(port.requests.empty());
    EXPECT_TRUE(p.spooler.calls.empty());
  }
  Tarn5SetSystemDirectory(nullptr);
  std::filesystem::remove_all(dir);
}

TEST(UpdatePInfo, CompatibleChangeKeepsTheSheetAndAnIncompatibleOneSetsUpAgain) {
  Player p;
  Set32(p.settings, settings::PagesPerSheet, 2);
  ASSERT_NE(p.Start(), 0u);
  p.Page(1);
  JobState* job = StateOf(p.job);
  uint8_t* region = job->Planes[0].Region;
  ASSERT_NE(region, nullptr);

  Settings turned = p.settings;
  Set32(turned, settings::Orientation, 1);
  EXPECT_EQ(DrvFBUpdatePInfo(p.job, 0, 0, 0, 0, Addr(turned.data())), 1u);
  EXPECT_EQ(job->Planes[0].Region, region);
  EXPECT_EQ(job->Orientation, 1);
  EXPECT_EQ(job->PagesOnSheet, 1);
  EXPECT_EQ(Occurrences(p.spooler.StreamText(), "$PJL PRINT 4"), 0);

  Settings finer = turned;
  Set32(finer, settings::Resolution, 1200);
  EXPECT_EQ(DrvFBUpdatePInfo(p.job, 0, 0, 0, 0, Addr(finer.data())), 1u);
  EXPECT_EQ(job->Resolution, 1200);
  EXPECT_EQ(job->RowsPerPage, 13628);
  EXPECT_EQ(job->JobHeaderPending, 1);
  EXPECT_EQ(job->PagesOnSheet, 0);
  // The page already on the sheet was sent before the new set-up, not dropped.
  EXPECT_EQ(Occurrences(p.spooler.StreamText(), "$PJL PRINT 4"), 1);
  EXPECT_EQ(p.End(), 1u);
}

TEST(UpdatePInfo, SettingsTheStoreCannotHoldAreNotTaken) {
  Player p;
  ASSERT_NE(p.Start(), 0u);
  Settings huge = p.settings;
  Set32(huge, settings::Resolution, 1200);
  Set32(huge, settings::PosterTiles, 5);
  // Refused: the job keeps its set-up and the caller hears why.
  EXPECT_EQ(DrvFBUpdatePInfo(p.job, 0, 0, 0, 0, Addr(huge.data())), 0u);
  Tarn5Failure failure{};
  EXPECT_EQ(Tarn5LastFailure(p.job, &failure), uint32_t(TARN5_FAILURE_SETTINGS_UNUSABLE));
  EXPECT_EQ(failure.field, settings::PosterTiles);
  EXPECT_EQ(failure.value, 5u);
  EXPECT_EQ(StateOf(p.job)->Resolution, 600);
  EXPECT_NE(StateOf(p.job)->DisplayList, nullptr);
  p.Page(1);
  EXPECT_EQ(p.End(), 1u);
}

// The sheet still reaches the printer, blank, so that no sheet goes missing; its page's calls
// say that it could not be drawn, naming the field at fault.
TEST(StartPage, PageSettingsBeyondTheStoreGiveABlankSheetNotAFault) {
  Player p;
  ASSERT_NE(p.Start(), 0u);
  Settings custom = p.settings;
  Set32(custom, settings::PaperIndex, 14);  // custom paper, while the job's custom size is 0
  const uint8_t box[] = {117, 0xF0, 0, 0, 0, 0x81, 84, 10, 0, 100, 0};
  ASSERT_EQ(DrvFBStartPage(p.job, 0, 0, 0, 0, Addr(custom.data())), 0u);
  Tarn5Failure failure{};
  EXPECT_EQ(Tarn5LastFailure(p.job, &failure), uint32_t(TARN5_FAILURE_SETTINGS_UNUSABLE));
  EXPECT_EQ(failure.field, settings::CustomWidth);
  DrvFBWritePrinter(p.job, sizeof box, 0, 0, 0, Addr(box));
  ASSERT_EQ(DrvFBEndPage(p.job, 1, 0, 0, 0, 0), 0u);
  EXPECT_EQ(p.End(), 1u);
  EXPECT_EQ(Occurrences(p.spooler.StreamText(), "$PJL PRINT 4"), 1);
}

// Each thread serves a job of its own; the current job and raster operation are per thread.
TEST(Threads, SeparateJobsOnSeparateThreadsDoNotMix) {
  const uint8_t box[] = {117, 0xF0, 0, 0, 0, 0x81, 84, 1, 0, 64, 0};
  auto play = [&](std::string* out, bool mono) {
    Player p;
    if (mono) Set32(p.settings, settings::MonoMode, 1);
    if (!p.Start()) return;
    for (uint32_t page = 1; page <= 20; ++page) {
      DrvFBStartPage(p.job, 0, 0, 0, 0, Addr(p.settings.data()));
      DrvFBWritePrinter(p.job, sizeof box, 0, 0, 0, Addr(box));
      DrvFBEndPage(p.job, page, 0, 0, 0, 0);
    }
    p.End();
    *out = p.spooler.StreamText();
  };
  std::string alone[2], together[2];
  play(&alone[0], false);
  play(&alone[1], true);
  std::thread a(play, &together[0], false), b(play, &together[1], true);
  a.join();
  b.join();
  EXPECT_EQ(together[0], alone[0]);
  EXPECT_EQ(together[1], alone[1]);
}

}  // namespace
}  // namespace tarn5

namespace tarn5 {
namespace {

void SetOverlayName(Settings& s, const std::string& path) {
  for (std::size_t i = 0; i < path.size(); ++i) s[settings::OverlayName + 2 * i] = uint8_t(path[i]);
}

// The overlay mode is decided from the file and written back into the caller's record.
TEST(StartDoc, OverlayModeFollowsTheOverlayFile) {
  // Named for the process: test runs of other builds may run beside this one.
  const std::string pid = std::to_string(::getpid());
  const std::string existing = ::testing::TempDir() + "tarn5_overlay_present_" + pid + ".ovl";
  const std::string missing = ::testing::TempDir() + "tarn5_overlay_missing_" + pid + ".ovl";
  std::FILE* f = std::fopen(existing.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  std::remove(missing.c_str());
  struct Case {
    const std::string* path;
    uint32_t asked, decided;
  } cases[] = {{&existing, 0, 2}, {&existing, 1, 2}, {&missing, 1, 1}, {&missing, 0, 0}};
  for (const auto& c : cases) {
    Player p;
    if (c.path) SetOverlayName(p.settings, *c.path);
    Set32(p.settings, settings::OverlayMode, c.asked);
    // No prompt handler: the create prompt counts as Cancel, so no file is made.
    ASSERT_NE(p.Start(), 0u);
    EXPECT_EQ(StateOf(p.job)->OverlayMode, c.decided);
    DrvFBAbort(p.job, 0, 0, 0, 0, 0);
    EXPECT_FALSE(std::filesystem::exists(missing));
    EXPECT_EQ(LoadLe32(p.settings.data() + settings::OverlayMode), c.decided) << *c.path;
  }
  Player none;  // no name: no overlay, whatever was asked
  Set32(none.settings, settings::OverlayMode, 1);
  ASSERT_NE(none.Start(), 0u);
  EXPECT_EQ(LoadLe32(none.settings.data() + settings::OverlayMode), 0u);
  DrvFBAbort(none.job, 0, 0, 0, 0, 0);
  std::remove(existing.c_str());
}

}  // namespace
}  // namespace tarn5

namespace tarn5 {
namespace {

TEST(StartDoc, NoPagesPerSheetMeansOne) {
  Player p;
  Set32(p.settings, settings::PagesPerSheet, 0);
  ASSERT_NE(p.Start(), 0u);
  EXPECT_EQ(StateOf(p.job)->PagesPerSheet, 1);
  p.Page(1);
  p.Page(2);
  EXPECT_EQ(Occurrences(p.spooler.StreamText(), "$PJL PRINT 4"), 2);
  // The same settings again are no change of the pages per sheet.
  EXPECT_EQ(DrvFBUpdatePInfo(p.job, 0, 0, 0, 0, Addr(p.settings.data())), 1u);
  EXPECT_EQ(StateOf(p.job)->JobHeaderPending, 0);
  EXPECT_EQ(p.End(), 1u);
}

}  // namespace
}  // namespace tarn5
