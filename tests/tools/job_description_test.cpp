// Job descriptions: the plain job's record, every field name at its offset and width, fields
// by offset, the calls a text makes, block splitting, and errors with file:line.
#include "jobfiles/job_description.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "include/job_settings.h"
#include "jobfiles/settings_fields.h"

namespace tarn5::tools {
namespace {

using Kind = JobStep::Kind;

// EXPECT_TRUE records a failure but does not stop, so after a failed parse the caller still
// receives whatever the parser left in job. Tests that index steps without checking the size first
// rely on the parse having worked. "job.txt" is just the name put into messages, while baseDir is
// where relative file operands are looked up.
JobDescription Parse(std::string_view text, const std::string& baseDir = "") {
  JobDescription job;
  std::string error;
  EXPECT_TRUE(ParseJobDescription(text, "job.txt", baseDir, job, error)) << error;
  return job;
}

// The counterpart of Parse for text that must be refused. If the text is accepted after all, the
// expectation here fails and the returned message is whatever the parser left in error, so the
// caller's comparison normally fails as well.
std::string ParseError(std::string_view text) {
  JobDescription job;
  std::string error;
  EXPECT_FALSE(ParseJobDescription(text, "job.txt", "", job, error)) << text;
  return error;
}

// The smallest complete job. Field tests append it to their assignment because a text without
// start-doc is refused, and since the assignment comes first it is always steps[0].
constexpr const char* kPage = "start-doc\nstart-page\nend-page\nend-doc\n";

TEST(JobSettingsDefaults, PlainJob) {
  const SettingsRecord s = PlainJobSettings();
  EXPECT_EQ(LoadLe32(s.data() + settings::Resolution), 600u);
  EXPECT_EQ(LoadLe32(s.data() + settings::PaperIndex), 5u);
  EXPECT_EQ(LoadLe32(s.data() + settings::MonoMode), 0u);
  EXPECT_EQ(LoadLe32(s.data() + settings::Copies), 1u);
  EXPECT_EQ(LoadLe32(s.data() + settings::PaperSource), 4u);
  EXPECT_EQ(LoadLe32(s.data() + settings::PagesPerSheet), 1u);
  EXPECT_EQ(LoadLe32(s.data() + settings::PaperType), 1u);
  // Nothing else is set: no overlay, watermark, poster or special mode by accident.
  SettingsRecord rest = s;
  // Clearing the six fields that are expected to be non-zero must leave an all-zero record.
  // MonoMode is not in the list because its expected value is already 0. A new non-zero default
  // has to be added both to the checks above and to this list, or the comparison below fails.
  for (std::size_t f : {settings::Resolution, settings::PaperIndex, settings::Copies,
                        settings::PaperSource, settings::PagesPerSheet, settings::PaperType})
    StoreLe32(rest.data() + f, 0);
  EXPECT_EQ(rest, SettingsRecord{});
}

// The table of the record as the front end and the module agree on it, written out here
// independently of the tool's table: name, offset, bytes.
struct FieldRow {
  const char* name;
  // Four bytes mean a number and anything larger means UTF-16 text, which is how the test below
  // tells them apart. PortName ends at 2820 + 520 = 3340, the end of the record as the offset
  // cases further down treat it. Gaps between rows, such as 40 to 47, have no name.
  std::size_t offset, bytes;
};
// clang-format off
constexpr FieldRow kRecord[] = {
    {"Resolution", 0, 4}, {"RetMode", 4, 4}, {"Copies", 8, 4}, {"PaperIndex", 12, 4},
    {"PaperSource", 16, 4}, {"ColourMatchInput20", 20, 4}, {"ColourMatchInput28", 28, 4},
    {"ColourMatchInput32", 32, 4}, {"ColourMatchMode", 36, 4}, {"PaperType", 48, 4},
    {"Altitude", 52, 4}, {"Density", 56, 4}, {"ColourMatchInput60", 60, 4},
    {"ColourMatchInput64", 64, 4}, {"ColourMatchInput68", 68, 4}, {"ColourMatchInput72", 72, 4},
    {"ColourMatchInput76", 76, 4}, {"ColourMatchInput80", 80, 4}, {"ColourMatchInput84", 84, 4},
    {"EconoMode", 88, 4}, {"PowerSaveTime", 92, 4}, {"PagesPerSheet", 96, 4},
    {"Orientation", 100, 4}, {"OverlayName", 108, 1024}, {"OverlayMode", 1132, 4},
    {"OverlayConfirm", 1136, 4}, {"WatermarkMode", 1140, 4}, {"ManualDuplexMode", 1144, 4},
    {"BookletMode", 1148, 4}, {"PosterTiles", 1152, 4}, {"PosterOverlap", 1156, 4},
    {"CustomWidth", 1160, 4}, {"CustomHeight", 1164, 4}, {"AltPaperSettings", 1172, 4},
    {"AltPaperIndex", 1176, 4}, {"AltPaperSource", 1180, 4}, {"AltPaperType", 1184, 4},
    {"PageOrderMode", 1188, 4}, {"DuplexHelpPage", 1196, 4}, {"BookletHelpPage", 1200, 4},
    {"WatermarkFirstPageOnly", 1208, 4}, {"MonoMode", 1228, 4}, {"JamRecovery", 1236, 4},
    {"PageBorders", 1240, 4}, {"Timeout", 1244, 4}, {"SecondPassForward", 1248, 4},
    {"Reprint", 1256, 4}, {"PortName", 2820, 520},
};
// clang-format on

TEST(JobSettingsFields, EveryNameMapsToItsOffsetAndWidth) {
  // The loop finds rows that the tool's table lacks or places differently; the equal count catches
  // a field added to the tool's table but not to this one.
  EXPECT_EQ(AllSettingsFields().size(), std::size(kRecord));
  for (const FieldRow& row : kRecord) {
    SCOPED_TRACE(row.name);
    const SettingsField* f = FindSettingsField(row.name);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->offset, row.offset);
    EXPECT_EQ(f->bytes, row.bytes);
    // And an assignment in a job file writes exactly those bytes.
    const bool wide = row.bytes > 4;
    // The four bytes of the number all differ, so a swapped byte order or a truncated value cannot
    // pass by chance.
    const std::string line = std::string(row.name) + (wide ? " = \"ab\"" : " = 0x01020304");
    const JobDescription job = Parse(line + "\n" + kPage);
    // This has to stop the test, because steps[0] is read next and an empty list would be read out
    // of bounds.
    ASSERT_GE(job.steps.size(), 1u);
    const JobStep& s = job.steps[0];
    EXPECT_EQ(s.kind, Kind::Assign);
    EXPECT_EQ(s.offset, row.offset);
    ASSERT_EQ(s.value.size(), row.bytes);
    if (wide) {
      EXPECT_EQ(s.value[0], 'a');
      // Each character takes two bytes, low byte first, so 'b' is at index 2 and the terminating
      // zero unit at 4 and 5. OR-ing those two bytes gives 0 only when both are 0.
      EXPECT_EQ(s.value[2], 'b');
      EXPECT_EQ(s.value[4] | s.value[5], 0);
    } else {
      EXPECT_EQ(LoadLe32(s.value.data() + 0), 0x01020304u);
    }
  }
}

TEST(JobSettingsFields, ValuesAndOffsets) {
  // Offsets may be decimal or hex (0x514 is 1300), and without a width suffix four bytes are
  // written. A value of -1 becomes all ones in the field's width. The last accepted positions are
  // 3336 for four bytes and 3339 for one, both ending at 3340.
  struct Case {
    const char* line;
    std::size_t offset;
    std::vector<uint8_t> value;
  };
  // clang-format off
  const Case cases[] = {
      {"@1300 = 7", 1300, {7, 0, 0, 0}},
      {"@1300:u8 = 7", 1300, {7}},
      {"@0x514:u16 = 0x1234", 1300, {0x34, 0x12}},
      {"@3336 = 1", 3336, {1, 0, 0, 0}},
      {"@3339:u8 = -1", 3339, {0xFF}},
      {"Timeout = -1", settings::Timeout, {0xFF, 0xFF, 0xFF, 0xFF}},
      {"Copies=3", settings::Copies, {3, 0, 0, 0}},
      {"Resolution = 4294967295", settings::Resolution, {0xFF, 0xFF, 0xFF, 0xFF}},
  };
  // clang-format on
  for (const Case& c : cases) {
    const JobDescription job = Parse(std::string(c.line) + "\n" + kPage);
    ASSERT_FALSE(job.steps.empty()) << c.line;
    EXPECT_EQ(job.steps[0].offset, c.offset) << c.line;
    EXPECT_EQ(job.steps[0].value, c.value) << c.line;
  }
  // Wide text is UTF-16, and the whole field is written so no older text shows through.
  const JobDescription job = Parse("PortName = \"USB\\\"\xC3\xA9\"\n" + std::string(kPage));
  const std::vector<uint8_t>& v = job.steps[0].value;
  ASSERT_EQ(v.size(), 520u);
  // Twelve bytes are five characters and a terminator. The escaped quote becomes one plain quote,
  // and the two UTF-8 bytes C3 A9 become the single unit 0x00E9, stored as E9 00.
  EXPECT_EQ(std::vector<uint8_t>(v.begin(), v.begin() + 12),
            (std::vector<uint8_t>{'U', 0, 'S', 0, 'B', 0, '"', 0, 0xE9, 0, 0, 0}));
  // The longest text that fits: 259 characters fill bytes 0 to 517, leaving 518 and 519 for the
  // terminator. One more character is refused, as the last check in this file shows.
  EXPECT_EQ(Parse("PortName = \"" + std::string(259, 'x') + "\"\n" + kPage).steps[0].value[518], 0);
}

TEST(JobDescription, CallsInOrder) {
  const JobDescription job = Parse(
      "# two pages\n"
      "MonoMode = 1\n"
      "start-doc \"Brief \\\"A\\\"\"\n"
      "start-page\n"
      "write hex 54 01 00 02 00 tag 9\n"
      "write dl\n"
      "  rect 1 2   # the same rectangle\n"
      "end\n"
      "end-page\n"
      "Orientation = 1\n"
      "update-settings\n"
      "start-page\n"
      "end-page 7\n"
      "start-page\n"
      "end-page\n"
      "end-doc\n"
      "start-doc\n"
      "abort 2\n");
  // The eighteen lines make fifteen steps: the comment line adds none, and the rect and end lines
  // belong to the write dl step. An assignment between pages keeps its place in the order, ahead
  // of the update-settings that follows it.
  std::vector<Kind> kinds;
  for (const auto& s : job.steps) kinds.push_back(s.kind);
  EXPECT_EQ(kinds,
            (std::vector<Kind>{Kind::Assign, Kind::StartDoc, Kind::StartPage, Kind::Write,
                               Kind::Write, Kind::EndPage, Kind::Assign, Kind::UpdateSettings,
                               Kind::StartPage, Kind::EndPage, Kind::StartPage, Kind::EndPage,
                               Kind::EndDoc, Kind::StartDoc, Kind::Abort}));
  EXPECT_EQ(job.steps[1].documentName, u"Brief \"A\"");
  EXPECT_EQ(job.steps[1].line, 3);
  // The tag operand ends the hex bytes and is not part of the data. These five bytes are what
  // "rect 1 2" assembles to, 0x54 followed by two little-endian 16-bit values, so step 4 must hold
  // the same data; having no tag operand, it gets tag 0.
  EXPECT_EQ(job.steps[3].data, (std::vector<uint8_t>{0x54, 1, 0, 2, 0}));
  ASSERT_EQ(job.steps[3].blocks.size(), 1u);
  EXPECT_EQ(job.steps[3].blocks[0].tag, 9u);
  EXPECT_EQ(job.steps[4].data, job.steps[3].data);
  EXPECT_EQ(job.steps[4].blocks[0].tag, 0u);
  // A page without a number gets the count of pages ended so far plus one.
  EXPECT_EQ(job.steps[5].number, 1u);
  EXPECT_EQ(job.steps[9].number, 7u);
  // An explicit number does not shift the count: two pages had ended by then, one of them numbered
  // 7, so this page is 3 and not 8.
  EXPECT_EQ(job.steps[11].number, 3u);
  EXPECT_EQ(job.steps[13].documentName, u"tarn5 job");
  EXPECT_EQ(job.steps[14].number, 2u);
  EXPECT_EQ(job.steps[14].line, 18);
  // Files saved by other editors: a byte-order mark and CR LF line ends.
  EXPECT_EQ(Parse("\xEF\xBB\xBF"
                  "Copies = 2\r\nstart-doc \"x\"\r\nstart-page\r\nend-page\r\nend-doc\r\n")
                .steps.size(),
            5u);
}

TEST(JobDescription, FilesAreReadBesideTheJobAndLongBlocksAreSplit) {
  const std::filesystem::path dir =
      std::filesystem::path(::testing::TempDir()) / ("tarn5_jobdesc_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::vector<uint8_t> big;
  // The same three-byte shape as the row command checked below (0x60 and a 16-bit value). The low
  // byte wraps every 256 rounds, which does no harm since only the command boundaries matter here.
  for (int i = 0; i < 30000; ++i) big.insert(big.end(), {0x60, uint8_t(i), 0});  // 90000 bytes
  std::ofstream(dir / "big.bin", std::ios::binary)
      .write(reinterpret_cast<const char*>(big.data()), big.size());
  // Both streams are temporaries, closed and flushed at the end of their statements, so the files
  // are complete before Parse reads them.
  std::ofstream(dir / "page.dl") << "row 3\nrect 1 1\n";
  const JobDescription job = Parse(
      "start-doc\nstart-page\nwrite file big.bin tag 5\nwrite dl-file "
      "\"page.dl\"\nend-page\nend-doc\n",
      dir.string());
  const JobStep& w = job.steps[2];
  // Splitting leaves the data in one piece; the blocks only describe ranges of it by offset and
  // length. Here 21845 commands fill the first block and the remaining 24465 bytes go into the
  // second.
  EXPECT_EQ(w.data, big);
  ASSERT_EQ(w.blocks.size(), 2u);
  EXPECT_EQ(w.blocks[0].length, 65535u);  // a multiple of 3: ends between commands
  EXPECT_EQ(w.blocks[1].offset, 65535u);
  EXPECT_EQ(w.blocks[1].length, 90000u - 65535u);
  EXPECT_EQ(w.blocks[0].tag, 5u);
  EXPECT_EQ(job.steps[3].data, (std::vector<uint8_t>{0x60, 3, 0, 0x54, 1, 0, 1, 0}));

  // The font of the examples assembles, 21 glyphs of 7 rows of one word each.
  const JobDescription font =
      Parse("start-doc\nstart-page\nwrite dl-file font_5x7.dl\nend-page\nend-doc\n",
            std::string(TARN5_SOURCE_DIR) + "/examples");
  EXPECT_EQ(font.steps[2].data.size(), 21u * (8 + 7 * 4));
}

TEST(JobDescription, DisplayListModeAgainstTheJob) {
  const JobDescription job =
      Parse("start-doc\nstart-page\nwrite dl\nmode mono\nend\nend-page\nend-doc\n");
  ASSERT_EQ(job.warnings.size(), 1u);
  EXPECT_EQ(job.warnings[0],
            "job.txt:3: the display list says 'mode mono' but the job is colour (MonoMode)");
  // The job's MonoMode decides how a raster column is measured.
  const JobDescription mono = Parse(
      "MonoMode = 1\nstart-doc\nstart-page\nwrite dl\nraster-column 0 2 2\n  bytes 01 "
      "02\nend\nend-page\nend-doc\n");
  // The data is in steps[3] here, not steps[2], because the MonoMode assignment is itself a step.
  EXPECT_EQ(mono.steps[3].data.size(), 9u);
  EXPECT_TRUE(mono.warnings.empty());
}

TEST(JobDescription, ErrorsNameFileAndLine) {
  struct Case {
    const char* text;
    // The beginning of the expected message; the loop cuts the actual one to this length, so
    // system text such as the rest of "No such file" may follow.
    const char* error;
  };
  const Case cases[] = {
      {"Resolutoin = 300\n", "job.txt:1: unknown field 'Resolutoin' (did you mean Resolution?)"},
      {"# c\nFrobnicate = 1\n", "job.txt:2: unknown field 'Frobnicate'"},
      {"Resolution 300\n", "job.txt:1: 'Resolution' needs '= VALUE'"},
      {"Resolution = \"600\"\n", "job.txt:1: Resolution takes a number, not text"},
      {"Resolution = 6OO\n", "job.txt:1: '6OO' is not a number"},
      {"Resolution = 4294967296\n",
       "job.txt:1: value 4294967296 does not fit the 32-bit Resolution"},
      {"PortName = USB001\n", "job.txt:1: PortName takes text in double quotes"},
      {"@3337 = 1\n", "job.txt:1: offset 3337 with 4 bytes is past the end"},
      {"@12:u64 = 1\n", "job.txt:1: 'u64' is no width"},
      {"@1300:u8 = 256\n", "job.txt:1: value 256 does not fit the 8-bit @1300:u8"},
      {"PortName = \"unterminated\n", "job.txt:1: string without its closing '\"'"},
      {"start-page\n", "job.txt:1: start-page before start-doc"},
      {"start-doc\nwrite hex 00\n", "job.txt:2: write outside a page (start-page first)"},
      {"start-doc\nstart-page\nstart-page\n",
       "job.txt:3: start-page inside the page started on line 2"},
      {"start-doc\nstart-page\nend-doc\n", "job.txt:3: end-doc inside the page started on line 2"},
      {"start-doc\nstart-doc\n", "job.txt:2: start-doc inside the job started on line 1"},
      {"start-doc\nend-page\n", "job.txt:2: end-page without start-page"},
      {"\nstart-doc\nstart-page\nend-page\n", "job.txt:2: the job started here is never ended"},
      {"# nothing\n", "job.txt:1: no start-doc"},
      {"start-doc\nstart-page\nwrite dl\nrect 1 1\n", "job.txt:3: write dl without its 'end'"},
      {"start-doc\nstart-page\nwrite dl\n\nrekt 1 1\nend\n", "job.txt:5: unknown command 'rekt'"},
      {"start-doc\nstart-page\nwrite hex zz\n", "job.txt:3: write hex takes hex bytes"},
      {"start-doc\nstart-page\nwrite hex 00 tag -1\n",
       "job.txt:3: tag takes a number 0..4294967295"},
      {"start-doc\nstart-page\nwrite file /nonexistent/tarn5.bin\n",
       "job.txt:3: /nonexistent/tarn5.bin: No such file"},
      {"start-doc\nstart-page\nwrite page.bin\n",
       "job.txt:3: write takes dl, dl-file PATH, file PATH or hex BYTES"},
      {"start-doc\nstart-page\nend-page x\n", "job.txt:3: 'x' is not a page number"},
      {"start-doc Name\n", "job.txt:1: start-doc takes the document name in double quotes"},
      {"start-doc\nend-doc now\n", "job.txt:2: end-doc takes no operands"},
      {"print-page\n", "job.txt:1: unknown command or field 'print-page'"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ParseError(c.text).substr(0, std::strlen(c.error)), c.error) << c.text;
  // With its terminator this text would need 522 bytes, two more than the field has. The message
  // is compared whole here, not by its beginning.
  const std::string tooLong = "PortName = \"" + std::string(260, 'x') + "\"\n";
  EXPECT_EQ(ParseError(tooLong),
            "job.txt:1: PortName holds at most 259 characters, this text has 260");
}

}  // namespace
}  // namespace tarn5::tools
