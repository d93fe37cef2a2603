// Overlays and watermarks inside a recording mode (side order), whole printer streams byte for
// byte: every recorded page, not every sheet, gets the overlay under it and the watermark of
// its recorded orientation over it, on whichever side and in whichever order it is printed. The
// reference is the job printed directly, with its pages in the printed order, each sending the
// overlay's records first and the watermark's last.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/modes/overlay_job_fixture.h"

namespace tarn5 {
namespace {

using testing::AddRecord;
using testing::Assemble;
using testing::Mark;
using testing::PlayDescription;
using testing::PlayedJob;

const std::string kOverlay = "rop-colour 0xF0 0x870000FF\nrow 100\ncol 100\nrect 60 900\n";
const std::string kWatermark = "rop-colour 0x5A 0x85000003\nrow 900\ncol 700\nrect 300 1500\n";

struct RecordedPage {
  int mark;
  uint16_t orientation;
  bool watermark;  // the reference page sends the watermark
};

struct SideOrderCase {
  const char* what;
  std::string settings;
  std::vector<uint16_t> recorded;     // the orientation of each page as the job sends it
  std::vector<RecordedPage> printed;  // the reference's pages, in the printed order
};

class OverlaySideOrder : public testing::SideFileTest {
 protected:
  void SetUp() override {
    SideFileTest::SetUp();
    std::vector<uint8_t> overlay, watermark;
    AddRecord(overlay, Assemble(kOverlay), 0);
    AddRecord(watermark, Assemble(kWatermark), 0);
    testing::WriteFile(dir.File("form.ovl"), overlay);
    testing::WriteFile(dir.File("printhru.wmp"), watermark);  // no landscape watermark
  }
};

TEST_F(OverlaySideOrder, EveryRecordedPageGetsTheOverlayAndItsWatermark) {
  const SideOrderCase cases[] = {
      {"reverse, one a sheet, a landscape page",
       "PageOrderMode = 1\n",
       {0, 1, 0},
       {{2, 0, true}, {1, 1, false}, {0, 0, true}}},
      {"odd sides", "PageOrderMode = 2\n", {0, 0, 0, 0}, {{0, 0, true}, {2, 0, true}}},
      {"first page only, reverse",
       "PageOrderMode = 1\nWatermarkFirstPageOnly = 1\n",
       {0, 0, 0},
       {{2, 0, false}, {1, 0, false}, {0, 0, true}}},
      // One side of four pages: the overlay goes under each of them at its own place.
      {"four up, one side",
       "PageOrderMode = 1\nPagesPerSheet = 4\n",
       {0, 0, 0, 0},
       {{0, 0, true}, {1, 0, true}, {2, 0, true}, {3, 0, true}}},
  };
  for (const SideOrderCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::string recorded = "OverlayName = \"" + dir.File("form.ovl") + "\"\nWatermarkMode = 2\n" +
                           c.settings + "start-doc \"order\"\n";
    for (std::size_t p = 0; p < c.recorded.size(); ++p)
      recorded += "Orientation = " + std::to_string(c.recorded[p]) + "\nstart-page\nwrite dl\n" +
                  Mark(int(p)) + "end\nend-page " + std::to_string(p + 1) + "\n";
    std::string settings = c.settings;
    settings.replace(0, settings.find('\n') + 1, "");  // the reference prints directly
    std::string reference = settings + "start-doc \"order\"\n";
    for (const RecordedPage& p : c.printed) {
      reference += "Orientation = " + std::to_string(p.orientation) + "\nstart-page\nwrite dl\n" +
                   kOverlay + "end\nwrite dl\n" + Mark(p.mark) + "end\n";
      if (p.watermark) reference += "write dl\n" + kWatermark + "end\n";
      reference += "end-page\n";
    }
    const PlayedJob used = PlayDescription(recorded + "end-doc\n");
    const PlayedJob direct = PlayDescription(reference + "end-doc\n");
    ASSERT_TRUE(used.result.ok) << used.result.failure;
    ASSERT_TRUE(direct.result.ok) << direct.result.failure;
    EXPECT_EQ(used.stream, direct.stream);
  }
}

}  // namespace
}  // namespace tarn5
