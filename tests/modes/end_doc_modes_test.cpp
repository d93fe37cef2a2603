// Two recording modes set at once: the pages' blocks went into one file only, so only the mode
// whose file holds them prints the job, once, and the trailer rule is that mode's.
#include <gtest/gtest.h>

#include "include/job_state.h"
#include "modes/mode_hooks.h"
#include "modes/side_files.h"
#include "tests/modes/modes_fixture.h"
#include "tests/support/test_job.h"

namespace tarn5 {
namespace {

int gSheetsSent = 0;
uint16_t CountingClose(int16_t, int16_t, bool emit) {
  gSheetsSent += emit ? 1 : 0;
  return 1;
}

class TwoModes : public testing::SideFileTest {};

TEST_F(TwoModes, OnlyTheModeWhoseFileHoldsTheJobPrintsIt) {
  const struct {
    const char* what;
    uint16_t duplex, order, booklet;
    bool twoPass;
    int sheets;  // sheets sent
  } cases[] = {
      {"order alone", 0, 1, 0, false, 2},
      {"duplex with an order: duplex prints", 1, 1, 0, true, 2},  // side 1, then side 2
      {"booklet with an order: the order file holds the pages", 0, 1, 1, false, 2},
      {"booklet other than 1 with an order", 0, 1, 3, false, 2},
  };
  for (const auto& c : cases) {
    testing::TestJob job;
    job->ManualDuplexMode = c.duplex;
    job->PageOrderMode = c.order;
    job->BookletMode = c.booklet;
    job->PagesPerSheet = 1;
    job->SettingsCopy = nullptr;
    ASSERT_EQ(ModesStartDoc(job.state()), 1u) << c.what;
    uint8_t settings[kSettingsSize] = {};
    job->SettingsCopy = settings;
    for (int p = 1; p <= 2; ++p) {
      ModesStartPage(job.state(), 1);
      uint16_t result = 0;
      const uint8_t block[3] = {96, 0, 0};
      EXPECT_TRUE(ModesTakeBlock(job.state(), block, 0, &result)) << c.what;
      ModesFinishPage(job.state(), uint32_t(p));
    }
    gSheetsSent = 0;
    const EndDocWork work = ModesEndDoc(job.state(), 1, JobSteps{&CountingClose});
    EXPECT_EQ(work.twoPass, c.twoPass) << c.what;
    EXPECT_EQ(gSheetsSent, c.sheets) << c.what;
    ModesEndJob(job.state());
    job->SettingsCopy = nullptr;
  }
}

}  // namespace
}  // namespace tarn5
