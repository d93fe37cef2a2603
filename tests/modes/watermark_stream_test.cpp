// Watermark jobs through the entry points, whole printer streams byte for byte. A create job
// records into the file of its orientation and sends nothing; a use job prints what the same
// job prints when each page that gets the watermark sends the file's records last.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "include/message_box.h"
#include "tests/modes/overlay_job_fixture.h"
#include "tests/support/fake_port_device.h"
#include "tests/support/fake_prompt.h"

namespace tarn5 {
namespace {

using testing::AddRecord;
using testing::Assemble;
using testing::FakePrompt;
using testing::Mark;
using testing::PageText;
using testing::PlayDescription;
using testing::PlayedJob;

const std::string kWatermark = "rop-colour 0x5A 0x85000003\nrow 1000\ncol 800\nrect 400 2000\n";
constexpr uint32_t kWatermarkTag = 5;

struct PageOf {
  uint16_t orientation;
  uint32_t number;  // given to DrvFBEndPage
  bool watermark;   // the reference page sends the watermark last
};

std::string Pages(const std::vector<PageOf>& pages, bool reference) {
  std::string out;
  int index = 0;
  for (const PageOf& p : pages) {
    out += "Orientation = " + std::to_string(p.orientation) + "\nstart-page\nwrite dl\n" +
           Mark(index++) + "end\n";
    if (reference && p.watermark)
      out += "write dl tag " + std::to_string(kWatermarkTag) + "\n" + kWatermark + "end\n";
    out += "end-page " + std::to_string(p.number) + "\n";
  }
  return out;
}

class WatermarkJobs : public testing::SideFileTest {
 protected:
  void WritePortrait() const {
    std::vector<uint8_t> file;
    AddRecord(file, Assemble(kWatermark), kWatermarkTag);
    testing::WriteFile(dir.File("printhru.wmp"), file);
  }
  void Check(const std::string& settings, const std::vector<PageOf>& pages) const {
    const PlayedJob used = PlayDescription("WatermarkMode = 2\n" + settings + "start-doc \"wm\"\n" +
                                           Pages(pages, false) + "end-doc\n");
    const PlayedJob reference =
        PlayDescription(settings + "start-doc \"wm\"\n" + Pages(pages, true) + "end-doc\n");
    ASSERT_TRUE(used.result.ok) << used.result.failure;
    ASSERT_TRUE(reference.result.ok) << reference.result.failure;
    EXPECT_EQ(used.stream, reference.stream);
  }
};

// Each page gets the file of its own orientation; with only the portrait file there, the
// landscape pages get none and an empty landscape file is left.
TEST_F(WatermarkJobs, EachPageGetsTheFileOfItsOrientation) {
  WritePortrait();
  Check("", {{0, 1, true}, {1, 2, false}, {0, 3, true}});
  EXPECT_TRUE(std::filesystem::exists(dir.File("printhru.wml")));
  EXPECT_EQ(std::filesystem::file_size(dir.File("printhru.wml")), 0u);
  // Several up, the watermark goes over every page at its own place.
  Check("PagesPerSheet = 4\n",
        {{0, 1, true}, {0, 2, true}, {1, 3, false}, {0, 4, true}, {0, 5, true}});
}

// With WatermarkFirstPageOnly only the page whose number is 1 gets it, wherever it comes.
TEST_F(WatermarkJobs, FirstPageOnlyGoesByThePageNumber) {
  WritePortrait();
  Check("WatermarkFirstPageOnly = 1\n", {{0, 1, true}, {0, 2, false}, {0, 3, false}});
  Check("WatermarkFirstPageOnly = 1\n", {{0, 3, false}, {0, 1, true}, {0, 2, false}});
  Check("WatermarkFirstPageOnly = 1\n", {{0, 2, false}, {0, 3, false}});
}

// A job with no watermark file prints its pages as they are and leaves an empty file.
TEST_F(WatermarkJobs, MissingFileIsMadeEmpty) {
  Check("", {{0, 1, false}, {0, 2, false}});
  EXPECT_EQ(std::filesystem::file_size(dir.File("printhru.wmp")), 0u);
}

TEST_F(WatermarkJobs, CreateJobRecordsIntoTheFileOfItsOrientation) {
  struct Case {
    uint16_t orientation;
    const char* made;
    const char* untouched;
  };
  for (const Case c :
       {Case{0, "printhru.wmp", "printhru.wml"}, Case{1, "printhru.wml", "printhru.wmp"}}) {
    SCOPED_TRACE(c.orientation);
    testing::WriteBytes(dir.File(c.made), "older");
    testing::WriteBytes(dir.File(c.untouched), "other");
    // The pages' own orientation does not move the recording to the other file.
    const PlayedJob job =
        PlayDescription("WatermarkMode = 1\nOrientation = " + std::to_string(c.orientation) +
                        "\nstart-doc \"create\"\n" + PageText(Mark(0), 3) +
                        "Orientation = " + std::to_string(1 - c.orientation) + "\n" +
                        PageText(Mark(1)) + PageText(Mark(2)) + "end-doc\n");
    ASSERT_TRUE(job.result.ok) << job.result.failure;
    EXPECT_TRUE(job.calls.empty()) << "a create job sends the printer nothing";
    std::vector<uint8_t> expected;
    AddRecord(expected, Assemble(Mark(0)), 3);
    AddRecord(expected, Assemble(Mark(1)), 0);
    AddRecord(expected, Assemble(Mark(2)), 0);
    EXPECT_EQ(testing::ReadBytes(dir.File(c.made)), expected);
    EXPECT_EQ(testing::ReadBytes(dir.File(c.untouched)).size(), 5u);
  }
}

// The job keeps the watermark slot's low 16 bits: one that reads 1 there is a create job from
// its start, holding neither the printer nor its port, and another value is no watermark job.
TEST_F(WatermarkJobs, SlotIsReadAsTheJobKeepsIt) {
  struct Case {
    uint32_t slot;
    bool creates;
  };
  for (const Case c : {Case{1, true}, Case{0x10001, true}, Case{0x10000, false}}) {
    SCOPED_TRACE(c.slot);
    testing::FakePortDevice port;
    const PlayedJob job =
        PlayDescription("PortName = \"USB001\"\nWatermarkMode = " + std::to_string(c.slot) +
                        "\nstart-doc \"slot\"\n" + PageText(Mark(0)) + "end-doc\n");
    ASSERT_TRUE(job.result.ok) << job.result.failure;
    EXPECT_EQ(job.calls.empty(), c.creates);
    EXPECT_EQ(port.requests.empty(), c.creates);
    EXPECT_EQ(std::filesystem::exists(dir.File("printhru.wmp")), c.creates);
    std::filesystem::remove(dir.File("printhru.wmp"));
  }
}

// Asked to create an overlay and a watermark at once, the job records into the overlay file,
// opens no watermark file, and closes the overlay file at its end.
TEST_F(WatermarkJobs, CreatingBothRecordsTheOverlayOnly) {
  FakePrompt prompt({msgbox::kIdOk});
  const std::string path = dir.File("form.ovl");
  const PlayedJob job =
      PlayDescription("OverlayName = \"" + path + "\"\nOverlayMode = 1\nWatermarkMode = 1\n" +
                      "start-doc \"both\"\n" + PageText(Mark(0)) + "end-doc\n");
  ASSERT_TRUE(job.result.ok) << job.result.failure;
  EXPECT_TRUE(job.calls.empty());
  std::vector<uint8_t> expected;
  AddRecord(expected, Assemble(Mark(0)), 0);
  EXPECT_EQ(testing::ReadBytes(path), expected);
  EXPECT_FALSE(std::filesystem::exists(dir.File("printhru.wmp")));
  EXPECT_FALSE(std::filesystem::exists(dir.File("printhru.wml")));
  // Closed: the next job finds the overlay usable and prints it.
  const PlayedJob next = PlayDescription("OverlayName = \"" + path + "\"\nstart-doc \"use\"\n" +
                                         PageText(Mark(1)) + "end-doc\n");
  const PlayedJob reference =
      PlayDescription("start-doc \"use\"\nstart-page\nwrite dl\n" + Mark(0) + "end\nwrite dl\n" +
                      Mark(1) + "end\nend-page\nend-doc\n");
  EXPECT_EQ(next.stream, reference.stream);
}

}  // namespace
}  // namespace tarn5
