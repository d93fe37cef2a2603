// Replay beyond the plain case: jobs of more than 1000 pages, a file damaged while the job
// records, flat files and the instruction page.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "entry/job_lifecycle.h"
#include "include/byte_order.h"
#include "include/job_state.h"
#include "modes/side_files.h"
#include "platform/files.h"
#include "spool/spool_output.h"
#include "stream/pjl.h"
#include "streamreader/page_raster.h"
#include "tests/modes/modes_fixture.h"
#include "tests/support/test_job.h"

namespace tarn5 {
namespace {

using testing::DirectJob;
using testing::JobText;
using testing::MonoSettings;
using testing::MonoText;
using testing::PlayDescription;

class SideReplay : public testing::SideFileTest {};

// Past the table's 1000 entries every page still has its own place on its side.
TEST_F(SideReplay, PagesPastTheThousandthKeepTheirOwnPlaces) {
  const int pages = 1006;
  std::vector<int> recorded, printed;
  for (int p = 1; p <= pages; ++p) recorded.push_back(1 + p % 40);
  // Even sides of a 2-up job: pages 3 and 4, 7 and 8, ...
  for (int p = 3; p <= pages; p += 4)
    printed.push_back(1 + p % 40), printed.push_back(1 + (p + 1) % 40);
  const testing::PlayedJob job = PlayDescription(JobText(MonoText(3, 2), recorded));
  const testing::PlayedJob plain = PlayDescription(JobText(MonoText(0, 2), printed));
  EXPECT_TRUE(job.result.ok) << job.result.failure;
  EXPECT_EQ(job.stream, plain.stream);
}

// A file damaged under the job: the sides before the damage print, none twice, the damaged
// page's side goes out with what could be read (so that the stack keeps its order), the
// trailer closes the job and the end of the job reports the failure.
TEST_F(SideReplay, AFileDamagedWhileRecordingPrintsThePagesBeforeTheDamage) {
  struct Case {
    const char* what;
    bool cutLastPage;             // else the file is cut inside the second page
    std::vector<int> sheetMarks;  // the mark on each printed sheet, 0 for none
  };
  const Case cases[] = {
      {"the last page's block cut short", true, {1, 0}},
      {"cut inside the second page", false, {1}},
  };
  for (const Case& c : cases) {
    DirectJob job(MonoSettings(2 /* odd sides */));
    ASSERT_TRUE(job.Start());
    for (int p = 1; p <= 3; ++p) job.Page(p, p);
    const FileHandle file = job.State()->OrderFile;
    const int64_t end = platform::SetFilePointer(file, 0, platform::FileMove::End);
    ASSERT_GT(end, 0);
    const int64_t cut = c.cutLastPage ? end - 3 : job.State()->OrderChain.BlockStart - 6;
    // The handle is the descriptor plus one.
    ASSERT_EQ(ftruncate(int(file - 1), cut), 0) << c.what;
    EXPECT_EQ(job.EndDoc(), 0u) << c.what;
    Tarn5Failure failure{};
    Tarn5PrinterLastFailure(job.spooler.Handle(), &failure);
    EXPECT_EQ(failure.reason, uint32_t(TARN5_FAILURE_SIDE_FILE)) << c.what;
    const std::string text = job.spooler.StreamText();
    EXPECT_NE(text.find("$PJL EOJ"), std::string::npos) << c.what;
    const std::vector<tools::PageRaster> sheets = tools::DecodePages(job.spooler.Stream());
    ASSERT_EQ(sheets.size(), c.sheetMarks.size()) << c.what;
    for (std::size_t s = 0; s < sheets.size(); ++s)
      for (int page = 1; page <= 3; ++page)
        EXPECT_EQ(sheets[s].Dot('K', uint32_t(100 + 40 * page + 5), 62), page == c.sheetMarks[s])
            << c.what << ": sheet " << s << " page " << page;
  }
}

// A flat file replays whole at the origins given; a missing one is made empty and replays
// nothing; a damaged one hands over its whole records and fails.
TEST_F(SideReplay, FlatFilesReplayTheirRecordsWhole) {
  testing::TestJob job;
  auto record = [](std::size_t n, uint32_t tag) {
    std::string r(8 + n, char(n));
    StoreLe32(reinterpret_cast<uint8_t*>(r.data()), uint32_t(n));
    StoreLe32(reinterpret_cast<uint8_t*>(r.data()) + 4, tag);
    return r;
  };
  const struct {
    const char* what;
    std::string bytes;
    bool exists;
    uint16_t result;
    uint32_t handedOver;
  } cases[] = {
      {"two records", record(5, 0) + record(9, 1), true, 1, 14},
      {"empty", "", true, 1, 0},
      {"missing", "", false, 1, 0},
      {"a record cut short", record(5, 0) + record(9, 0).substr(0, 12), true, 0, 5},
      {"a header cut short", record(5, 0) + "abc", true, 0, 5},
      {"a length of 4 GB", record(5, 0) + std::string("\xFF\xFF\xFF\xFF\0\0\0\0", 8), true, 0, 5},
  };
  for (const auto& c : cases) {
    const std::string name = dir.File("flat.wmp");
    std::filesystem::remove(name);
    if (c.exists) testing::WriteBytes(name, c.bytes);
    job->FillCount = 0;
    const std::u16string path = dir.Wide("flat.wmp");
    EXPECT_EQ(ReplayFlatFile(path.c_str(), job->WatermarkFile, 0, 0), c.result) << c.what;
    EXPECT_EQ(job->FillCount, c.handedOver) << c.what;
    EXPECT_EQ(job->WatermarkFile, 0u) << c.what;  // closed again
    EXPECT_TRUE(std::filesystem::exists(name)) << c.what;
  }
  // An instruction page that cannot be opened gives 0.
  const std::u16string nowhere = dir.Wide("no/such/page.hlp");
  EXPECT_EQ(ReplayFlatFile(nowhere.c_str(), job->InstructionFile, 0, 0), 0u);
  EXPECT_EQ(ReplayFlatFile(nowhere.c_str(), job->WatermarkFile, 0, 0), 1u);
}

// The instruction page prints as a sheet of its own, at 600 dpi on A4 with the job header in
// front, and the job's resolution and paper come back afterwards.
TEST_F(SideReplay, TheInstructionPagePrintsAtSixHundredDotsOnA4) {
  InstallInstructionPage("tarn5le.hlp", testing::MarkBytes(2, true));

  for (const bool present : {true, false}) {
    testing::RecordingSpooler spooler;
    SettingsRecord s = MonoSettings(0);
    StoreLe32(s.data() + settings::PaperIndex, 12);
    testing::TestJob job({.mono = true, .printer = spooler.Handle()});
    job->SettingsCopy = s.data();
    job->Resolution = 300;
    job->PaperIndex = 12;
    job->JobHeaderPending = 1;
    job->ClosePageStep = &ClosePage;
    EXPECT_EQ(PrintInstructionPage(present ? u"tarn5le.hlp" : u"tarn5xx.hlp"), 1u);
    EXPECT_EQ(job->Resolution, 300u);
    EXPECT_EQ(job->PaperIndex, 12u);
    job->SettingsCopy = nullptr;
    job->Spool.Open = 1;
    WriteJobTrailer();
    SpoolFlush();
    const std::string text = spooler.StreamText();
    EXPECT_NE(text.find("RESOLUTION = 600"), std::string::npos) << text.substr(0, 400);
    EXPECT_NE(text.find("A4"), std::string::npos);
    const std::vector<tools::PageRaster> sheets = tools::DecodePages(spooler.Stream());
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_EQ(sheets[0].Dot('K', 100 + 80 + 5, 62), present);
  }
}

}  // namespace
}  // namespace tarn5
