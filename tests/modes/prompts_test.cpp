// The four prompts: texts, captions, joins and flags as the host's handler receives them, from
// the shipped message-text file, from small files, without a file and from hostile ones.
#include "modes/prompts.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "include/job_state.h"
#include "include/message_box.h"
#include "include/tarn5um.h"
#include "platform/directories.h"
#include "platform/utf16.h"
#include "tests/platform/temp_dir.h"
#include "tests/support/case_rng.h"
#include "tests/support/fake_prompt.h"

namespace tarn5 {
namespace {

using platform::Utf16ToUtf8;
using platform::Utf8ToUtf16;
using testing::FakePrompt;

// A system directory of its own with the driver directory inside it; the message-text file
// is written there by the test.
class Prompts : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    driver_ = dir_.path() + "/spool/drivers/w32x86/3";
    std::filesystem::create_directories(driver_);
    Tarn5SetSystemDirectory(dir_.path().c_str());
  }
  void TearDown() override { Tarn5SetSystemDirectory(nullptr); }

  std::string MessageFile() const { return driver_ + "/tarn5su.dat"; }
  void WriteMessages(const std::string& bytes) const { testing::WriteBytes(MessageFile(), bytes); }

  testing::TempDir dir_;
  std::string driver_;
};

const char16_t kOverlay[] = u"/home/user/overlays/letterhead.ovl";

// Asks the prompt and returns what the handler was shown.
FakePrompt::Shown Ask(int which, int answer = msgbox::kIdOk, int* result = nullptr) {
  FakePrompt prompt({answer});
  int r = 0;
  switch (which) {
    case 0: r = AskOverlayUse(kOverlay); break;
    case 1: r = AskOverlayCreate(kOverlay); break;
    case 2: r = AskBetweenPasses(PassPrompt::Booklet); break;
    default: r = AskBetweenPasses(PassPrompt::Duplex); break;
  }
  if (result) *result = r;
  EXPECT_EQ(prompt.shown.size(), 1u);
  return prompt.shown.empty() ? FakePrompt::Shown{} : prompt.shown[0];
}

constexpr const char* kPromptNames[] = {"overlay use", "overlay create", "booklet", "duplex"};

TEST_F(Prompts, TextsCaptionsAndFlags) {
  WriteMessages(
      "[COLORFB]\n"
      "OVERLAYLOAD_STR=Use it?\n"
      "OVERLAYCREATE_STR=Create it\n"
      "OVERLAYCREATE_STR1=Saved as:\n"
      "[Booklet Dialog]\n"
      "MODEL_STR=Booklet caption\n"
      "BOOKLET_STR1=b1\nBOOKLET_STR2=b2\nBOOKLET_STR3=b3\nBOOKLET_STR4=b4\nBOOKLET_STR5=b5\n"
      "[Duplex Dialog]\n"
      "MODEL_STR=Duplex caption\n"
      "DUPLEX_STR1=d1\r\nDUPLEX_STR2=d2\r\nDUPLEX_STR3=d3\r\nDUPLEX_STR4=d4\r\nDUPLEX_STR5=d5\r\n");
  struct Row {
    std::u16string text, caption;
    uint32_t flags;
  };
  const Row rows[] = {
      {kOverlay, u"Use it?", 0x00010024},
      {std::u16string(u"Saved as:\n") + kOverlay, u"Create it", 0x00010031},
      {u"b1\nb2\nb3\nb4\nb5", u"Booklet caption", 0x00010030},
      {u"d1\nd2\nd3\nd4\nd5", u"Duplex caption", 0x00010030},
  };
  for (int i = 0; i < 4; ++i) {
    const FakePrompt::Shown shown = Ask(i);
    EXPECT_EQ(shown.text, rows[i].text) << kPromptNames[i];
    EXPECT_EQ(shown.caption, rows[i].caption) << kPromptNames[i];
    EXPECT_EQ(shown.flags, rows[i].flags) << kPromptNames[i];
  }
}

TEST_F(Prompts, AnswersComeBackAsGiven) {
  // Every answer a box could give is handed back unchanged: the callers decide.
  for (int i = 0; i < 4; ++i)
    for (int answer : {msgbox::kIdOk, msgbox::kIdCancel, msgbox::kIdYes, msgbox::kIdNo, 0}) {
      int result = -1;
      Ask(i, answer, &result);
      EXPECT_EQ(result, answer) << kPromptNames[i];
    }
}

TEST_F(Prompts, NoHandlerMeansNoBox) {
  WriteMessages("[COLORFB]\nOVERLAYLOAD_STR=Use it?\n");
  EXPECT_EQ(AskOverlayUse(kOverlay), msgbox::kNoAnswer);
  EXPECT_EQ(AskOverlayCreate(kOverlay), msgbox::kNoAnswer);
  EXPECT_EQ(AskBetweenPasses(PassPrompt::Booklet), msgbox::kNoAnswer);
  EXPECT_EQ(AskBetweenPasses(PassPrompt::Duplex), msgbox::kNoAnswer);
}

// The texts each prompt shows when every key gives its default.
const std::u16string kDefaultTexts[][2] = {
    {kOverlay, u"OVERLAYLOAD_STR"},
    {std::u16string(u"OVERLAYCREATE_STR1\n") + kOverlay, u"OVERLAYCREATE_STR"},
    {u"BOOKLET_STR1\nBOOKLET_STR2\nBOOKLET_STR3\nBOOKLET_STR4\nBOOKLET_STR5", u"MODEL_STR"},
    {u"DUPLEX_STR1\nDUPLEX_STR2\nDUPLEX_STR3\nDUPLEX_STR4\nDUPLEX_STR5", u"MODEL_STR"},
};

TEST_F(Prompts, WithoutTheFileEveryTextIsItsKeyName) {
  for (int i = 0; i < 4; ++i) {
    const FakePrompt::Shown shown = Ask(i);
    EXPECT_EQ(shown.text, kDefaultTexts[i][0]) << kPromptNames[i];
    EXPECT_EQ(shown.caption, kDefaultTexts[i][1]) << kPromptNames[i];
  }
  // No usable system directory at all: the same.
  Tarn5SetSystemDirectory(("/" + std::string(300, 'd')).c_str());
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Ask(i).caption, kDefaultTexts[i][1]) << kPromptNames[i];
}

TEST_F(Prompts, MissingSectionsAndKeysGiveTheirNames) {
  // The duplex section is missing; the booklet's lacks two keys; the caption's section is
  // another's.
  WriteMessages(
      "[COLORFB]\nMODEL_STR=not this one\nOVERLAYCREATE_STR1=first\n"
      "[Booklet Dialog]\nBOOKLET_STR1=one\nBOOKLET_STR3=three\nBOOKLET_STR5=five\n");
  EXPECT_EQ(Ask(1).caption, u"OVERLAYCREATE_STR");
  EXPECT_EQ(Ask(1).text, std::u16string(u"first\n") + kOverlay);
  EXPECT_EQ(Ask(2).caption, u"MODEL_STR");
  EXPECT_EQ(Ask(2).text, u"one\nBOOKLET_STR2\nthree\nBOOKLET_STR4\nfive");
  EXPECT_EQ(Ask(3).text, kDefaultTexts[3][0]);
}

TEST_F(Prompts, EmptyValuesGiveEmptyLines) {
  WriteMessages(
      "[COLORFB]\nOVERLAYLOAD_STR=\nOVERLAYCREATE_STR1=\n"
      "[Booklet Dialog]\nMODEL_STR=\n"
      "BOOKLET_STR1=\nBOOKLET_STR2=two\nBOOKLET_STR3=\nBOOKLET_STR4=four\nBOOKLET_STR5=\n"
      "[Duplex Dialog]\nDUPLEX_STR1=\nDUPLEX_STR2=\nDUPLEX_STR3=\nDUPLEX_STR4=\nDUPLEX_STR5=\n");
  EXPECT_EQ(Ask(0).caption, u"");
  EXPECT_EQ(Ask(0).text, kOverlay);
  EXPECT_EQ(Ask(1).text, std::u16string(u"\n") + kOverlay);
  EXPECT_EQ(Ask(2).caption, u"");
  EXPECT_EQ(Ask(2).text, u"\ntwo\n\nfour\n");
  EXPECT_EQ(Ask(3).text, u"\n\n\n\n");
}

TEST_F(Prompts, TheFileIsReadAnewForEveryPrompt) {
  WriteMessages("[Duplex Dialog]\nMODEL_STR=before\n");
  EXPECT_EQ(Ask(3).caption, u"before");
  WriteMessages("[Duplex Dialog]\nMODEL_STR=after\n");
  EXPECT_EQ(Ask(3).caption, u"after");
  std::filesystem::remove(MessageFile());
  EXPECT_EQ(Ask(3).caption, u"MODEL_STR");
}

// A text of n characters, some of them outside the basic plane (two units each), so that
// cuts can fall inside a pair.
std::string LongText(char letter, std::size_t units, bool pairs) {
  std::string s;
  for (std::size_t u = 0; u < units;) {
    if (pairs && u % 7 == 6 && u + 2 <= units) {
      s += "\xF0\x9F\x96\xA8";  // U+1F5A8
      u += 2;
    } else {
      s += letter;
      ++u;
    }
  }
  return s;
}

bool WellFormed(const std::u16string& s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == 0) return false;
    if (s[i] >= 0xD800 && s[i] <= 0xDBFF) {
      if (i + 1 >= s.size() || s[i + 1] < 0xDC00 || s[i + 1] > 0xDFFF) return false;
      ++i;
    } else if (s[i] >= 0xDC00 && s[i] <= 0xDFFF) {
      return false;
    }
  }
  return true;
}

TEST_F(Prompts, LongTextsAreCutBetweenCharacters) {
  // Each value of 300 units shows its first 255 at most; five such lines join to more than
  // the 511 units the box's text holds, which is cut there.
  for (bool pairs : {false, true}) {
    std::string file = "[Booklet Dialog]\nMODEL_STR=" + LongText('c', 300, pairs) + "\n";
    std::u16string full;
    for (int line = 1; line <= 5; ++line) {
      const std::string value = LongText(char('0' + line), 300, pairs);
      file += "BOOKLET_STR" + std::to_string(line) + "=" + value + "\n";
      std::u16string shown = Utf8ToUtf16(value).substr(0, 255);
      if (pairs && shown.back() >= 0xD800 && shown.back() <= 0xDBFF) shown.pop_back();
      full += (line > 1 ? u"\n" : u"") + shown;
    }
    WriteMessages(file);
    const FakePrompt::Shown shown = Ask(2);
    EXPECT_LE(shown.caption.size(), 255u);
    EXPECT_GE(shown.caption.size(), 254u);
    EXPECT_TRUE(WellFormed(shown.caption));
    EXPECT_LE(shown.text.size(), 511u);
    EXPECT_GE(shown.text.size(), 510u);
    EXPECT_TRUE(WellFormed(shown.text)) << pairs;
    EXPECT_EQ(shown.text, full.substr(0, shown.text.size())) << pairs;
  }
  // A join that fits exactly is not cut: five lines of 99 units and four line feeds.
  std::string file = "[Duplex Dialog]\n";
  for (int line = 1; line <= 5; ++line)
    file += "DUPLEX_STR" + std::to_string(line) + "=" + std::string(99, 'x') + "\n";
  file += "[Booklet Dialog]\n";
  for (int line = 1; line <= 5; ++line)
    file +=
        "BOOKLET_STR" + std::to_string(line) + "=" + std::string(line == 5 ? 107 : 100, 'y') + "\n";
  WriteMessages(file);
  EXPECT_EQ(Ask(3).text.size(), 5u * 99 + 4);
  EXPECT_EQ(Ask(2).text.size(), 511u);  // 4 * 100 + 107 + 4 = 511
}

TEST_F(Prompts, OverlayNamesAreReadNoFurtherThanTheJobHoldsThem) {
  // A name that fills the job's whole buffer without a terminator is shown whole, and
  // nothing past the buffer is read (the sanitizers see to that).
  const std::size_t units = std::size(JobState{}.OverlayName);
  auto name = std::make_unique<char16_t[]>(units);
  for (std::size_t i = 0; i < units; ++i) name[i] = char16_t(u'a' + i % 26);
  const std::u16string expected(name.get(), units);
  WriteMessages("[COLORFB]\nOVERLAYCREATE_STR1=" + std::string(255, 'L') + "\n");
  FakePrompt prompt;
  AskOverlayUse(name.get());
  AskOverlayCreate(name.get());
  AskOverlayUse(nullptr);
  ASSERT_EQ(prompt.shown.size(), 3u);
  EXPECT_EQ(prompt.shown[0].text, expected);
  EXPECT_EQ(prompt.shown[1].text, std::u16string(255, u'L') + u"\n" + expected);
  EXPECT_EQ(prompt.shown[2].text, u"");
  // A lone surrogate in the name is shown as a replacement character.
  const char16_t odd[] = {u'a', 0xD800, u'b', 0};
  FakePrompt again;
  AskOverlayUse(odd);
  ASSERT_EQ(again.shown.size(), 1u);
  EXPECT_EQ(again.shown[0].text, u"a\uFFFDb");
}

// Hostile message-text files: every prompt still shows, with well-formed texts no longer
// than their buffers; where a text can be known, it is checked.
TEST_F(Prompts, HostileMessageFiles) {
  std::string binary;
  testing::CaseRng rng(9);
  for (int i = 0; i < 4096; ++i) binary += char(rng.Next() & 0xFF);
  auto utf16le = [](std::u16string text) {
    std::string bytes("\xFF\xFE", 2);
    for (char16_t c : text) bytes += {char(c & 0xFF), char(c >> 8)};
    return bytes;
  };
  struct Case {
    const char* name;
    std::string bytes;
    std::u16string duplexCaption;  // empty: not checked
  };
  const Case cases[] = {
      {"a line of a megabyte", "[Duplex Dialog]\nMODEL_STR=" + std::string(1u << 20, 'm') + "\n",
       std::u16string(255, u'm')},
      {"no line ends at all", "[Duplex Dialog]MODEL_STR=x" + std::string(100000, '='),
       u"MODEL_STR"},
      {"only carriage returns", "[Duplex Dialog]\rMODEL_STR=cr\r", u"cr"},
      {"binary", binary, {}},
      {"binary after the section", "[Duplex Dialog]\n" + binary, {}},
      {"a zero inside the value", "[Duplex Dialog]\nMODEL_STR=ab" + std::string(1, '\0') + "cd\n",
       u"ab"},
      {"invalid UTF-8", "[Duplex Dialog]\nMODEL_STR=\xC0\xAF\xED\xA0\x80z\xFF\n",
       u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFDz\uFFFD"},
      {"lone surrogates in UTF-16",
       utf16le(std::u16string(u"[Duplex Dialog]\nMODEL_STR=a") + char16_t(0xDC00) + u"b" +
               char16_t(0xD800) + u"\n"),
       u"a\uFFFDb\uFFFD"},
      {"UTF-16 of an odd length",
       utf16le(u"[Duplex Dialog]\nMODEL_STR=odd") + std::string("\x41", 1), u"odd"},
      {"a byte-order mark alone", "\xFF\xFE", u"MODEL_STR"},
      {"an unclosed section", "[Duplex Dialog\nMODEL_STR=no\n", u"MODEL_STR"},
      {"an empty section name", "[]\nMODEL_STR=no\n[\nMODEL_STR=no\n", u"MODEL_STR"},
      {"a key of blanks", "[Duplex Dialog]\n  =blank\n=none\nMODEL_STR=yes\n", u"yes"},
      {"an empty file", "", u"MODEL_STR"},
  };
  for (const Case& c : cases) {
    WriteMessages(c.bytes);
    for (int i = 0; i < 4; ++i) {
      const FakePrompt::Shown shown = Ask(i);
      EXPECT_TRUE(WellFormed(shown.text)) << c.name << ", " << kPromptNames[i];
      EXPECT_TRUE(WellFormed(shown.caption)) << c.name << ", " << kPromptNames[i];
      EXPECT_LE(shown.caption.size(), 255u) << c.name;
      EXPECT_LE(shown.text.size(), i == 1 ? 255u + 1 + 520 : i == 0 ? 520u : 511u) << c.name;
      if (i == 3 && !c.duplexCaption.empty()) {
        EXPECT_EQ(shown.caption, c.duplexCaption) << c.name;
      }
    }
  }
}

TEST_F(Prompts, UnreadableMessageFilesGiveTheDefaults) {
  // A directory, a pipe with no writer (never waited on) and a file without read permission
  // stand where the file should be.
  const std::string file = MessageFile();
  std::filesystem::create_directory(file);
  EXPECT_EQ(Ask(3).caption, u"MODEL_STR");
  std::filesystem::remove(file);
  ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
  EXPECT_EQ(Ask(3).caption, u"MODEL_STR");
  std::filesystem::remove(file);
  if (::geteuid() != 0) {  // root reads anything
    WriteMessages("[Duplex Dialog]\nMODEL_STR=secret\n");
    ::chmod(file.c_str(), 0);
    EXPECT_EQ(Ask(3).caption, u"MODEL_STR");
  }
}

// With the default system directory, the copy installed with the library speaks where the
// user's driver directory has no message texts of its own.
TEST_F(Prompts, TheInstalledTextsStandInForMissingOnes) {
  const char* saved = std::getenv("XDG_DATA_HOME");
  const std::string savedValue = saved ? saved : "";
  ::setenv("XDG_DATA_HOME", (dir_.path() + "/data").c_str(), 1);
  std::filesystem::create_directories(dir_.path() + "/installed");
  testing::WriteBytes(dir_.path() + "/installed/tarn5su.dat",
                      "[Duplex Dialog]\nMODEL_STR=installed\n");
  platform::SetInstalledDriverDirectory((dir_.path() + "/installed").c_str());
  Tarn5SetSystemDirectory(nullptr);
  EXPECT_EQ(Ask(3).caption, u"installed");
  testing::WriteBytes(dir_.path() + "/data/tarn5um/spool/drivers/w32x86/3/tarn5su.dat",
                      "[Duplex Dialog]\nMODEL_STR=the user's\n");
  EXPECT_EQ(Ask(3).caption, u"the user's");
  // A host that names the system directory hears only its own texts.
  Tarn5SetSystemDirectory(dir_.path().c_str());
  EXPECT_EQ(Ask(3).caption, u"MODEL_STR");
  platform::SetInstalledDriverDirectory(nullptr);
  saved ? ::setenv("XDG_DATA_HOME", savedValue.c_str(), 1) : ::unsetenv("XDG_DATA_HOME");
}

// The file the driver installs: every text is there, none falls back to its key name, and
// every join fits the box without a cut.
TEST_F(Prompts, TheShippedMessageFile) {
  std::filesystem::copy_file(std::string(TARN5_SOURCE_DIR) + "/driver/tarn5su.dat", MessageFile());
  const std::u16string keys[] = {u"OVERLAYLOAD_STR", u"OVERLAYCREATE_STR", u"OVERLAYCREATE_STR1",
                                 u"MODEL_STR",       u"BOOKLET_STR1",      u"BOOKLET_STR2",
                                 u"BOOKLET_STR3",    u"BOOKLET_STR4",      u"BOOKLET_STR5",
                                 u"DUPLEX_STR1",     u"DUPLEX_STR2",       u"DUPLEX_STR3",
                                 u"DUPLEX_STR4",     u"DUPLEX_STR5"};
  for (int i = 0; i < 4; ++i) {
    const FakePrompt::Shown shown = Ask(i);
    std::vector<std::u16string> lines(1);
    for (char16_t c : shown.text + u"\n" + shown.caption)
      if (c == u'\n')
        lines.emplace_back();
      else
        lines.back() += c;
    for (const std::u16string& line : lines) {
      EXPECT_FALSE(line.empty()) << kPromptNames[i];
      EXPECT_LT(line.size(), 255u) << kPromptNames[i];  // never cut
      for (const std::u16string& key : keys) EXPECT_NE(line, key) << kPromptNames[i];
    }
    EXPECT_EQ(lines.size(), i == 0 ? 2u : i == 1 ? 3u : 6u) << kPromptNames[i];
    EXPECT_LT(shown.text.size(), 511u) << kPromptNames[i];
  }
  EXPECT_NE(Ask(2).caption, Ask(3).caption);
}

}  // namespace
}  // namespace tarn5
