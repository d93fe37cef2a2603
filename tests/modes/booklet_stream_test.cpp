// Booklets, whole printer streams byte for byte: the fronts in the caller's document, the
// prompt once it has ended, then the backs from the manual feed in a document of the module's
// own. Each side must be exactly the sheet a plain two-up job prints of the side's two pages
// (an empty page for a blank place), the upright pages of the fronts moved towards the fold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/modes/booklet_duplex_fixture.h"

namespace tarn5 {
namespace {

using testing::Collapsed;
using testing::kColourJobHeader;
using testing::kSecondPassHeader;
using testing::kTrailer;
using testing::PlayTwoPass;
using testing::RecordedJob;
using testing::SheetsOf;
using testing::ShiftedMark;

class BookletStream : public testing::SideFileTest {};

struct Side {
  int first, second;  // page numbers; 0 a blank place
};

// The sheets of the given sides as a plain two-up job prints them, every page moved by `shift`.
std::string Sides(const std::string& settings, const std::vector<Side>& sides, int shift) {
  std::string out;
  for (const Side& side : sides) {
    auto page = [&](int p) { return p ? ShiftedMark(p, shift) : std::string(); };
    out += SheetsOf(settings + "PagesPerSheet = 2\n", {page(side.first), page(side.second)});
  }
  return out;
}

struct BookletCase {
  const char* name;
  std::string settings;  // besides BookletMode and PagesPerSheet
  int pages;
  int shift;  // of the fronts' upright pages
  std::vector<Side> fronts, backs;
};

TEST_F(BookletStream, FrontsThenBacks) {
  const std::string forward = "SecondPassForward = 1\n";
  const BookletCase cases[] = {
      {"eight pages forward", forward, 8, 197, {{8, 1}, {6, 3}}, {{2, 7}, {4, 5}}},
      {"eight pages backward", "", 8, 197, {{8, 1}, {6, 3}}, {{4, 5}, {2, 7}}},
      {"five pages forward", forward, 5, 197, {{0, 1}, {0, 3}}, {{2, 0}, {4, 5}}},
      // The back of a one-page booklet is an empty side, still sent.
      {"one page", forward, 1, 197, {{0, 1}}, {{0, 0}}},
      // Letter: 3200 - 4928 * 62 / 100 - 16 rows.
      {"letter", forward + "PaperIndex = 1\n", 4, 129, {{4, 1}}, {{2, 3}}},
      // Turned pages keep their recorded places on the fronts too.
      {"landscape", forward + "Orientation = 1\n", 4, 0, {{4, 1}}, {{2, 3}}},
  };
  for (const BookletCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto played =
        PlayTwoPass(RecordedJob(c.settings + "BookletMode = 1\nPagesPerSheet = 2\n", c.pages));
    EXPECT_TRUE(played.result.ok) << played.result.failure;
    ASSERT_EQ(played.documents.size(), 2u);
    EXPECT_EQ(played.documents[0],
              kColourJobHeader + Sides(c.settings, c.fronts, c.shift) + kTrailer);
    EXPECT_EQ(played.documents[1],
              kSecondPassHeader + Sides(c.settings + "PaperSource = 0\n", c.backs, 0) + kTrailer);
    EXPECT_EQ(Collapsed(played.trace), "W D S W D");
  }
}

TEST_F(BookletStream, ThePromptAndTheInstructionPage) {
  InstallInstructionPage("tarn5bo.hlp", testing::MarkBytes(9, false));

  const auto played = PlayTwoPass(RecordedJob(
      "BookletMode = 1\nPagesPerSheet = 2\nBookletHelpPage = 1\nSecondPassForward = 1\n", 2));
  ASSERT_EQ(played.prompts.size(), 1u);
  EXPECT_EQ(played.prompts[0].caption, u"MODEL_STR");
  EXPECT_EQ(played.prompts[0].text,
            u"BOOKLET_STR1\nBOOKLET_STR2\nBOOKLET_STR3\nBOOKLET_STR4\nBOOKLET_STR5");
  EXPECT_EQ(played.prompts[0].flags, 0x00010030u);
  EXPECT_EQ(Collapsed(played.prompts[0].traceBefore), "W D");
  ASSERT_EQ(played.documents.size(), 2u);
  // The instruction page is a sheet of its own in front of the fronts.
  EXPECT_EQ(played.documents[0], kColourJobHeader + SheetsOf("", {ShiftedMark(9, 0)}) +
                                     Sides("", {{0, 1}}, 197) + kTrailer);
  EXPECT_EQ(played.documents[1],
            kSecondPassHeader + Sides("PaperSource = 0\n", {{2, 0}}, 0) + kTrailer);
}

// A booklet mode other than 1 is no booklet, in the recording and at the page's end alike:
// the job prints as a plain one.
TEST_F(BookletStream, AModeOtherThanOneIsOff) {
  const auto plain = PlayTwoPass(RecordedJob("PagesPerSheet = 2\n", 3));
  for (const char* mode : {"BookletMode = 2\n", "BookletMode = 0xFFFF\n"}) {
    SCOPED_TRACE(mode);
    const auto played = PlayTwoPass(RecordedJob(std::string(mode) + "PagesPerSheet = 2\n", 3));
    EXPECT_TRUE(played.result.ok) << played.result.failure;
    EXPECT_EQ(played.documents, plain.documents);
    EXPECT_TRUE(played.prompts.empty());
  }
}

// A booklet together with a side order: the pages went into the order file, so the job prints
// as that order within its one document, with one job header and its trailer, no prompt and
// no blank sheets of the booklet's.
TEST_F(BookletStream, WithASideOrderPrintsOneClosedJob) {
  const auto played =
      PlayTwoPass(RecordedJob("BookletMode = 1\nPagesPerSheet = 2\nPageOrderMode = 1\n", 4));
  EXPECT_TRUE(played.result.ok) << played.result.failure;
  ASSERT_EQ(played.documents.size(), 1u);
  EXPECT_TRUE(played.prompts.empty());
  const std::string& doc = played.documents[0];
  auto count = [&](const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = doc.find(what); at != std::string::npos; at = doc.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_TRUE(doc.starts_with(kColourJobHeader));
  EXPECT_TRUE(doc.ends_with(kTrailer));
  EXPECT_EQ(count("$PJL JOB START"), 1u);
  EXPECT_EQ(count("$PJL EOJ"), 1u);
  EXPECT_EQ(count("$PJL PRINT 4"), 2u);  // two sides of two pages, reversed
}

TEST_F(BookletStream, AJobWithoutPagesSendsNothing) {
  const auto played = PlayTwoPass(RecordedJob("BookletMode = 1\nPagesPerSheet = 2\n", 0));
  EXPECT_TRUE(played.result.ok) << played.result.failure;
  EXPECT_EQ(played.trace, "");
  EXPECT_TRUE(played.prompts.empty());
}

}  // namespace
}  // namespace tarn5
