// The normal and second-pass job headers, byte for byte, with every fallback value.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "stream/pjl.h"
#include "tests/stream/pjl_capture.h"

namespace tarn5 {
namespace {

using testing::PjlJob;

// The colour header as one fixed text. No job option feeds into it: density and toner save stand
// here as constant words, which is why the same constant serves before and after the settings
// change. The second-pass form is this text with one MANUAL DUPLEX line at its end, appended where
// it is compared.
const std::string kColourHeader =
    "\x1B%-12345X"
    "@PJL SET PAPERTYPE = NORMAL ON\r\n"
    "@PJL SET DENSITY = 1\r\n"
    "@PJL SET TONERSAVE = OFF\r\n"
    "@PJL ENTER LANGUAGE = SMART\r\n"
    "$PJL JOB START\r\n";

// Every option the monochrome headers read, set away from zero.
void SetEveryOption(JobState& j) {
  j.PaperType = 3;
  j.Timeout = 60;
  // The stored number is not the number sent: density 2 must come out as DENSITY = 5, so a writer
  // that printed the field as it stands would fail the test.
  j.Density = 2;
  j.EconoMode = 1;
  // The monochrome second-pass header reads this and the normal one does not; with Altitude it is
  // the other way round. Setting both lets one state show which lines each header leaves out.
  j.PowerSaveTime = 45;
  j.RetMode = 2;
  j.JamRecovery = 1;
  j.Reprint = 1;
  j.Altitude = 1;
}

// MonoMode stays as the test job sets it up, and that must select the colour form. Both headers
// are captured twice from one job, first with its starting options and then with changed ones.
// Piece clears the recorded calls and refills the buffer count each time, so captures do not run
// into each other.
TEST(PjlJobHeader, ColourJobIgnoresTheSettings) {
  PjlJob pj;
  EXPECT_EQ(pj.Piece(WriteJobHeader), kColourHeader);
  EXPECT_EQ(pj.Piece(WriteSecondPassJobHeader), kColourHeader + "$PJL MANUAL DUPLEX\r\n");

  SetEveryOption(pj.state());
  // These overrides steer towards the fallback branches. In a monochrome header paper type 0xFFFF
  // gives OFF, economy 2 drops its line and a power save time of 0 gives the short OFF form. A
  // colour header that looked at one of them would therefore change its text or its number of
  // lines.
  pj.state().PaperType = 0xFFFF;
  pj.state().Timeout = 7;
  pj.state().EconoMode = 2;
  pj.state().PowerSaveTime = 0;
  EXPECT_EQ(pj.Piece(WriteJobHeader), kColourHeader);
  EXPECT_EQ(pj.Piece(WriteSecondPassJobHeader), kColourHeader + "$PJL MANUAL DUPLEX\r\n");
}

TEST(PjlJobHeader, MonochromeJobWithEveryOptionSet) {
  PjlJob pj;
  // A nonzero MonoMode switches both writers from the fixed colour text to the lines built from
  // the options. Without it the values set next would have no effect on the output.
  pj.state().MonoMode = 1;
  SetEveryOption(pj.state());
  EXPECT_EQ(pj.Piece(WriteJobHeader),
            "\x1B%-12345X"
            "@PJL SET PAPERTYPE = OHP\r\n"
            "@PJL DEFAULT TIMEOUT = 60\r\n"
            "@PJL SET DENSITY = 5\r\n"
            "@PJL SET ECONOMODE = ON\r\n"
            "@PJL SET RET = GRAY\r\n"
            "@PJL SET JAMRECOVERY = ON\r\n"
            "@PJL SET REPRINT = ON\r\n"
            "@PJL SET ALTITUDE = HIGH\r\n"
            "@PJL ENTER LANGUAGE = SMART\r\n"
            "$PJL JOB START\r\n");
  // The same state gives a different set of lines here: the timeout is SET where the normal header
  // says DEFAULT, two power save lines stand between ECONOMODE and RET, the altitude line is gone,
  // and MANUAL DUPLEX closes the piece.
  EXPECT_EQ(pj.Piece(WriteSecondPassJobHeader),
            "\x1B%-12345X"
            "@PJL SET PAPERTYPE = OHP\r\n"
            "@PJL SET TIMEOUT = 60\r\n"
            "@PJL SET DENSITY = 5\r\n"
            "@PJL SET ECONOMODE = ON\r\n"
            "@PJL SET POWERSAVE = ON\r\n"
            "@PJL SET POWERSAVETIME = 45\r\n"
            "@PJL SET RET = GRAY\r\n"
            "@PJL SET JAMRECOVERY = ON\r\n"
            "@PJL SET REPRINT = ON\r\n"
            "@PJL ENTER LANGUAGE = SMART\r\n"
            "$PJL JOB START\r\n"
            "$PJL MANUAL DUPLEX\r\n");
}

// The monochrome headers of a job whose options are all zero, line by line.
const std::vector<std::string> kMonoLines = {
    "\x1B%-12345X",
    "@PJL SET PAPERTYPE = OFF\r\n",
    "@PJL DEFAULT TIMEOUT = 0\r\n",
    "@PJL SET DENSITY = 3\r\n",
    "@PJL SET ECONOMODE = OFF\r\n",
    "@PJL SET RET = OFF\r\n",
    "@PJL SET JAMRECOVERY = OFF\r\n",
    "@PJL SET REPRINT = OFF\r\n",
    "@PJL SET ALTITUDE = LOW\r\n",
    "@PJL ENTER LANGUAGE = SMART\r\n",
    "$PJL JOB START\r\n",
};
// The list differs from the normal one in more than its words. A timeout of 0 becomes 15 here but
// stays 0 there, and the power save line takes index 5, which moves RET, JAMRECOVERY and REPRINT
// to 6, 7 and 8. The space after POWERSAVE = OFF is part of the expected bytes, so trimming it
// makes every case that keeps this line fail.
const std::vector<std::string> kSecondPassMonoLines = {
    "\x1B%-12345X",
    "@PJL SET PAPERTYPE = OFF\r\n",
    "@PJL SET TIMEOUT = 15\r\n",
    "@PJL SET DENSITY = 3\r\n",
    "@PJL SET ECONOMODE = OFF\r\n",
    "@PJL SET POWERSAVE = OFF \r\n",
    "@PJL SET RET = OFF\r\n",
    "@PJL SET JAMRECOVERY = OFF\r\n",
    "@PJL SET REPRINT = OFF\r\n",
    "@PJL ENTER LANGUAGE = SMART\r\n",
    "$PJL JOB START\r\n",
    "$PJL MANUAL DUPLEX\r\n",
};
// Indexes into kMonoLines, where 0 is the escape sequence, so the options start at 1 and run to
// kAltitude = 8. Values 1 to 4 fit kSecondPassMonoLines as well. A line inserted into or moved
// within either list needs these numbers changed with it, or a case replaces the wrong line.
enum Line { kPaperType = 1, kTimeout, kDensity, kEcono, kRet = 5, kJam, kReprint, kAltitude };
// Second-pass positions from the power save line onwards. With kRet (5) in place of k2Ret (6), a
// case would overwrite the power save line and leave RET = OFF standing.
enum SecondLine { k2PowerSave = 5, k2Ret, k2Jam, k2Reprint };

// The whole header with one line replaced (an empty text removes the line).
std::string HeaderWith(const std::vector<std::string>& lines, size_t index,
                       const std::string& text) {
  // An index past the end replaces nothing and yields the unchanged header. With index kEcono and
  // an empty text, the 11 monochrome lines come out as 10, joined without a gap.
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) out += i == index ? text : lines[i];
  return out;
}

struct LineCase {
  const char* name;
  std::function<void(JobState&)> set;
  size_t line;
  // May hold more than one line: a power save time of 10 turns the one OFF line into an ON line
  // followed by a POWERSAVETIME line.
  std::string text;
};

// Besides the listed values, the cases pin how wide each comparison is. Timeout 0x10000 + 30 would
// be 30 if cut to 16 bits, but must fall back to 15; jam recovery 0x10001 must likewise not count
// as 1. Reprint works the other way: whatever is nonzero turns it on, even 0x10000, whose low 16
// bits are zero.
const std::vector<LineCase> kNormalCases = {
    {"all zero", [](JobState&) {}, 0, "\x1B%-12345X"},
    {"paper type 1", [](JobState& j) { j.PaperType = 1; }, kPaperType,
     "@PJL SET PAPERTYPE = NORMAL\r\n"},
    {"paper type 2", [](JobState& j) { j.PaperType = 2; }, kPaperType,
     "@PJL SET PAPERTYPE = BOND\r\n"},
    {"paper type 3", [](JobState& j) { j.PaperType = 3; }, kPaperType,
     "@PJL SET PAPERTYPE = OHP\r\n"},
    {"paper type 4", [](JobState& j) { j.PaperType = 4; }, kPaperType,
     "@PJL SET PAPERTYPE = CARD\r\n"},
    {"paper type 5", [](JobState& j) { j.PaperType = 5; }, kPaperType,
     "@PJL SET PAPERTYPE = LABEL\r\n"},
    {"paper type 6", [](JobState& j) { j.PaperType = 6; }, kPaperType,
     "@PJL SET PAPERTYPE = USED\r\n"},
    {"paper type 7", [](JobState& j) { j.PaperType = 7; }, kPaperType,
     "@PJL SET PAPERTYPE = COLOR\r\n"},
    {"paper type 8", [](JobState& j) { j.PaperType = 8; }, kPaperType,
     "@PJL SET PAPERTYPE = ENV\r\n"},
    {"paper type 9", [](JobState& j) { j.PaperType = 9; }, kPaperType,
     "@PJL SET PAPERTYPE = OFF\r\n"},
    {"paper type -1", [](JobState& j) { j.PaperType = 0xFFFF; }, kPaperType,
     "@PJL SET PAPERTYPE = OFF\r\n"},
    {"paper type 0x8001", [](JobState& j) { j.PaperType = 0x8001; }, kPaperType,
     "@PJL SET PAPERTYPE = OFF\r\n"},
    {"timeout 30", [](JobState& j) { j.Timeout = 30; }, kTimeout, "@PJL DEFAULT TIMEOUT = 30\r\n"},
    {"timeout 60", [](JobState& j) { j.Timeout = 60; }, kTimeout, "@PJL DEFAULT TIMEOUT = 60\r\n"},
    {"timeout 90", [](JobState& j) { j.Timeout = 90; }, kTimeout, "@PJL DEFAULT TIMEOUT = 90\r\n"},
    {"timeout 120", [](JobState& j) { j.Timeout = 120; }, kTimeout,
     "@PJL DEFAULT TIMEOUT = 120\r\n"},
    {"timeout 180", [](JobState& j) { j.Timeout = 180; }, kTimeout,
     "@PJL DEFAULT TIMEOUT = 180\r\n"},
    {"timeout 240", [](JobState& j) { j.Timeout = 240; }, kTimeout,
     "@PJL DEFAULT TIMEOUT = 240\r\n"},
    {"timeout 300", [](JobState& j) { j.Timeout = 300; }, kTimeout,
     "@PJL DEFAULT TIMEOUT = 300\r\n"},
    {"timeout 15", [](JobState& j) { j.Timeout = 15; }, kTimeout, "@PJL DEFAULT TIMEOUT = 15\r\n"},
    {"timeout 45", [](JobState& j) { j.Timeout = 45; }, kTimeout, "@PJL DEFAULT TIMEOUT = 15\r\n"},
    {"timeout 301", [](JobState& j) { j.Timeout = 301; }, kTimeout,
     "@PJL DEFAULT TIMEOUT = 15\r\n"},
    {"timeout 30 above 16 bits", [](JobState& j) { j.Timeout = 0x10000 + 30; }, kTimeout,
     "@PJL DEFAULT TIMEOUT = 15\r\n"},
    {"timeout all ones", [](JobState& j) { j.Timeout = 0xFFFFFFFF; }, kTimeout,
     "@PJL DEFAULT TIMEOUT = 15\r\n"},
    {"density 1", [](JobState& j) { j.Density = 1; }, kDensity, "@PJL SET DENSITY = 1\r\n"},
    {"density 2", [](JobState& j) { j.Density = 2; }, kDensity, "@PJL SET DENSITY = 5\r\n"},
    {"density 3", [](JobState& j) { j.Density = 3; }, kDensity, "@PJL SET DENSITY = 3\r\n"},
    {"density 5", [](JobState& j) { j.Density = 5; }, kDensity, "@PJL SET DENSITY = 3\r\n"},
    {"density -1", [](JobState& j) { j.Density = 0xFFFF; }, kDensity, "@PJL SET DENSITY = 3\r\n"},
    {"economy 1", [](JobState& j) { j.EconoMode = 1; }, kEcono, "@PJL SET ECONOMODE = ON\r\n"},
    {"economy 2 writes no line", [](JobState& j) { j.EconoMode = 2; }, kEcono, ""},
    {"economy 3", [](JobState& j) { j.EconoMode = 3; }, kEcono, "@PJL SET ECONOMODE = OFF\r\n"},
    {"economy 0x101", [](JobState& j) { j.EconoMode = 0x101; }, kEcono,
     "@PJL SET ECONOMODE = OFF\r\n"},
    {"RET 1", [](JobState& j) { j.RetMode = 1; }, kRet, "@PJL SET RET = ON\r\n"},
    {"RET 2", [](JobState& j) { j.RetMode = 2; }, kRet, "@PJL SET RET = GRAY\r\n"},
    {"RET 3", [](JobState& j) { j.RetMode = 3; }, kRet, "@PJL SET RET = OFF\r\n"},
    {"RET -1", [](JobState& j) { j.RetMode = 0xFFFF; }, kRet, "@PJL SET RET = OFF\r\n"},
    {"jam recovery 1", [](JobState& j) { j.JamRecovery = 1; }, kJam,
     "@PJL SET JAMRECOVERY = ON\r\n"},
    {"jam recovery 2", [](JobState& j) { j.JamRecovery = 2; }, kJam,
     "@PJL SET JAMRECOVERY = OFF\r\n"},
    {"jam recovery 1 above 16 bits", [](JobState& j) { j.JamRecovery = 0x10001; }, kJam,
     "@PJL SET JAMRECOVERY = OFF\r\n"},
    {"reprint 1", [](JobState& j) { j.Reprint = 1; }, kReprint, "@PJL SET REPRINT = ON\r\n"},
    {"reprint 7", [](JobState& j) { j.Reprint = 7; }, kReprint, "@PJL SET REPRINT = ON\r\n"},
    {"reprint only above 16 bits", [](JobState& j) { j.Reprint = 0x10000; }, kReprint,
     "@PJL SET REPRINT = ON\r\n"},
    {"altitude 1", [](JobState& j) { j.Altitude = 1; }, kAltitude, "@PJL SET ALTITUDE = HIGH\r\n"},
    {"altitude 2", [](JobState& j) { j.Altitude = 2; }, kAltitude, "@PJL SET ALTITUDE = LOW\r\n"},
    {"power save is not in the normal header", [](JobState& j) { j.PowerSaveTime = 10; }, 0,
     "\x1B%-12345X"},
};

TEST(PjlJobHeader, MonochromeLinesAndTheirFallbacks) {
  for (const auto& c : kNormalCases) {
    SCOPED_TRACE(c.name);
    // A new job for each case, because the setters change one field and rely on the others still
    // being zero. With a shared job, paper type 1 would linger and spoil the timeout cases.
    PjlJob pj;
    pj.state().MonoMode = 1;
    c.set(pj.state());
    // The whole header is compared and not just the line in question, so an option that also
    // disturbs a neighbouring line is caught.
    EXPECT_EQ(pj.Piece(WriteJobHeader), HeaderWith(kMonoLines, c.line, c.text));
  }
}

// Timeout and power save get the full treatment, since their rules are not those of the normal
// header. Timeout 300 is accepted there but falls back to 15 here. Power save times 10, 15, 30, 45
// and 60 are sent as they are, 0 means off, and the other values tried (5, 120, 0xFFFF) switch it
// on with 30. Options that both headers share are only sampled.
const std::vector<LineCase> kSecondPassCases = {
    {"all zero", [](JobState&) {}, 0, "\x1B%-12345X"},
    {"paper type 8", [](JobState& j) { j.PaperType = 8; }, kPaperType,
     "@PJL SET PAPERTYPE = ENV\r\n"},
    {"paper type -1", [](JobState& j) { j.PaperType = 0xFFFF; }, kPaperType,
     "@PJL SET PAPERTYPE = OFF\r\n"},
    {"timeout 0", [](JobState& j) { j.Timeout = 0; }, kTimeout, "@PJL SET TIMEOUT = 15\r\n"},
    {"timeout 30", [](JobState& j) { j.Timeout = 30; }, kTimeout, "@PJL SET TIMEOUT = 30\r\n"},
    {"timeout 60", [](JobState& j) { j.Timeout = 60; }, kTimeout, "@PJL SET TIMEOUT = 60\r\n"},
    {"timeout 90", [](JobState& j) { j.Timeout = 90; }, kTimeout, "@PJL SET TIMEOUT = 90\r\n"},
    {"timeout 120", [](JobState& j) { j.Timeout = 120; }, kTimeout, "@PJL SET TIMEOUT = 120\r\n"},
    {"timeout 180", [](JobState& j) { j.Timeout = 180; }, kTimeout, "@PJL SET TIMEOUT = 180\r\n"},
    {"timeout 240", [](JobState& j) { j.Timeout = 240; }, kTimeout, "@PJL SET TIMEOUT = 240\r\n"},
    {"timeout 300", [](JobState& j) { j.Timeout = 300; }, kTimeout, "@PJL SET TIMEOUT = 15\r\n"},
    {"timeout 31", [](JobState& j) { j.Timeout = 31; }, kTimeout, "@PJL SET TIMEOUT = 15\r\n"},
    {"density 2", [](JobState& j) { j.Density = 2; }, kDensity, "@PJL SET DENSITY = 5\r\n"},
    {"economy 1", [](JobState& j) { j.EconoMode = 1; }, kEcono, "@PJL SET ECONOMODE = ON\r\n"},
    {"economy 2 writes no line", [](JobState& j) { j.EconoMode = 2; }, kEcono, ""},
    {"power save 10", [](JobState& j) { j.PowerSaveTime = 10; }, k2PowerSave,
     "@PJL SET POWERSAVE = ON\r\n@PJL SET POWERSAVETIME = 10\r\n"},
    {"power save 15", [](JobState& j) { j.PowerSaveTime = 15; }, k2PowerSave,
     "@PJL SET POWERSAVE = ON\r\n@PJL SET POWERSAVETIME = 15\r\n"},
    {"power save 30", [](JobState& j) { j.PowerSaveTime = 30; }, k2PowerSave,
     "@PJL SET POWERSAVE = ON\r\n@PJL SET POWERSAVETIME = 30\r\n"},
    {"power save 45", [](JobState& j) { j.PowerSaveTime = 45; }, k2PowerSave,
     "@PJL SET POWERSAVE = ON\r\n@PJL SET POWERSAVETIME = 45\r\n"},
    {"power save 60", [](JobState& j) { j.PowerSaveTime = 60; }, k2PowerSave,
     "@PJL SET POWERSAVE = ON\r\n@PJL SET POWERSAVETIME = 60\r\n"},
    {"power save 5", [](JobState& j) { j.PowerSaveTime = 5; }, k2PowerSave,
     "@PJL SET POWERSAVE = ON\r\n@PJL SET POWERSAVETIME = 30\r\n"},
    {"power save 120", [](JobState& j) { j.PowerSaveTime = 120; }, k2PowerSave,
     "@PJL SET POWERSAVE = ON\r\n@PJL SET POWERSAVETIME = 30\r\n"},
    {"power save -1", [](JobState& j) { j.PowerSaveTime = 0xFFFF; }, k2PowerSave,
     "@PJL SET POWERSAVE = ON\r\n@PJL SET POWERSAVETIME = 30\r\n"},
    {"RET 1", [](JobState& j) { j.RetMode = 1; }, k2Ret, "@PJL SET RET = ON\r\n"},
    {"jam recovery 1", [](JobState& j) { j.JamRecovery = 1; }, k2Jam,
     "@PJL SET JAMRECOVERY = ON\r\n"},
    {"reprint 0x10000", [](JobState& j) { j.Reprint = 0x10000; }, k2Reprint,
     "@PJL SET REPRINT = ON\r\n"},
    {"altitude has no line", [](JobState& j) { j.Altitude = 1; }, 0, "\x1B%-12345X"},
};

TEST(PjlSecondPassJobHeader, MonochromeLinesAndTheirFallbacks) {
  for (const auto& c : kSecondPassCases) {
    SCOPED_TRACE(c.name);
    PjlJob pj;
    pj.state().MonoMode = 1;
    c.set(pj.state());
    EXPECT_EQ(pj.Piece(WriteSecondPassJobHeader), HeaderWith(kSecondPassMonoLines, c.line, c.text));
  }
}

// The longest piece there is stays whole: the 512-byte scratch area is never the limit.
TEST(PjlSecondPassJobHeader, LongestPieceFitsTheScratchArea) {
  PjlJob pj;
  // Monochrome is chosen by any nonzero value, not by 1 alone; the DENSITY = 5 searched for below
  // does not occur in the colour header.
  pj.state().MonoMode = 0xFFFF;
  SetEveryOption(pj.state());
  pj.state().PaperType = 1;  // "NORMAL", the longest paper type word
  pj.state().Timeout = 120;
  // The expected lines for these options add up to 299 bytes. Piece has already checked that they
  // arrived in one write; the checks below look at the size, the tail and the middle.
  const std::string header = pj.Piece(WriteSecondPassJobHeader);
  EXPECT_LT(header.size(), 512u);
  // The closing line is 20 bytes long, CR and LF included. Were the capture empty, the subtraction
  // would wrap round and substr would throw, which also fails the test.
  EXPECT_EQ(header.substr(header.size() - 20), "$PJL MANUAL DUPLEX\r\n");
  EXPECT_NE(header.find("@PJL SET TIMEOUT = 120\r\n@PJL SET DENSITY = 5\r\n"), std::string::npos);
}

// The writers are called directly because Piece presets the buffer count and expects two writes,
// neither of which fits a channel that takes nothing.
TEST(PjlJobHeader, ShutChannelWritesNothing) {
  PjlJob pj;
  pj.state().Spool.Open = 0;
  WriteJobHeader();
  WriteSecondPassJobHeader();
  EXPECT_TRUE(pj.spooler.calls.empty());
  // An empty call list is not enough: text left in the buffer would still go out at a later flush.
  EXPECT_EQ(pj.state().Spool.Buffered, 0u);
}

}  // namespace
}  // namespace tarn5
