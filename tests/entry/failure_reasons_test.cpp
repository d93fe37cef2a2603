// Reasons across the C boundary, the live-job list, and jobs run with every allocation failing
// in turn.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "dltext/dl_text.h"
#include "include/display_list_ops.h"
#include "include/job_settings.h"
#include "include/tarn5um.h"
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

// The entry points take pointers and handles alike as uintptr_t, so each pointer argument in these
// tests goes through this cast.
uintptr_t Addr(const void* p) { return reinterpret_cast<uintptr_t>(p); }

// Argument five is the document name and argument six the settings. The result is the new job's
// handle, or 0 for a refused start, in which case the reason has to be read from the printer.
uintptr_t Start(RecordingSpooler& spooler, Settings& s) {
  return DrvFBStartDoc(spooler.Handle(), 0, 0, 0, Addr(u"reasons"), Addr(s.data()));
}

// Reads a job's reason both ways, as the return value and in the structure, and expects the two to
// agree. The comparison takes failure.reason by reference, so it sees what the call stored, not
// the initial zero.
Tarn5Failure LastFailure(uintptr_t job = 0) {
  Tarn5Failure failure{};
  EXPECT_EQ(Tarn5LastFailure(job, &failure), failure.reason);
  return failure;
}

// What the printer keeps of the last job started on it: a refusal, or the job's end.
Tarn5Failure PrinterFailure(uintptr_t printer) {
  Tarn5Failure failure{};
  EXPECT_EQ(Tarn5PrinterLastFailure(printer, &failure), failure.reason);
  return failure;
}

// Writes UTF-16 code units, low byte first, straight into the settings bytes. No terminator is
// written, so the name ends properly only if the settings already hold zeros after it.
void SetPortName(Settings& s, const char16_t* name) {
  for (std::size_t i = 0; name[i]; ++i) {
    s[settings::PortName + 2 * i] = uint8_t(name[i]);
    s[settings::PortName + 2 * i + 1] = uint8_t(name[i] >> 8);
  }
}

// One row: an edit made to otherwise plain settings, and the failure record it must lead to. The
// edits are lambdas without captures, which is what lets them convert to a plain function pointer.
struct Refusal {
  const char* what;
  void (*change)(Settings&);
  // The field is the offset of the settings slot at fault. For the settings refusals below the
  // value is what that slot held; for the port refusals it is a number, not the name.
  uint32_t reason, field, value;
};

// A refused start returns no job handle to ask, so each row reads its reason back through the
// printer handle.
TEST(Reasons, EveryRefusedStartDocKeepsItsReasonForTheThread) {
  const Refusal refusals[] = {
      {"USB port in use", [](Settings& s) { SetPortName(s, u"USB001"); }, TARN5_FAILURE_PORT_IN_USE,
       settings::PortName, 16},
      {"parallel port in use", [](Settings& s) { SetPortName(s, u"lpt1:"); },
       TARN5_FAILURE_PORT_IN_USE, settings::PortName, 1},
      {"custom paper of no width",
       [](Settings& s) {
         Set32(s, settings::PaperIndex, 14);
         // The height is usable and the width is left as the plain settings have it, so the width
         // is what gets reported, with value 0.
         Set32(s, settings::CustomHeight, 1000);
       },
       TARN5_FAILURE_SETTINGS_UNUSABLE, settings::CustomWidth, 0},
      {"custom paper too tall",
       [](Settings& s) {
         Set32(s, settings::PaperIndex, 14);
         // A usable width keeps the width from being refused first, which leaves the height as the
         // slot at fault.
         Set32(s, settings::CustomWidth, 1000);
         Set32(s, settings::Resolution, 1200);
         Set32(s, settings::CustomHeight, 40000);
       },
       TARN5_FAILURE_SETTINGS_UNUSABLE, settings::CustomHeight, 40000},
      {"poster beyond 65535 rows",
       [](Settings& s) {
         // Legal paper is 14 inches long: 14 x 1200 gives 16800 rows, and four tiles down make
         // 67200, past the 65535 limit. The poster slot is blamed, not the paper or the
         // resolution.
         Set32(s, settings::PaperIndex, 2);
         Set32(s, settings::Resolution, 1200);
         Set32(s, settings::PosterTiles, 4);
       },
       TARN5_FAILURE_SETTINGS_UNUSABLE, settings::PosterTiles, 4},
  };
  for (const Refusal& r : refusals) {
    FakePortDevice port;
    port.Answer(platform::kPortQueryRequest, {FakePortDevice::Reply::Byte(0x55)});
    RecordingSpooler spooler;
    // Fresh settings, port and spooler for each row, so that no edit or recorded call carries over
    // into the next one.
    Settings s = PlainJobSettings();
    r.change(s);
    EXPECT_EQ(Start(spooler, s), 0u) << r.what;
    const Tarn5Failure f = PrinterFailure(spooler.Handle());
    EXPECT_EQ(f.reason, r.reason) << r.what;
    EXPECT_EQ(f.field, r.field) << r.what;
    EXPECT_EQ(f.value, r.value) << r.what;
    // The refusal must come before the spooler has been called at all, so that no half-started
    // document is left behind.
    EXPECT_TRUE(spooler.calls.empty()) << r.what;
    // Only a port refusal asks the port device anything.
    if (r.reason != TARN5_FAILURE_PORT_IN_USE) {
      EXPECT_TRUE(port.requests.empty()) << r.what;
    }
  }
}

TEST(Reasons, ModesThatPrintRunThrough) {
  struct Case {
    const char* what;
    uint32_t field, value;
  } cases[] = {{"several-up", settings::PagesPerSheet, 4},
               {"alternate paper", settings::AltPaperSettings, 1},
               {"page borders", settings::PageBorders, 1},
               {"posters", settings::PosterTiles, 2},
               {"colour matching asked", settings::ColourMatchMode, 2},
               {"watermark mode beyond 2 means none", settings::WatermarkMode, 3},
               {"booklet", settings::BookletMode, 1},
               {"booklet mode other than 1 means none", settings::BookletMode, 3},
               {"manual duplex", settings::ManualDuplexMode, 2}};
  for (const Case& c : cases) {
    RecordingSpooler spooler;
    Settings s = PlainJobSettings();
    // One slot differs from the plain settings in each case, so a failure points straight at that
    // mode.
    Set32(s, c.field, c.value);
    const uintptr_t job = Start(spooler, s);
    ASSERT_NE(job, 0u) << c.what;
    // A null structure pointer is allowed here: the reason still comes back as the return value.
    EXPECT_EQ(Tarn5LastFailure(job, nullptr), uint32_t(TARN5_FAILURE_NONE)) << c.what;
    EXPECT_EQ(DrvFBStartPage(job, 0, 0, 0, 0, Addr(s.data())), 1u);
    EXPECT_EQ(DrvFBEndPage(job, 1, 0, 0, 0, 0), 1u);
    EXPECT_EQ(DrvFBEndDoc(job, 0, 0, 0, 0, 0), 1u) << c.what;
  }
}

// A page that takes longer paper at a higher resolution under a poster puts its enlarged sheet
// out of the plane store's reach (legal at 1200 dpi, 4 x 4: 67200 rows): the sheet still goes out,
// blank, so that no sheet goes missing, but the calls of its page fail with the reason and the
// field at fault instead of reporting it printed.
TEST(Reasons, ASheetOutOfReachAtItsPageIsSentBlankAndReported) {
  RecordingSpooler spooler;
  Settings s = PlainJobSettings();
  // At the plain settings' own paper and resolution a poster of 4 is within reach, so the job
  // itself starts; it is the page's settings below that go too far.
  Set32(s, settings::PosterTiles, 4);
  const uintptr_t job = Start(spooler, s);
  ASSERT_NE(job, 0u);
  Settings page = s;
  Set32(page, settings::PaperIndex, 2);
  Set32(page, settings::Resolution, 1200);
  EXPECT_EQ(DrvFBStartPage(job, 0, 0, 0, 0, Addr(page.data())), 0u);
  Tarn5Failure f = LastFailure(job);
  EXPECT_EQ(f.reason, uint32_t(TARN5_FAILURE_SETTINGS_UNUSABLE));
  EXPECT_EQ(f.field, settings::PosterTiles);
  EXPECT_EQ(f.value, 4u);
  // The end of the page must fail as well, since a caller that ignored the result of the page
  // start would otherwise take the blank sheet for a printed one.
  EXPECT_EQ(DrvFBEndPage(job, 1, 0, 0, 0, 0), 0u);
  EXPECT_EQ(LastFailure(job).reason, uint32_t(TARN5_FAILURE_SETTINGS_UNUSABLE));
  // The next page is back within reach and prints as usual.
  EXPECT_EQ(DrvFBStartPage(job, 0, 0, 0, 0, Addr(s.data())), 1u);
  EXPECT_EQ(DrvFBEndPage(job, 2, 0, 0, 0, 0), 1u);
  EXPECT_EQ(DrvFBEndDoc(job, 0, 0, 0, 0, 0), 1u);
  const std::string text = spooler.StreamText();
  EXPECT_NE(text.find("$PJL PRINT 4\r\n"), std::string::npos);
}

TEST(Reasons, MissingArgumentsAndTheirPositions) {
  RecordingSpooler spooler;
  Settings s = PlainJobSettings();
  // For a missing argument the field is its position, counted from one with the handle as the
  // first: the name gives 5 and the settings give 6.
  EXPECT_EQ(DrvFBStartDoc(spooler.Handle(), 0, 0, 0, 0, Addr(s.data())), 0u);
  EXPECT_EQ(PrinterFailure(spooler.Handle()).field, 5u);
  EXPECT_EQ(DrvFBStartDoc(spooler.Handle(), 0, 0, 0, Addr(u"x"), 0), 0u);
  EXPECT_EQ(PrinterFailure(spooler.Handle()).reason, uint32_t(TARN5_FAILURE_BAD_ARGUMENT));
  EXPECT_EQ(PrinterFailure(spooler.Handle()).field, 6u);
  const uintptr_t job = Start(spooler, s);
  ASSERT_NE(job, 0u);
  EXPECT_EQ(DrvFBStartPage(job, 0, 0, 0, 0, 0), 0u);
  EXPECT_EQ(LastFailure(job).reason, uint32_t(TARN5_FAILURE_BAD_ARGUMENT));
  // A length of 8 with no block behind it must be refused before anything is read.
  EXPECT_EQ(DrvFBWritePrinter(job, 8, 0, 0, 0, 0), 0u);
  // The refused calls have not ended the job: it is still live, and the abort succeeds.
  EXPECT_EQ(DrvFBAbort(job, 0, 0, 0, 0, 0), 1u);
}

TEST(Reasons, ARefusedSpoolerWriteStaysWithTheJobAndPassesToItsPrinterAtItsEnd) {
  RecordingSpooler spooler;
  // The start of the document and of the page both succeed below, so the write that is refused is
  // first made while the page ends.
  spooler.failWriteNumber = 1;
  Settings s = PlainJobSettings();
  const uintptr_t job = Start(spooler, s);
  ASSERT_NE(job, 0u);
  ASSERT_EQ(DrvFBStartPage(job, 0, 0, 0, 0, Addr(s.data())), 1u);
  // The sheet never reached the printer: the call that sent it fails, and says why.
  EXPECT_EQ(DrvFBEndPage(job, 1, 0, 0, 0, 0), 0u);
  const Tarn5Failure f = LastFailure(job);
  EXPECT_EQ(f.reason, uint32_t(TARN5_FAILURE_SPOOLER_WRITE));
  EXPECT_GT(f.value, 0u);
  // The job is over even though this returns 0. Its reason has to move to the printer now, because
  // the job handle can no longer be asked.
  EXPECT_EQ(DrvFBEndDoc(job, 0, 0, 0, 0, 0), 0u);
  EXPECT_EQ(PrinterFailure(spooler.Handle()).reason, uint32_t(TARN5_FAILURE_SPOOLER_WRITE));
  // The ended job's handle, like any other that is not a live job, is refused for that.
  EXPECT_EQ(DrvFBEndDoc(0, 0, 0, 0, 0, 0), 0u);
  EXPECT_EQ(LastFailure().reason, uint32_t(TARN5_FAILURE_NOT_A_JOB));
  EXPECT_EQ(LastFailure(job).reason, uint32_t(TARN5_FAILURE_NOT_A_JOB));
}

TEST(Reasons, AFileThatCannotBeClosedCleanlyIsReported) {
  const std::string path = ::testing::TempDir() + "tarn5_close_fails.prn";
  const uintptr_t printer = Tarn5OpenPrinterFile(path.c_str());
  ASSERT_NE(printer, 0u);
  // A copy of the real table with one entry replaced, so every other system call keeps working.
  platform::SystemCalls calls = platform::RealSystemCalls();
  calls.close = [](int fd) {
    // The descriptor is really closed first, so the test leaks nothing. errno is set afterwards
    // because the real close may change it.
    platform::RealSystemCalls().close(fd);
    errno = EIO;
    return -1;
  };
  {
    platform::ScopedSystemCalls failing(calls);
    // Cleared so that the EIO seen below can come only from this close. It is checked after the
    // scope has ended, so putting the real calls back must leave errno alone.
    errno = 0;
    EXPECT_EQ(Tarn5ClosePrinterHandle(printer), 0);
  }
  EXPECT_EQ(errno, EIO);
  std::remove(path.c_str());
}

TEST(Reasons, EveryReasonHasItsOwnText) {
  std::set<std::string> texts;
  // Relies on the reasons being consecutive numbers with this one last; a reason added after it is
  // not covered until the bound moves.
  for (uint32_t r = TARN5_FAILURE_NONE; r <= TARN5_FAILURE_OVERLAY_UNUSABLE; ++r) {
    const char* text = Tarn5FailureText(r);
    ASSERT_NE(text, nullptr);
    // Inserting into the set reports false for a text already there, which is how two reasons
    // sharing one text are caught.
    EXPECT_TRUE(texts.insert(text).second) << text;
  }
  EXPECT_STREQ(Tarn5FailureText(1000), "unknown failure");
}

// Every entry point, given a handle that is not a live job.
void ExpectNoJob(uintptr_t handle, const char* what) {
  Settings s = PlainJobSettings();
  // A complete two-byte command; the length passed below is 2. The other arguments are valid too,
  // so the handle is the one thing left to refuse.
  const uint8_t block[4] = {op::SetRop, 0xF0, 0, 0};
  const uintptr_t results[] = {
      DrvFBStartPage(handle, 0, 0, 0, 0, Addr(s.data())),
      DrvFBWritePrinter(handle, 2, 0, 0, 0, Addr(block)),
      DrvFBEndPage(handle, 1, 0, 0, 0, 0),
      DrvFBUpdatePInfo(handle, 0, 0, 0, 0, Addr(s.data())),
      DrvFBEndDoc(handle, 0, 0, 0, 0, 0),
      DrvFBAbort(handle, 2, 0, 0, 0, 0),
  };
  for (uintptr_t r : results) EXPECT_EQ(r, 0u) << what;
  const Tarn5Failure f = LastFailure(handle);
  EXPECT_EQ(f.reason, uint32_t(TARN5_FAILURE_NOT_A_JOB)) << what;
  // The value has 32 bits, so a longer handle is cut to its low half: all ones is reported as
  // 0xFFFFFFFF.
  EXPECT_EQ(f.value, uint32_t(handle)) << what;
}

TEST(LiveJobs, HandlesThatAreNotLiveJobsReachNothing) {
  RecordingSpooler spooler;
  Settings s = PlainJobSettings();
  const uintptr_t ended = Start(spooler, s);
  ASSERT_NE(ended, 0u);
  EXPECT_EQ(DrvFBEndDoc(ended, 0, 0, 0, 0, 0), 1u);
  // Taken after the first job's end. The job started and aborted below has no pages and must add
  // nothing, or the comparison at the end of the probes fails.
  const std::size_t bytesAfterEnd = spooler.Stream().size();
  ExpectNoJob(ended, "a second DrvFBEndDoc, or anything after it");

  const uintptr_t aborted = Start(spooler, s);
  ASSERT_NE(aborted, 0u);
  EXPECT_EQ(DrvFBAbort(aborted, 0, 0, 0, 0, 0), 1u);
  ExpectNoJob(aborted, "after DrvFBAbort");

  // Made up: foreign memory that looks like nothing, an odd address, a small number.
  std::vector<uint8_t> foreign(sizeof(JobState) + 64, 0xA5);
  ExpectNoJob(Addr(foreign.data()), "foreign memory");
  // The buffer is 64 bytes longer than a JobState, so even one byte in there is a whole job's
  // worth of readable memory: the refusal has to come from the address, not from a crash.
  ExpectNoJob(Addr(foreign.data()) + 1, "an odd address");
  ExpectNoJob(42, "a small number");
  ExpectNoJob(~uintptr_t(0), "all ones");
  // Nothing more reached the printer.
  EXPECT_EQ(spooler.Stream().size(), bytesAfterEnd);

  // A live job next to them still works, and its handle is its block's address.
  const uintptr_t live = Start(spooler, s);
  ASSERT_NE(live, 0u);
  EXPECT_EQ(reinterpret_cast<JobState*>(live)->Spool.Open, 1);
  EXPECT_EQ(DrvFBEndDoc(live, 0, 0, 0, 0, 0), 1u);
}

// A spooler whose write calls back into the module for the job being served.
struct Reentry {
  uintptr_t job = 0;
  // Starts as 1, a success, so the test fails if the write is never called or the inner call is
  // let through.
  uintptr_t innerResult = 1;
  uint32_t innerReason = 0;
  static int Write(void* ctx, const void*, uint32_t length, uint32_t* written) {
    auto& r = *static_cast<Reentry*>(ctx);
    // Runs while the outer DrvFBEndPage is still on the stack, so the job is busy on this very
    // thread; waiting for it here would never end.
    r.innerResult = DrvFBEndPage(r.job, 2, 0, 0, 0, 0);
    r.innerReason = Tarn5LastFailure(r.job, nullptr);
    *written = length;
    // Reports the whole block as written, so that the outer call can succeed and the inner refusal
    // is the only failure.
    return 1;
  }
  static int Ok(void*) { return 1; }
};

TEST(LiveJobs, AJobServesOneCallAtATime) {
  Reentry reentry;
  Tarn5Spooler calls{&reentry, &Reentry::Write, nullptr, &Reentry::Ok, &Reentry::Ok, &Reentry::Ok};
  const uintptr_t printer = Tarn5OpenPrinter(&calls);
  ASSERT_NE(printer, 0u);
  Settings s = PlainJobSettings();
  reentry.job = DrvFBStartDoc(printer, 0, 0, 0, Addr(u"x"), Addr(s.data()));
  ASSERT_NE(reentry.job, 0u);
  ASSERT_EQ(DrvFBStartPage(reentry.job, 0, 0, 0, 0, Addr(s.data())), 1u);
  // The refused inner call must not spoil the outer one, which still reports its page as printed.
  EXPECT_EQ(DrvFBEndPage(reentry.job, 1, 0, 0, 0, 0), 1u);
  EXPECT_EQ(reentry.innerResult, 0u);
  EXPECT_EQ(reentry.innerReason, uint32_t(TARN5_FAILURE_JOB_BUSY));
  EXPECT_EQ(DrvFBEndDoc(reentry.job, 0, 0, 0, 0, 0), 1u);
  Tarn5ClosePrinterHandle(printer);
}

TEST(LiveJobs, JobsStartAndEndOnManyThreadsWhileBadHandlesAreTried) {
  // The threads count mistakes in an atomic and the main thread checks the total once, after all
  // of them have been joined.
  std::atomic<bool> stop{false};
  std::atomic<int> wrong{0};
  std::vector<uint8_t> foreign(sizeof(JobState), 0);
  std::thread prober([&] {
    while (!stop.load()) {
      // The vector keeps this memory for the whole test, so no job can be given the same address
      // and the probe must be refused each time.
      if (DrvFBEndPage(Addr(foreign.data()), 1, 0, 0, 0, 0) != 0) ++wrong;
      if (Tarn5LastFailure(0, nullptr) != TARN5_FAILURE_NOT_A_JOB) ++wrong;
    }
  });
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      // Each thread has its own printer and settings; what the threads share is the module's list
      // of live jobs, through which 8 x 6 = 48 jobs pass.
      RecordingSpooler spooler;
      Settings s = PlainJobSettings();
      Set32(s, settings::MonoMode, 1);
      for (int i = 0; i < 6; ++i) {
        const uintptr_t job = Start(spooler, s);
        if (job == 0) {
          ++wrong;
          continue;
        }
        if (DrvFBStartPage(job, 0, 0, 0, 0, Addr(s.data())) != 1) ++wrong;
        if (DrvFBEndPage(job, 1, 0, 0, 0, 0) != 1) ++wrong;
        if (DrvFBEndDoc(job, 0, 0, 0, 0, 0) != 1) ++wrong;
        if (DrvFBEndDoc(job, 0, 0, 0, 0, 0) != 0) ++wrong;
      }
    });
  }
  // The workers are joined before the prober is told to stop, so bad handles are tried for as long
  // as jobs come and go.
  for (auto& t : threads) t.join();
  stop = true;
  prober.join();
  EXPECT_EQ(wrong.load(), 0);
}

// A small colour job that allocates on every path: settings copy, display list, tone tiles,
// glyph slots, a combination tile, the band work area.
struct AllocatingJob {
  std::vector<uint8_t> list;
  // The list is assembled once, before any failure is set up, so the assembler's own allocations
  // are not among those made to fail.
  AllocatingJob() {
    tools::DlAssembly dl;
    std::string error;
    const bool ok = tools::AssembleDisplayList(
        "glyph-def 1 3 8\n#..#....\n.##.....\n#..#....\n"
        "rop-colour 0xF0 0x81000080\nrow 100\ncol 64\nglyph 1\n"
        "colour 0x85000002\nrect 40 200\nrop-colour 0xF0 0x87204060\nrect 10 300\n",
        "alloc", 1, false, dl, error);
    EXPECT_TRUE(ok) << error;
    list = dl.bytes;
  }
};

TEST(AllocationFailure, EachAllocationFailingInTurnEndsWithAZeroAndItsReason) {
  AllocatingJob dl;
  // Run n makes allocation n fail. If a clean job made 50 allocations, runs 1 to 50 would each
  // have to report a failure, and run 51 would go through and end the loop.
  for (uint32_t n = 1;; ++n) {
    ASSERT_LT(n, 2000u) << "the job never ran through";
    RecordingSpooler spooler;
    Settings s = PlainJobSettings();
    bool failed = false;
    uint32_t calls = 0;
    {
      // The scope covers the job calls alone; the spooler and settings are made before it and the
      // results are read after it.
      platform::ScopedAllocationFailure failing({.failOnly = n});
      uintptr_t job = Start(spooler, s);
      auto check = [&](uintptr_t result, const char* what) {
        // Only the first zero is examined: what later calls return, such as the abort of a failed
        // job, says nothing about the allocation under test.
        if (result != 0 || failed) return;
        failed = true;
        // A refused start and an ended job leave their reason with the printer.
        const bool gone = job == 0 || std::string(what) == "the job's end";
        const Tarn5Failure f = gone ? PrinterFailure(spooler.Handle()) : LastFailure(job);
        EXPECT_EQ(f.reason, uint32_t(TARN5_FAILURE_NO_MEMORY))
            << "allocation " << n << ", " << what;
        EXPECT_GT(f.value, 0u);
      };
      check(job, "DrvFBStartDoc");
      if (job) {
        check(DrvFBStartPage(job, 0, 0, 0, 0, Addr(s.data())), "DrvFBStartPage");
        // After a failure the remaining page calls are skipped and the job goes straight to its
        // release, so its recorded reason is not overwritten.
        if (!failed)
          check(DrvFBWritePrinter(job, dl.list.size(), 0, 0, 0, Addr(dl.list.data())),
                "DrvFBWritePrinter");
        if (!failed) check(DrvFBEndPage(job, 1, 0, 0, 0, 0), "DrvFBEndPage");
        // A new set-up between pages: another display-list buffer and another set of tiles.
        Settings coarser = s;
        // The changed resolution forces the new set-up, so its allocations get their turn to fail
        // as well.
        Set32(coarser, settings::Resolution, 300);
        if (!failed)
          check(DrvFBUpdatePInfo(job, 0, 0, 0, 0, Addr(coarser.data())), "DrvFBUpdatePInfo");
        if (!failed) check(DrvFBStartPage(job, 0, 0, 0, 0, Addr(coarser.data())), "page 2");
        if (!failed)
          check(DrvFBWritePrinter(job, dl.list.size(), 0, 0, 0, Addr(dl.list.data())), "page 2");
        if (!failed) check(DrvFBEndPage(job, 2, 0, 0, 0, 0), "page 2");
        // A failed job is released as a front end would; an ended one is gone either way.
        check(failed ? DrvFBAbort(job, 0, 0, 0, 0, 0) : DrvFBEndDoc(job, 0, 0, 0, 0, 0),
              "the job's end");
      }
      // Read before the scope closes, since the count belongs to the object that is about to go.
      calls = failing.Calls();
    }
    // Fewer than n allocations were made, so none was refused: this run must be free of failures
    // and have produced output, and all earlier ones have been covered.
    if (n > calls) {
      EXPECT_FALSE(failed) << "allocation " << n << " of " << calls << " never failed";
      EXPECT_GT(spooler.Stream().size(), 0u);
      break;
    }
    // Allocation n was made and refused, so some call must have returned 0; a job that carried on
    // silently could have printed a damaged page.
    EXPECT_TRUE(failed) << "allocation " << n << " of " << calls << " failed unannounced";
  }
}

}  // namespace
}  // namespace tarn5
