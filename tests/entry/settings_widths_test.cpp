// Each moment reads a settings slot at its own width: a value with bits above that width
// shows which width was read.
#include <gtest/gtest.h>

#include <functional>

#include "entry/job_setup.h"
#include "include/byte_order.h"
#include "include/job_settings.h"
#include "include/tarn5um.h"
#include "tests/support/recording_spooler.h"
#include "tests/support/test_job.h"

namespace tarn5 {
namespace {

struct TakeOverCase {
  const char* what;
  std::vector<std::pair<std::size_t, uint32_t>> slots;
  std::function<bool(const JobState&)> holds;
};

TEST(SettingsWidths, TheJobStartKeepsTheTablesWidth) {
  const TakeOverCase cases[] = {
      {"paper index: the low byte",
       {{settings::PaperIndex, 0x0105}},
       [](const JobState& j) { return j.PaperIndex == 5 && j.RowsPerPage == 6814; }},
      {"pages per sheet: 16 bits",
       {{settings::PagesPerSheet, 0x00010002}},
       [](const JobState& j) { return j.PagesPerSheet == 2; }},
      {"watermark mode: 16 bits kept",
       {{settings::WatermarkMode, 0x00010002}},
       [](const JobState& j) { return j.WatermarkMode == 2; }},
      {"a booklet slot of 1 turns manual duplex off",
       {{settings::BookletMode, 1}, {settings::ManualDuplexMode, 1}},
       [](const JobState& j) { return j.BookletMode == 1 && j.ManualDuplexMode == 0; }},
      {"only the whole booklet slot is compared with 1",
       {{settings::BookletMode, 0x00010001}, {settings::ManualDuplexMode, 0x00020001}},
       [](const JobState& j) { return j.BookletMode == 1 && j.ManualDuplexMode == 1; }},
      {"time-out: the whole slot",
       {{settings::Timeout, 0x00010000}},
       [](const JobState& j) { return j.Timeout == 0x00010000u; }},
  };
  for (const TakeOverCase& c : cases) {
    SCOPED_TRACE(c.what);
    SettingsRecord s = PlainJobSettings();
    StoreLe32(s.data() + settings::MonoMode, 1);  // no colour module
    for (const auto& [offset, value] : c.slots) StoreLe32(s.data() + offset, value);
    testing::TestJob job({.displayList = false});
    ASSERT_EQ(TakeOverSettings(s.data()), 1);
    EXPECT_TRUE(c.holds(job.state()));
  }
}

uintptr_t Addr(const void* p) { return reinterpret_cast<uintptr_t>(p); }

TEST(SettingsWidths, ThePageStartAndTheUpdateReadTheirOwn) {
  testing::RecordingSpooler spooler;
  SettingsRecord s = PlainJobSettings();
  StoreLe32(s.data() + settings::PaperIndex, 0x0105);
  const uintptr_t handle =
      DrvFBStartDoc(spooler.Handle(), 0, 0, 0, Addr(u"widths"), Addr(s.data()));
  ASSERT_NE(handle, 0u);
  auto& job = *reinterpret_cast<JobState*>(handle);
  EXPECT_EQ(job.PaperIndex, 5);
  ASSERT_EQ(DrvFBStartPage(handle, 0, 0, 0, 0, Addr(s.data())), 1u);
  EXPECT_EQ(job.PaperIndex, 0x0105);  // the page header names it LETTER
  ASSERT_EQ(DrvFBEndPage(handle, 1, 0, 0, 0, 0), 1u);
  ASSERT_EQ(job.JobHeaderPending, 0);

  // The update compares the low byte of the slot with the kept index: after that page start
  // they differ, so the update is a new set-up.
  ASSERT_EQ(DrvFBUpdatePInfo(handle, 0, 0, 0, 0, Addr(s.data())), 1u);
  EXPECT_EQ(job.JobHeaderPending, 1);
  EXPECT_EQ(job.PaperIndex, 5);
  // With the page's index within a byte, the update keeps the set-up, reading the low byte.
  StoreLe32(s.data() + settings::PaperIndex, 5);
  ASSERT_EQ(DrvFBStartPage(handle, 0, 0, 0, 0, Addr(s.data())), 1u);
  ASSERT_EQ(DrvFBEndPage(handle, 2, 0, 0, 0, 0), 1u);
  ASSERT_EQ(job.JobHeaderPending, 0);
  StoreLe32(s.data() + settings::PaperIndex, 0x0305);
  ASSERT_EQ(DrvFBUpdatePInfo(handle, 0, 0, 0, 0, Addr(s.data())), 1u);
  EXPECT_EQ(job.JobHeaderPending, 0);
  EXPECT_EQ(job.PaperIndex, 5);
  // It compares the whole pages-per-sheet slot: a high half asks for a new set-up.
  StoreLe32(s.data() + settings::PagesPerSheet, 0x00010001);
  ASSERT_EQ(DrvFBUpdatePInfo(handle, 0, 0, 0, 0, Addr(s.data())), 1u);
  EXPECT_EQ(job.JobHeaderPending, 1);
  EXPECT_EQ(job.PagesPerSheet, 1);
  DrvFBEndDoc(handle, 0, 0, 0, 0, 0);
}

}  // namespace
}  // namespace tarn5
