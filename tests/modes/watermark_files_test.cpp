// The watermark create file: the portrait or landscape file of the system directory, by the
// Orientation at the job's start, replacing an older one; closed, with the overlay file, at the
// end of a create job.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "include/tarn5um.h"
#include "modes/job_modes.h"
#include "platform/files.h"
#include "tests/modes/side_file_fixture.h"
#include "tests/support/test_job.h"

namespace tarn5 {
namespace {

using testing::TestJob;

class WatermarkFiles : public testing::SideFileTest {};

TEST_F(WatermarkFiles, OrientationAtTheStartChoosesTheFile) {
  struct Case {
    uint16_t orientation;
    const char* made;
    const char* left;
  };
  for (const Case c :
       {Case{0, "printhru.wmp", "printhru.wml"}, Case{1, "printhru.wml", "printhru.wmp"},
        Case{90, "printhru.wml", "printhru.wmp"}}) {
    SCOPED_TRACE(c.orientation);
    testing::WriteBytes(dir.File(c.made), "an older watermark");
    testing::WriteBytes(dir.File(c.left), "the other orientation's");
    {
      TestJob job;
      job->Orientation = c.orientation;
      StartWatermarkCreation();
      EXPECT_TRUE(platform::IsValidFile(job->WatermarkFile));
      const uint8_t bytes[] = {1, 2, 3};
      EXPECT_TRUE(platform::WriteFile(job->WatermarkFile, bytes, nullptr));
      // The file is the job's alone while it records.
      EXPECT_FALSE(
          platform::UniqueFile(platform::OpenFile(dir.Wide(c.made), platform::FileAccess::Read,
                                                  platform::FileDisposition::OpenExisting))
              .Valid());
      CloseCreateFile();
      EXPECT_EQ(job->WatermarkFile, 0u);
    }
    EXPECT_EQ(testing::ReadBytes(dir.File(c.made)), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(testing::ReadBytes(dir.File(c.left)).size(), 23u);
    std::filesystem::remove(dir.File(c.made));
    std::filesystem::remove(dir.File(c.left));
  }
}

// Without a usable system directory nothing is created anywhere, and the handle is invalid so
// that every block of the job fails.
TEST_F(WatermarkFiles, NoSystemDirectoryCreatesNothing) {
  const std::string tooLong = "/" + std::string(300, 'x');
  Tarn5SetSystemDirectory(tooLong.c_str());
  TestJob job;
  StartWatermarkCreation();
  EXPECT_EQ(job->WatermarkFile, platform::kInvalidFile);
  EXPECT_EQ(job->LastFailure.reason, uint32_t(TARN5_FAILURE_SIDE_FILE));
  EXPECT_FALSE(std::filesystem::exists("/printhru.wmp"));
  EXPECT_EQ(CloseCreateFile(), 0u) << "nothing was recorded";
  EXPECT_EQ(job->WatermarkFile, 0u);
}

// A job asked to create both records into the overlay file: the end closes it (it would stay
// locked against every later job otherwise), and the watermark field too.
TEST_F(WatermarkFiles, EndOfCreateJobClosesBothFiles) {
  TestJob job;
  job->OverlayFile =
      platform::OpenFile(dir.Wide("form.ovl"), platform::FileAccess::ReadWrite,
                         platform::FileDisposition::CreateAlways, platform::FilePlace::UserPath);
  ASSERT_TRUE(platform::IsValidFile(job->OverlayFile));
  EXPECT_EQ(CloseCreateFile(), 1u);
  EXPECT_EQ(job->OverlayFile, 0u);
  EXPECT_EQ(job->WatermarkFile, 0u);
  EXPECT_TRUE(
      platform::UniqueFile(platform::OpenFile(dir.Wide("form.ovl"), platform::FileAccess::ReadWrite,
                                              platform::FileDisposition::OpenExisting,
                                              platform::FilePlace::UserPath))
          .Valid());
}

}  // namespace
}  // namespace tarn5
