// Overlay jobs through the entry points, whole printer streams byte for byte. A create job
// writes every block into the overlay file as a record and sends the printer nothing; a use
// job prints what the same job prints when the first page of every sheet sends the overlay's
// records itself, ahead of its own blocks.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "include/message_box.h"
#include "platform/files.h"
#include "platform/utf16.h"
#include "tests/modes/overlay_job_fixture.h"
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

const std::string kOverlayFirst = "rop-colour 0xF0 0x870000FF\nrow 100\ncol 100\nrect 60 900\n";
const std::string kOverlaySecond = "rop-colour 0x5A 0x85000002\nrow 200\ncol 150\nrect 300 200\n";
constexpr uint32_t kSecondTag = 7;

class OverlayJobs : public testing::SideFileTest {
 protected:
  std::string Path() const { return dir.File("form.ovl"); }
  std::string Named() const { return "OverlayName = \"" + Path() + "\"\n"; }
  std::u16string WidePath() const { return platform::Utf8ToUtf16(Path()); }

  // The overlay file of two records, the second with a tag word.
  std::vector<uint8_t> OverlayBytes() const {
    std::vector<uint8_t> file;
    AddRecord(file, Assemble(kOverlayFirst), 0);
    AddRecord(file, Assemble(kOverlaySecond), kSecondTag);
    return file;
  }
  void WriteOverlay() const { testing::WriteFile(Path(), OverlayBytes()); }

  // `pages` marked pages; with `overlaySheets`, the first page of each sheet of `perSheet`
  // sends the overlay's records first.
  static std::string Pages(int pages, int perSheet, bool overlaySheets) {
    std::string out;
    for (int p = 0; p < pages; ++p) {
      out += "start-page\n";
      if (overlaySheets && p % perSheet == 0)
        out += "write dl tag 0\n" + kOverlayFirst + "end\nwrite dl tag " +
               std::to_string(kSecondTag) + "\n" + kOverlaySecond + "end\n";
      out += "write dl\n" + Mark(p) + "end\nend-page\n";
    }
    return out;
  }
};

TEST_F(OverlayJobs, CreateJobRecordsEveryBlockAndPrintsNothing) {
  FakePrompt prompt({msgbox::kIdOk});
  const std::string first = Mark(0), second = Mark(1);
  const PlayedJob job = PlayDescription(Named() + "OverlayMode = 1\nstart-doc \"create\"\n" +
                                        PageText(first) + "start-page\nwrite dl tag 9\n" + second +
                                        "end\nwrite hex\nend-page\n" + "end-doc\n");
  ASSERT_TRUE(job.result.ok) << job.result.failure;
  EXPECT_TRUE(job.calls.empty()) << "a create job sends the printer nothing";
  std::vector<uint8_t> expected;
  AddRecord(expected, Assemble(first), 0);
  AddRecord(expected, Assemble(second), 9);
  AddRecord(expected, {}, 0);
  EXPECT_EQ(testing::ReadBytes(Path()), expected);
  ASSERT_EQ(prompt.shown.size(), 1u);
  EXPECT_EQ(prompt.shown[0].flags, msgbox::kOverlayCreateFlags);
  EXPECT_EQ(prompt.shown[0].caption, u"OVERLAYCREATE_STR");
  EXPECT_EQ(prompt.shown[0].text, u"OVERLAYCREATE_STR1\n" + WidePath());
  // The file was closed at the end: a later job may open it for itself.
  EXPECT_TRUE(platform::UniqueFile(platform::OpenFile(WidePath(), platform::FileAccess::ReadWrite,
                                                      platform::FileDisposition::OpenExisting,
                                                      platform::FilePlace::UserPath))
                  .Valid());
}

// An abort in the middle of a create job closes the file with what was recorded so far; it
// sends nothing, not even the trailer its count asks for.
TEST_F(OverlayJobs, AbortedCreateJobKeepsItsRecordsAndSendsNothing) {
  FakePrompt prompt({msgbox::kIdOk});
  const PlayedJob job =
      PlayDescription(Named() + "OverlayMode = 1\nstart-doc \"create\"\n" + PageText(Mark(0)) +
                      "start-page\nwrite dl\n" + Mark(1) + "end\nabort 2\n");
  ASSERT_TRUE(job.result.ok) << job.result.failure;
  EXPECT_TRUE(job.calls.empty());
  std::vector<uint8_t> expected;
  AddRecord(expected, Assemble(Mark(0)), 0);
  AddRecord(expected, Assemble(Mark(1)), 0);
  EXPECT_EQ(testing::ReadBytes(Path()), expected);
  EXPECT_TRUE(platform::UniqueFile(platform::OpenFile(WidePath(), platform::FileAccess::ReadWrite,
                                                      platform::FileDisposition::OpenExisting,
                                                      platform::FilePlace::UserPath))
                  .Valid());
}

// Anything but OK, a box that could not be shown too, makes no file; the job records and
// prints nothing and ends well.
TEST_F(OverlayJobs, CreatePromptOtherThanOkMakesNoFile) {
  for (const int answer : {msgbox::kIdCancel, msgbox::kNoAnswer}) {
    SCOPED_TRACE(answer);
    FakePrompt prompt({}, answer);
    const PlayedJob job = PlayDescription(Named() + "OverlayMode = 1\nstart-doc \"create\"\n" +
                                          PageText(Mark(0)) + "end-doc\n");
    ASSERT_TRUE(job.result.ok) << job.result.failure;
    EXPECT_TRUE(job.calls.empty());
    EXPECT_EQ(prompt.shown.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(Path()));
  }
}

// The overlay under every sheet: once per page with one page a sheet, once per sheet (at the
// place of the sheet's first page) several up.
TEST_F(OverlayJobs, UseJobPrintsTheOverlayUnderEverySheet) {
  struct Case {
    int perSheet, pages;
  };
  WriteOverlay();
  for (const Case c : {Case{1, 3}, Case{2, 3}, Case{4, 6}}) {
    SCOPED_TRACE(c.perSheet);
    const std::string settings = "PagesPerSheet = " + std::to_string(c.perSheet) + "\n";
    const PlayedJob used = PlayDescription(Named() + settings + "start-doc \"use\"\n" +
                                           Pages(c.pages, c.perSheet, false) + "end-doc\n");
    const PlayedJob reference = PlayDescription(settings + "start-doc \"use\"\n" +
                                                Pages(c.pages, c.perSheet, true) + "end-doc\n");
    const PlayedJob plain = PlayDescription(settings + "start-doc \"use\"\n" +
                                            Pages(c.pages, c.perSheet, false) + "end-doc\n");
    ASSERT_TRUE(used.result.ok) << used.result.failure;
    EXPECT_EQ(used.stream, reference.stream);
    EXPECT_NE(used.stream, plain.stream);
  }
  // A using job never changes the file.
  EXPECT_EQ(testing::ReadBytes(Path()), OverlayBytes());
}

// A record whose tag word asks for more room than the display-list buffer has makes the
// accumulator draw what it holds at once: the overlay drawn that early lands at the origins of
// the page it goes under, also when that page turns the sheet.
TEST_F(OverlayJobs, OverlayDrawnEarlyLandsUnderItsPage) {
  std::vector<uint8_t> file;
  AddRecord(file, Assemble(kOverlayFirst), 0);
  AddRecord(file, Assemble(kOverlaySecond), 0x400000);
  testing::WriteFile(Path(), file);
  std::string pages, reference;
  for (int p = 0; p < 4; ++p) {
    const std::string turn = "Orientation = " + std::to_string(p / 2) + "\n";
    pages += turn + "start-page\nwrite dl\n" + Mark(p) + "end\nend-page\n";
    reference += turn + "start-page\n";
    if (p % 2 == 0)
      reference +=
          "write dl\n" + kOverlayFirst + "end\nwrite dl tag 4194304\n" + kOverlaySecond + "end\n";
    reference += "write dl\n" + Mark(p) + "end\nend-page\n";
  }
  const std::string settings = "PagesPerSheet = 2\nstart-doc \"early\"\n";
  const PlayedJob used = PlayDescription(Named() + settings + pages + "end-doc\n");
  const PlayedJob direct = PlayDescription(settings + reference + "end-doc\n");
  ASSERT_TRUE(used.result.ok) << used.result.failure;
  EXPECT_EQ(used.stream, direct.stream);
}

// With confirmation asked, Yes uses the overlay; No and a box that could not be shown print
// the job without it. Without confirmation nothing is asked.
TEST_F(OverlayJobs, UsePromptAnswers) {
  struct Case {
    bool confirm;
    int answer;
    bool overlay;
  };
  WriteOverlay();
  const std::string body = "start-doc \"use\"\n" + Pages(2, 1, false) + "end-doc\n";
  const PlayedJob with = PlayDescription("start-doc \"use\"\n" + Pages(2, 1, true) + "end-doc\n");
  const PlayedJob without = PlayDescription(body);
  for (const Case c : {Case{true, msgbox::kIdYes, true}, Case{true, msgbox::kIdNo, false},
                       Case{true, msgbox::kNoAnswer, false}, Case{true, msgbox::kIdOk, false},
                       Case{false, msgbox::kIdNo, true}}) {
    SCOPED_TRACE(c.answer);
    FakePrompt prompt({}, c.answer);
    const PlayedJob job = PlayDescription(
        Named() + "OverlayConfirm = " + std::to_string(c.confirm ? 1 : 0) + "\n" + body);
    ASSERT_TRUE(job.result.ok) << job.result.failure;
    EXPECT_EQ(job.stream, c.overlay ? with.stream : without.stream);
    if (!c.confirm) {
      EXPECT_TRUE(prompt.shown.empty());
      continue;
    }
    ASSERT_EQ(prompt.shown.size(), 1u);
    EXPECT_EQ(prompt.shown[0].flags, msgbox::kOverlayUseFlags);
    EXPECT_EQ(prompt.shown[0].caption, u"OVERLAYLOAD_STR");
    EXPECT_EQ(prompt.shown[0].text, WidePath());
  }
}

// A settings change that sets the job up afresh keeps the overlay the job decided on: a use
// the user declined stays declined although the record still says "use".
TEST_F(OverlayJobs, NewSetUpKeepsTheDecision) {
  WriteOverlay();
  FakePrompt prompt({msgbox::kIdNo});
  const std::string pages =
      Pages(1, 1, false) + "Resolution = 300\nupdate-settings\n" + Pages(1, 1, false);
  const PlayedJob job =
      PlayDescription(Named() + "OverlayConfirm = 1\nstart-doc \"use\"\n" + pages + "end-doc\n");
  const PlayedJob plain = PlayDescription("start-doc \"use\"\n" + pages + "end-doc\n");
  ASSERT_TRUE(job.result.ok) << job.result.failure;
  EXPECT_EQ(job.stream, plain.stream);
  EXPECT_EQ(prompt.shown.size(), 1u);
}

// An overlay another job holds open is not replaced by a create job, and the job prints
// without it; once it is free again, it is used.
TEST_F(OverlayJobs, BusyOverlayIsNeitherReplacedNorUsed) {
  WriteOverlay();
  FakePrompt prompt({}, msgbox::kIdOk);
  const std::string body =
      "OverlayMode = 1\nstart-doc \"use\"\n" + Pages(1, 1, false) + "end-doc\n";
  {
    platform::UniqueFile holder(platform::OpenFile(WidePath(), platform::FileAccess::Read,
                                                   platform::FileDisposition::OpenExisting,
                                                   platform::FilePlace::UserPath));
    ASSERT_TRUE(holder.Valid());
    const PlayedJob job = PlayDescription(Named() + body);
    ASSERT_TRUE(job.result.ok) << job.result.failure;
    EXPECT_EQ(job.stream, PlayDescription(body).stream);
    EXPECT_TRUE(prompt.shown.empty());
  }
  EXPECT_EQ(testing::ReadBytes(Path()), OverlayBytes());
  const PlayedJob freed = PlayDescription(Named() + body);
  EXPECT_EQ(freed.stream,
            PlayDescription("start-doc \"use\"\n" + Pages(1, 1, true) + "end-doc\n").stream);
}

}  // namespace
}  // namespace tarn5
