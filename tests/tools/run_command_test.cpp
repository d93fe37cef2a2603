// tarn5 run: the player's calls through recorded entry points, the answers to message boxes,
// and whole runs of the shipped examples through the module into printer-stream files.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "include/job_settings.h"
#include "include/tarn5um.h"
#include "jobfiles/job_description.h"
#include "jobfiles/job_player.h"
#include "platform/system_calls.h"
#include "tests/support/fake_port_device.h"
#include "tools/commands.h"
#include "tools/prompt_answer.h"

namespace tarn5::tools {
namespace {

namespace fs = std::filesystem;

// --- The player, through entry points that record their calls -------------------------------

struct Call {
  // The raw arguments are kept as numbers. What they point to may change or go away after the
  // call, so the record, the document name and the written block are copied into the fields below.
  std::string name;
  uintptr_t args[6];
  SettingsRecord settings{};  // for the calls that take the record
  std::u16string document;
  std::vector<uint8_t> block;
};

struct Recorder {
  std::vector<Call> calls;
  // Empty means that every call succeeds, since no entry point has an empty name.
  std::string failing;  // the entry point that returns `failResult`
  uintptr_t failResult = 0;
};
// The entry points are plain functions with no context argument, so they reach the running test's
// recorder through this pointer. It is set only between SetUp and TearDown.
Recorder* g_recorder = nullptr;

// Two different values that the fakes never dereference. They let a test tell whether a call was
// given the printer handle or the job handle that StartDoc returned.
constexpr uintptr_t kJob = 0x4000;
constexpr uintptr_t kPrinter = 0x77;

// Notes the call first and then picks the result, so a call that is made to fail still appears in
// the list. With settingsInSix, a6 must point to kSettingsSize readable bytes.
uintptr_t Record(const char* name, uintptr_t a1, uintptr_t a2, uintptr_t a3, uintptr_t a4,
                 uintptr_t a5, uintptr_t a6, bool settingsInSix, uintptr_t success = 1) {
  Call c{name, {a1, a2, a3, a4, a5, a6}, {}, {}, {}};
  if (settingsInSix)
    std::memcpy(c.settings.data(), reinterpret_cast<const void*>(a6), kSettingsSize);
  g_recorder->calls.push_back(c);
  return g_recorder->failing == name ? g_recorder->failResult : success;
}

// The document name in a5 must be a terminated UTF-16 string, also for a start-doc without a name.
// Record copies the settings before the store below, so call 0 shows the record as it was sent and
// later calls show the rewritten one.
uintptr_t FakeStartDoc(uintptr_t a1, uintptr_t a2, uintptr_t a3, uintptr_t a4, uintptr_t a5,
                       uintptr_t a6) {
  const uintptr_t r = Record("StartDoc", a1, a2, a3, a4, a5, a6, true, kJob);
  g_recorder->calls.back().document = reinterpret_cast<const char16_t*>(a5);
  // As the module does: the decided overlay mode goes back into the caller's record.
  StoreLe32(reinterpret_cast<uint8_t*>(a6) + settings::OverlayMode, 2);
  return r;
}
uintptr_t FakeStartPage(uintptr_t a1, uintptr_t a2, uintptr_t a3, uintptr_t a4, uintptr_t a5,
                        uintptr_t a6) {
  return Record("StartPage", a1, a2, a3, a4, a5, a6, true);
}
// a2 is the block's length and a6 its first byte. The sixth argument is not a settings record
// here, so Record is told not to copy kSettingsSize bytes from what may be a single byte.
uintptr_t FakeWrite(uintptr_t a1, uintptr_t a2, uintptr_t a3, uintptr_t a4, uintptr_t a5,
                    uintptr_t a6) {
  const uintptr_t r = Record("Write", a1, a2, a3, a4, a5, a6, false);
  const auto* p = reinterpret_cast<const uint8_t*>(a6);
  g_recorder->calls.back().block.assign(p, p + a2);
  return r;
}
uintptr_t FakeEndPage(uintptr_t a1, uintptr_t a2, uintptr_t a3, uintptr_t a4, uintptr_t a5,
                      uintptr_t a6) {
  return Record("EndPage", a1, a2, a3, a4, a5, a6, false);
}
uintptr_t FakeEndDoc(uintptr_t a1, uintptr_t a2, uintptr_t a3, uintptr_t a4, uintptr_t a5,
                     uintptr_t a6) {
  return Record("EndDoc", a1, a2, a3, a4, a5, a6, false);
}
uintptr_t FakeAbort(uintptr_t a1, uintptr_t a2, uintptr_t a3, uintptr_t a4, uintptr_t a5,
                    uintptr_t a6) {
  return Record("Abort", a1, a2, a3, a4, a5, a6, false);
}
// Takes the record like StartDoc and StartPage, which lets a test see the field values that were
// live at the update.
uintptr_t FakeUpdate(uintptr_t a1, uintptr_t a2, uintptr_t a3, uintptr_t a4, uintptr_t a5,
                     uintptr_t a6) {
  return Record("Update", a1, a2, a3, a4, a5, a6, true);
}

// The order must follow the members of EntryPoints. All the fakes have the same signature, so two
// swapped names would still compile.
constexpr EntryPoints kFakes = {FakeStartDoc, FakeStartPage, FakeWrite, FakeEndPage,
                                FakeEndDoc,   FakeAbort,     FakeUpdate};

// Each test gets a fresh fixture and so an empty recorder.
class PlayerTest : public ::testing::Test {
 protected:
  void SetUp() override { g_recorder = &recorder; }
  void TearDown() override { g_recorder = nullptr; }

  // The name "job.txt" given to the parser is what failure messages start with, as in "job.txt:4".
  // A parse error is reported as a test failure but does not stop the call to PlayJob.
  PlayResult Play(std::string_view text) {
    JobDescription job;
    std::string error;
    EXPECT_TRUE(ParseJobDescription(text, "job.txt", "", job, error)) << error;
    return PlayJob(job, kPrinter, kFakes, {});
  }
  // Joins the names with spaces, so one string comparison checks which calls were made, how many
  // and in what order.
  std::string Names() const {
    std::string out;
    for (const Call& c : recorder.calls) out += (out.empty() ? "" : " ") + c.name;
    return out;
  }

  Recorder recorder;
};

TEST_F(PlayerTest, CallsTakeTheirArgumentsAndTheLiveRecord) {
  // Copies is set to 2 before the job and to 3 inside the first page. The checks below find 2 in
  // the first start-page call and 3 in the update.
  const PlayResult r = Play(
      "Copies = 2\n"
      "start-doc \"Doc\"\n"
      "start-page\n"
      "write hex 54 01 00 01 00 tag 3\n"
      "Copies = 3\n"
      "end-page\n"
      "update-settings\n"
      "start-page\n"
      "end-page 9\n"
      "end-doc\n");
  EXPECT_TRUE(r.ok) << r.failure;
  EXPECT_EQ(Names(), "StartDoc StartPage Write EndPage Update StartPage EndPage EndDoc");
  const auto& c = recorder.calls;
  EXPECT_EQ(c[0].args[0], kPrinter);
  EXPECT_EQ(c[0].document, u"Doc");
  EXPECT_EQ(LoadLe32(c[0].settings.data() + settings::Copies), 2u);
  // The job never sets Resolution, so 600 is the default in the record.
  EXPECT_EQ(LoadLe32(c[0].settings.data() + settings::Resolution), 600u);
  // The module's rewrite of OverlayMode is seen by the calls after start-doc.
  EXPECT_EQ(c[1].args[0], kJob);
  EXPECT_EQ(LoadLe32(c[1].settings.data() + settings::OverlayMode), 2u);
  EXPECT_EQ(LoadLe32(c[1].settings.data() + settings::Copies), 2u);
  EXPECT_EQ(c[2].args[0], kJob);
  // Five bytes were written with tag 3: the length is the second argument and the tag the third.
  EXPECT_EQ(c[2].args[1], 5u);
  EXPECT_EQ(c[2].args[2], 3u);
  EXPECT_EQ(c[2].block, (std::vector<uint8_t>{0x54, 1, 0, 1, 0}));
  // An end-page without a number passes 1; the second one passes its own 9.
  EXPECT_EQ(c[3].args[1], 1u);
  EXPECT_EQ(LoadLe32(c[4].settings.data() + settings::Copies), 3u);
  EXPECT_EQ(c[6].args[1], 9u);
  EXPECT_EQ(c[7].args[0], kJob);
  EXPECT_EQ(r.jobs, 1);
  // Counts end-page commands, so the 9 given to the second one does not add to it.
  EXPECT_EQ(r.pagesEnded, 2);
  EXPECT_EQ(r.writes, 1);
  EXPECT_EQ(r.printingJobs, 1);  // OverlayMode 2 uses an overlay: the job still prints
}

TEST_F(PlayerTest, AFailedCallStopsTheJobAndReleasesIt) {
  struct Case {
    const char* failing;
    uintptr_t result;
    const char* calls;
    const char* failure;
  };
  const Case cases[] = {
      {"EndPage", 0, "StartDoc StartPage Write EndPage Abort",
       "job.txt:4: DrvFBEndPage (page 1) failed: it returned 0"},
      // Only the low 16 bits of a result count.
      {"Write", 0x10000, "StartDoc StartPage Write Abort",
       "job.txt:3: DrvFBWritePrinter (1 bytes, tag 0) failed: it returned 0"},
      {"StartDoc", 0, "StartDoc", "job.txt:1: DrvFBStartDoc refused the job"},
      // After a failed end-doc the handle is gone: nothing to release.
      {"EndDoc", 0, "StartDoc StartPage Write EndPage EndDoc", "job.txt:5: DrvFBEndDoc failed"},
  };
  for (const Case& c : cases) {
    // Assigning into the same object empties it between cases and keeps g_recorder valid, because
    // its address does not change.
    recorder = Recorder{};
    recorder.failing = c.failing;
    recorder.failResult = c.result;
    const PlayResult r = Play("start-doc\nstart-page\nwrite hex 00\nend-page\nend-doc\n");
    EXPECT_FALSE(r.ok) << c.failing;
    EXPECT_EQ(Names(), c.calls) << c.failing;
    // Compares only the start of the message, which may go on after the part given in the case.
    EXPECT_EQ(r.failure.substr(0, std::strlen(c.failure)), c.failure) << c.failing;
    if (recorder.calls.back().name == "Abort") {
      // The release names the job that StartDoc returned and passes 0, where an abort command in
      // the text passes its own number.
      EXPECT_EQ(recorder.calls.back().args[0], kJob);
      EXPECT_EQ(recorder.calls.back().args[1], 0u);
      EXPECT_TRUE(r.abortedAfterFailure);
    }
  }
}

TEST_F(PlayerTest, LongBlocksBecomeSeveralWrites) {
  std::string text = "start-doc\nstart-page\nwrite dl tag 4\n";
  // Each rect takes 5 bytes, and the block is cut between records, not inside one. The largest
  // multiple of 5 up to 65535 is 65535 itself, or 13107 rects; the other 893 make a second write
  // of 4465 bytes.
  for (int i = 0; i < 14000; ++i) text += "rect 1 1\n";  // 70000 bytes
  text += "end\nend-page\nabort 2\n";
  const PlayResult r = Play(text);
  EXPECT_TRUE(r.ok) << r.failure;
  EXPECT_EQ(Names(), "StartDoc StartPage Write Write EndPage Abort");
  EXPECT_EQ(recorder.calls[2].args[1], 65535u - 65535u % 5);
  EXPECT_EQ(recorder.calls[2].args[2], 4u);
  EXPECT_EQ(recorder.calls[2].args[1] + recorder.calls[3].args[1], 70000u);
  EXPECT_EQ(recorder.calls[5].args[1], 2u);
}

// --- Message boxes ---------------------------------------------------------------------------

TEST(PromptAnswers, PresetRepliesByBoxKind) {
  // Rows: the flags' low nibble; columns: no answer given, ok, cancel, yes, no.
  struct Row {
    // Only the low nibble picks the kind of box: 0x00010024 ends in 4, which is MB_YESNO. The
    // higher bits must not change the reply.
    uint32_t flags;
    int safe, ok, cancel, yes, no;
  };
  // The replies are the Win32 ids: 1 OK, 2 Cancel, 3 Abort, 6 Yes, 7 No. A preset the box lacks
  // falls to its nearest button, so ok on a yes/no box gives 6 and cancel gives 7. The two retry
  // boxes get Cancel or Abort for every preset, so Retry is never chosen.
  const Row rows[] = {
      {0x00010030, 1, 1, 1, 1, 1},  // MB_OK: only OK can be answered
      {0x00010031, 2, 1, 2, 1, 2},  // MB_OKCANCEL
      {0x00010024, 7, 6, 7, 6, 7},  // MB_YESNO
      {0x00000003, 2, 6, 2, 6, 7},  // MB_YESNOCANCEL
      {0x00000005, 2, 2, 2, 2, 2},  // MB_RETRYCANCEL
      {0x00000002, 3, 3, 3, 3, 3},  // MB_ABORTRETRYIGNORE
      {0x00000007, 0, 0, 0, 0, 0},  // no such box
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.flags);
    EXPECT_EQ(PresetReply(r.flags, PresetAnswer::Safe), r.safe);
    EXPECT_EQ(PresetReply(r.flags, PresetAnswer::Ok), r.ok);
    EXPECT_EQ(PresetReply(r.flags, PresetAnswer::Cancel), r.cancel);
    EXPECT_EQ(PresetReply(r.flags, PresetAnswer::Yes), r.yes);
    EXPECT_EQ(PresetReply(r.flags, PresetAnswer::No), r.no);
  }
  PresetAnswer a;
  EXPECT_TRUE(ParsePresetAnswer("cancel", a));
  EXPECT_EQ(a, PresetAnswer::Cancel);
  EXPECT_FALSE(ParsePresetAnswer("maybe", a));
}

// The texts come from a file anyone may have written: what reaches the terminal carries no
// escape sequence or other control character, only the lines' feeds and tabs.
TEST(PromptAnswers, TextsAreMadeSafeForTheTerminal) {
  // Escape, bell, carriage return and the C1 control U+009B each become one question mark, while
  // line feed and tab stay. The u-umlaut becomes its two UTF-8 bytes, and the lone surrogate
  // 0xD800 becomes U+FFFD, the bytes EF BF BD.
  const char16_t text[] = u"Line\x1b]0;title\x07 1\nLine\t2\r\u009b31m \u00FC\xD800!";
  EXPECT_EQ(TerminalText(text),
            "Line?]0;title? 1\nLine\t2?"
            "?31m \xC3\xBC\xEF\xBF\xBD!");
  EXPECT_EQ(TerminalText(nullptr), "");
  for (bool interactive : {false, true}) {
    std::string typed = "ok\n";
    std::FILE* in = fmemopen(typed.data(), typed.size(), "r");
    char* shown = nullptr;
    std::size_t shownSize = 0;
    std::FILE* out = open_memstream(&shown, &shownSize);
    ASSERT_NE(in, nullptr);
    PromptSettings settings;
    settings.interactive = interactive;
    settings.preset = PresetAnswer::Ok;
    settings.in = in;
    // The box may be shown on out or on log depending on the mode. Both are the same stream here,
    // so the checks below see it either way.
    settings.out = out;
    settings.log = out;
    // The box is MB_OKCANCEL, so 1 is OK. It comes from the typed line when interactive and from
    // the preset otherwise.
    EXPECT_EQ(AnswerPrompt(&settings, text, u"Cap\x1b[2Jtion", 0x00010031), 1);
    // The memory stream sets shown and shownSize when it is flushed or closed, so it is closed
    // before they are read. The buffer then belongs to the test, which frees it.
    std::fclose(out);
    const std::string screen(shown, shownSize);
    std::free(shown);
    std::fclose(in);
    EXPECT_EQ(screen.find('\x1b'), std::string::npos) << interactive;
    EXPECT_EQ(screen.find('\r'), std::string::npos) << interactive;
    EXPECT_NE(screen.find("Cap?[2Jtion"), std::string::npos) << screen;
    EXPECT_EQ(settings.shown, 1);
  }
}

TEST(PromptAnswers, AskedAtTheTerminal) {
  struct Case {
    const char* typed;
    uint32_t flags;
    int reply;
  };
  // Replies are taken without regard to case or surrounding blanks, and a first letter is enough.
  // With no input left, 0x31 gives Cancel (2) and 0x30, which has only OK, gives 1.
  const Case cases[] = {
      {"maybe\n y \n", 0x24, 6},  // an answer the box lacks is asked again
      {"NO\n", 0x24, 7},
      {"ok\n", 0x31, 1},
      {"c\n", 0x31, 2},
      {"", 0x31, 2},  // the end of the input is the safe answer
      {"", 0x30, 1},
  };
  for (const Case& c : cases) {
    std::string typed = c.typed;
    std::FILE* in = fmemopen(typed.data(), typed.size(), "r");
    // fmemopen may refuse a buffer of size 0, so /dev/null stands for input that ends at once.
    if (typed.empty()) in = std::fopen("/dev/null", "r");
    ASSERT_NE(in, nullptr);
    char* shown = nullptr;
    std::size_t shownSize = 0;
    std::FILE* out = open_memstream(&shown, &shownSize);
    EXPECT_EQ(AskReply(in, out, "Caption", "Line 1\nLine 2", c.flags), c.reply) << c.typed;
    std::fclose(out);
    EXPECT_NE(std::string(shown, shownSize).find("[Caption]\nLine 1\nLine 2\n"), std::string::npos);
    std::free(shown);
    std::fclose(in);
  }
}

// --- Whole runs through the module ---------------------------------------------------------

class RunTest : public ::testing::Test {
 protected:
  // The system directory is made inside the test's own directory, and Run passes it to the
  // command. TearDown removes both together with the output files.
  void SetUp() override {
    dir = fs::path(::testing::TempDir()) / ("tarn5_run_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "system");
  }
  void TearDown() override { fs::remove_all(dir); }

  // Adds the command's name in front, as argv[0], and the test's own system directory and a preset
  // answer at the end. With the preset, a message box does not wait for someone at the terminal.
  int Run(std::vector<std::string> args) {
    args.insert(args.begin(), "run");
    args.insert(args.end(), {"--system-dir", (dir / "system").string(), "--answer", "cancel"});
    // The pointers are taken only after the insertions, which may move the strings. They stay
    // valid through the call because args lives until Run returns.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    return RunCommand(int(argv.size()), argv.data());
  }
  static std::string Example(const char* name) {
    return std::string(TARN5_SOURCE_DIR) + "/examples/" + name;
  }
  static std::string Slurp(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
  }
  static std::size_t Count(const std::string& s, const std::string& what) {
    std::size_t n = 0;
    // The search goes on one character after each match, so overlapping matches would count too.
    for (auto at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
    return n;
  }

  fs::path dir;
};

TEST_F(RunTest, BlankPageIsOneFramedPage) {
  const fs::path out = dir / "blank.prn";
  ASSERT_EQ(Run({Example("blank_page.job"), "-o", out.string(), "-q"}), 0);
  const std::string s = Slurp(out);
  EXPECT_EQ(s.substr(0, 9), "\x1B%-12345X");
  // Without this stop, a shorter stream would make size() - 11 wrap to a huge position, and substr
  // would throw.
  ASSERT_GE(s.size(), 11u);
  // The closing sequence is the 9 bytes that open the stream, followed by a carriage return and a
  // line feed: 11 in all.
  EXPECT_EQ(s.substr(s.size() - 11), "\x1B%-12345X\r\n");
  EXPECT_NE(s.find("$PJL PAGE A4 AUTO\r\n"), std::string::npos);
  EXPECT_EQ(Count(s, "$PJL PRINT 4\r\n"), 1u);
}

TEST_F(RunTest, TextAndRectanglesInColourAndMono) {
  const fs::path colour = dir / "colour.prn", mono = dir / "mono.prn";
  ASSERT_EQ(Run({Example("text_and_rects_colour.job"), "-o", colour.string(), "-q"}), 0);
  ASSERT_EQ(Run({Example("text_and_rects_mono.job"), "-o", mono.string(), "-q"}), 0);
  const std::string c = Slurp(colour), m = Slurp(mono);
  // Cyan, magenta and yellow rectangles: all four planes carry ink.
  for (const char* plane : {"CMYK K", "CMYK C", "CMYK M", "CMYK Y"})
    EXPECT_EQ(Count(c, std::string("$PJL COLOR ") + plane + "\r\n"), 1u) << plane;
  EXPECT_EQ(Count(m, "$PJL COLOR"), 0u);  // a monochrome job has no plane lines
  EXPECT_EQ(Count(c, "$PJL PRINT 4\r\n"), 1u);
  EXPECT_EQ(Count(m, "$PJL PRINT 4\r\n"), 1u);
  EXPECT_GT(m.size(), 1000u);  // the raster of text, greys and lines
  EXPECT_EQ(m.substr(m.size() - 11), "\x1B%-12345X\r\n");
}

TEST_F(RunTest, RefusedJobFailsNamingTheCall) {
  const fs::path job = dir / "usb.job";
  std::ofstream(job) << "PortName = \"USB001\"\nstart-doc\nstart-page\nend-page\nend-doc\n";
  testing::FakePortDevice port;
  // Byte 0 as the answer to the port query makes DrvFBStartDoc refuse the job. The refusal must
  // reach the user both as a failed call and as the text about the port in use.
  port.Answer(platform::kPortQueryRequest, {testing::FakePortDevice::Reply::Byte(0)});
  ::testing::internal::CaptureStderr();
  const int status = Run({job.string(), "-o", (dir / "usb.prn").string()});
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 1);
  EXPECT_NE(err.find(job.string() + ":2: DrvFBStartDoc refused the job"), std::string::npos) << err;
  EXPECT_NE(
      err.find(
          "tarn5 run: the printer port is in use (USB port)\n  detail: reason 1, port kind 16"),
      std::string::npos)
      << err;
}

// A disk that reports a late EIO when the printer's file (the one file opened for writing only)
// is closed.
struct LateError {
  static int Close(int fd) {
    // The real close comes first, so the descriptor is released even though the caller is told of
    // an error.
    const int r = platform::RealSystemCalls().close(fd);
    if (fd != printerFd) return r;
    // Forgotten after one report, because the system may give the same number to the next file
    // opened, and closing that one must succeed.
    printerFd = -1;
    errno = EIO;
    return -1;
  }
  static int OpenAt(int dir, const char* path, int flags, mode_t mode) {
    const int fd = platform::RealSystemCalls().openat(dir, path, flags, mode);
    // The access mode is only part of flags, so it is masked out before comparing; creation flags
    // may be set beside it.
    if (fd >= 0 && (flags & O_ACCMODE) == O_WRONLY) printerFd = fd;
    return fd;
  }
  // Static because the call table holds plain function pointers, which carry no object. -1 means
  // that no printer file is open.
  static inline int printerFd = -1;
};

// Output that cannot be written whole fails the run with the reason, whether the disk refuses
// a write (/dev/full) or reports the loss only when the file is closed.
TEST_F(RunTest, OutputThatCannotBeWrittenFailsTheRun) {
  ::testing::internal::CaptureStderr();
  // Each write to /dev/full fails with ENOSPC. The failure has to appear at end-page, and the
  // final message has to give the disk's reason.
  EXPECT_EQ(Run({Example("blank_page.job"), "-o", "/dev/full"}), 1);
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("DrvFBEndPage (page 1) failed"), std::string::npos) << err;
  EXPECT_NE(err.find("tarn5 run: the printer stream /dev/full is incomplete: No space left"),
            std::string::npos)
      << err;

  const fs::path out = dir / "late.prn";
  // A copy of the real table with two entries replaced, so the other calls still reach the system
  // and the file is really written.
  platform::SystemCalls calls = platform::RealSystemCalls();
  calls.close = &LateError::Close;
  calls.openat = &LateError::OpenAt;
  ::testing::internal::CaptureStderr();
  {
    // The replacement covers just this run. All writes succeed in it, so the result of close is
    // the only sign that data was lost.
    platform::ScopedSystemCalls seam(calls);
    EXPECT_EQ(Run({Example("blank_page.job"), "-o", out.string()}), 1);
  }
  err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("tarn5 run: the printer stream " + out.string() +
                     " is incomplete: Input/output error"),
            std::string::npos)
      << err;
}

TEST_F(RunTest, CommandLine) {
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(Run({"--help"}), 0);
  const std::string help = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(help.find("usage: tarn5 run JOBFILE"), std::string::npos);
  EXPECT_NE(help.find("PortName"), std::string::npos);
  EXPECT_NE(help.find("65535"), std::string::npos);
  ::testing::internal::CaptureStderr();
  // Status 2 marks a wrong command line, as in the next two runs, and 1 a job that cannot be read
  // or played.
  EXPECT_EQ(Run({"--frobnicate"}), 2);
  // Run appends a valid --answer after this one, so the bad value must be refused when it is met,
  // not replaced by the later one.
  EXPECT_EQ(Run({Example("blank_page.job"), "--answer", "perhaps"}), 2);
  // The output is the shipped example itself, which a run that went ahead would overwrite.
  EXPECT_EQ(Run({Example("blank_page.job"), "-o", Example("blank_page.job")}),
            2);  // not over the job
  EXPECT_EQ(Run({(dir / "missing.job").string(), "-o", (dir / "x.prn").string()}), 1);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("missing.job: No such file"), std::string::npos) << err;
  // A job with a syntax error writes nothing.
  const fs::path bad = dir / "bad.job";
  std::ofstream(bad) << "start-doc\nstart-page\nrekt\n";
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(Run({bad.string(), "-o", (dir / "bad.prn").string()}), 1);
  EXPECT_NE(
      ::testing::internal::GetCapturedStderr().find("bad.job:3: unknown command or field 'rekt'"),
      std::string::npos);
  EXPECT_FALSE(fs::exists(dir / "bad.prn"));
}

}  // namespace
}  // namespace tarn5::tools
