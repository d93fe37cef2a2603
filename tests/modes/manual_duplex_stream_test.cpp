// Manual duplex, whole printer streams byte for byte: the odd sides in the caller's document,
// the prompt once that document has ended, then a document of the module's own with the
// second-pass job header, the even sides from the manual feed and the blank side behind an
// odd last side. Every side must be exactly the sheet a plain job prints of the side's pages.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/modes/booklet_duplex_fixture.h"

namespace tarn5 {
namespace {

using testing::Collapsed;
using testing::kBlankManualSide;
using testing::kColourJobHeader;
using testing::kSecondPassHeader;
using testing::kTrailer;
using testing::PlayTwoPass;
using testing::RecordedJob;
using testing::SheetsOf;
using testing::ShiftedMark;

class ManualDuplexStream : public testing::SideFileTest {};

using Side = std::vector<int>;  // the pages on a side in their places; empty: the blank side

// The sheets of the given sides, each printed as a plain job of its pages would print it.
std::string Sides(const std::string& settings, const std::vector<Side>& sides) {
  std::string out;
  for (const Side& side : sides) {
    if (side.empty()) {
      out += kBlankManualSide;
      continue;
    }
    std::vector<std::string> pages;
    for (int p : side) pages.push_back(p ? ShiftedMark(p, 0) : "");
    out += SheetsOf(settings, pages);
  }
  return out;
}

struct DuplexCase {
  const char* name;
  std::string settings;  // besides ManualDuplexMode
  int pages;
  std::vector<Side> first, second;
};

TEST_F(ManualDuplexStream, BothPassesSideForSide) {
  const std::string forward = "SecondPassForward = 1\n";
  const DuplexCase cases[] = {
      {"five pages forward", forward, 5, {{1}, {3}, {5}}, {{2}, {4}, {}}},
      {"five pages backward", "", 5, {{1}, {3}, {5}}, {{}, {4}, {2}}},
      {"six pages backward", "", 6, {{1}, {3}, {5}}, {{6}, {4}, {2}}},
      {"four pages two-up", forward + "PagesPerSheet = 2\n", 4, {{1, 2}}, {{3, 4}}},
      // Side 2 carries page 3 alone, in the first place.
      {"three pages two-up", forward + "PagesPerSheet = 2\n", 3, {{1, 2}}, {{3}}},
      {"one page", forward, 1, {{1}}, {{}}},
      {"seven pages four-up backward", "PagesPerSheet = 4\n", 7, {{1, 2, 3, 4}}, {{5, 6, 7}}},
      // A count below 1 (here -1) puts every page on a side of its own.
      {"pages per sheet -1", forward + "PagesPerSheet = 0xFFFF\n", 3, {{1}, {3}}, {{2}, {}}},
  };
  for (const DuplexCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto played = PlayTwoPass(RecordedJob(c.settings + "ManualDuplexMode = 1\n", c.pages));
    EXPECT_TRUE(played.result.ok) << played.result.failure;
    // The sides as the recording placed them, with the job's own settings; -1 pages per sheet
    // places every page at the sheet's corner, as one per sheet does.
    const std::string plain = c.settings.find("0xFFFF") != std::string::npos ? "" : c.settings;
    ASSERT_EQ(played.documents.size(), 2u);
    EXPECT_EQ(played.documents[0], kColourJobHeader + Sides(plain, c.first) + kTrailer);
    EXPECT_EQ(played.documents[1],
              kSecondPassHeader + Sides(plain + "PaperSource = 0\n", c.second) + kTrailer);
    EXPECT_EQ(Collapsed(played.trace), "W D S W D");
  }
}

// The box comes once, after the first document has ended and before the second starts, with
// the key names for texts when no message-text file is installed, and OK as its only button.
TEST_F(ManualDuplexStream, ThePromptBetweenThePasses) {
  const auto played = PlayTwoPass(RecordedJob("ManualDuplexMode = 2\n", 2));
  ASSERT_EQ(played.prompts.size(), 1u);
  EXPECT_EQ(played.prompts[0].caption, u"MODEL_STR");
  EXPECT_EQ(played.prompts[0].text,
            u"DUPLEX_STR1\nDUPLEX_STR2\nDUPLEX_STR3\nDUPLEX_STR4\nDUPLEX_STR5");
  EXPECT_EQ(played.prompts[0].flags, 0x00010030u);
  EXPECT_EQ(Collapsed(played.prompts[0].traceBefore), "W D");
  // The second document carries the job's document information.
  ASSERT_EQ(played.startDocs.size(), 1u);
  EXPECT_EQ(played.startDocs[0].documentName, u"two passes");
  EXPECT_EQ(played.startDocs[0].dataType, u"RAW");
}

// The instruction page that the mode chooses is the first sheet, at 600 dpi on A4 whatever the
// job's own resolution; a missing one prints as a blank sheet.
TEST_F(ManualDuplexStream, TheInstructionPageComesFirst) {
  // Each installed page carries a mark of its own: 7 long edge, 8 short edge.
  InstallInstructionPage("tarn5le.hlp", testing::MarkBytes(7, false));
  InstallInstructionPage("tarn5se.hlp", testing::MarkBytes(8, false));
  const std::string dpi300 = "Resolution = 300\nDuplexHelpPage = 1\n";
  const struct {
    uint32_t mode;
    int mark;  // 0: none installed
  } rows[] = {{1, 7}, {2, 8}, {5, 8}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.mode);
    const auto played = PlayTwoPass(
        RecordedJob(dpi300 + "ManualDuplexMode = " + std::to_string(row.mode) + "\n", 1));
    ASSERT_EQ(played.documents.size(), 2u);
    const std::string help = SheetsOf("", {ShiftedMark(row.mark, 0)});
    EXPECT_EQ(
        played.documents[0],
        kColourJobHeader + help + SheetsOf("Resolution = 300\n", {ShiftedMark(1, 0)}) + kTrailer);
  }
  std::filesystem::remove(DriverDirectory() + "/tarn5le.hlp");
  const auto played = PlayTwoPass(RecordedJob(dpi300 + "ManualDuplexMode = 1\n", 1));
  ASSERT_EQ(played.documents.size(), 2u);
  EXPECT_EQ(played.documents[0], kColourJobHeader + SheetsOf("", {""}) +
                                     SheetsOf("Resolution = 300\n", {ShiftedMark(1, 0)}) +
                                     kTrailer);
}

// The instruction page's glyphs stay its own: a page of the job that draws a slot only the
// instruction page downloaded prints as it would without it, with nothing there.
TEST_F(ManualDuplexStream, TheInstructionPageLendsNoGlyphs) {
  tools::DlAssembly help;
  std::string error;
  ASSERT_TRUE(
      tools::AssembleDisplayList("rop-colour 0xB8 0x81000000\nglyph-def 200 2 8\n"
                                 "  ########\n  ########\nrow 40\ncol 40\nglyph 200\n",
                                 "help", 1, false, help, error))
      << error;
  InstallInstructionPage("tarn5le.hlp", help.bytes);

  const std::string page =
      ShiftedMark(1, 0) +
      "write dl\nrop-colour 0xB8 0x81000000\nrow 600\ncol 600\nglyph 200\nend\n";
  const auto played =
      PlayTwoPass("ManualDuplexMode = 1\nDuplexHelpPage = 1\nstart-doc \"glyphs\"\nstart-page\n" +
                  page + "end-page 1\nend-doc\n");
  ASSERT_EQ(played.documents.size(), 2u);
  const std::string helpSheet = SheetsOf("", {"write dl\nrop-colour 0xB8 0x81000000\n"
                                              "glyph-def 200 2 8\n  ########\n  ########\n"
                                              "row 40\ncol 40\nglyph 200\nend\n"});
  EXPECT_EQ(played.documents[0], kColourJobHeader + helpSheet + SheetsOf("", {page}) + kTrailer);
}

// A second document the spooler refuses: the second pass goes nowhere, the job says so, and
// the first pass stands complete.
TEST_F(ManualDuplexStream, ASecondDocumentThatCannotBeStarted) {
  const auto played = PlayTwoPass(RecordedJob("ManualDuplexMode = 1\n", 3), true);
  EXPECT_FALSE(played.result.ok);
  ASSERT_EQ(played.documents.size(), 2u);
  EXPECT_EQ(played.documents[0], kColourJobHeader + Sides("", {{1}, {3}}) + kTrailer);
  EXPECT_EQ(played.documents[1], "");
  EXPECT_EQ(played.prompts.size(), 1u);
  EXPECT_EQ(Collapsed(played.trace), "W D S C");
}

// A first document that the spooler cannot end whole (a file printer whose close failed) makes
// the job a failure, though the second pass still goes out.
TEST_F(ManualDuplexStream, AFirstDocumentThatCannotBeEnded) {
  const auto played = PlayTwoPass(RecordedJob("ManualDuplexMode = 1\n", 2), false, 1);
  EXPECT_FALSE(played.result.ok);
  EXPECT_NE(played.result.failure.find("DrvFBEndDoc"), std::string::npos) << played.result.failure;
  ASSERT_EQ(played.documents.size(), 2u);
  EXPECT_EQ(played.documents[1], kSecondPassHeader + Sides("PaperSource = 0\n", {{2}}) + kTrailer);
}

// A job with no page has nothing to lay out and no stack to turn: no prompt, no document of
// the module's own, and no lone trailer; an instruction page it asked for goes out with its
// trailer.
TEST_F(ManualDuplexStream, AJobWithoutPages) {
  auto played = PlayTwoPass(RecordedJob("ManualDuplexMode = 1\n", 0));
  EXPECT_TRUE(played.result.ok) << played.result.failure;
  EXPECT_EQ(played.trace, "");
  EXPECT_TRUE(played.prompts.empty());
  played = PlayTwoPass(RecordedJob("ManualDuplexMode = 1\nDuplexHelpPage = 1\n", 0));
  ASSERT_EQ(played.documents.size(), 1u);
  EXPECT_EQ(played.documents[0], kColourJobHeader + SheetsOf("", {""}) + kTrailer);
  EXPECT_TRUE(played.prompts.empty());
}

// Manual duplex and a side order at once: the pages went into the duplex file, so the job
// prints as manual duplex alone, with no blank sheets of the order's and every PJL job closed.
TEST_F(ManualDuplexStream, WithASideOrderPrintsAsManualDuplex) {
  const std::string duplex = "ManualDuplexMode = 1\nSecondPassForward = 1\n";
  const auto alone = PlayTwoPass(RecordedJob(duplex, 5));
  for (const char* order : {"PageOrderMode = 1\n", "PageOrderMode = 3\n"}) {
    SCOPED_TRACE(order);
    const auto both = PlayTwoPass(RecordedJob(duplex + order, 5));
    EXPECT_TRUE(both.result.ok) << both.result.failure;
    EXPECT_EQ(both.documents, alone.documents);
    EXPECT_EQ(both.trace, alone.trace);
  }
}

}  // namespace
}  // namespace tarn5
