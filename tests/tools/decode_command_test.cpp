// tarn5 decode as a user runs it: exit statuses, messages, the JSON, and the image files.
#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "streamreader/decode_report.h"
#include "tests/tools/command_runner.h"
#include "tests/tools/decode_test_streams.h"
#include "tools/commands.h"

namespace tarn5::tools {
namespace {

using testing::kA4PageHeader;
using testing::kBlankRunPositions;
using testing::kColourJobHeader;
using testing::kMonoJobHeader;
using testing::kPageEnd;
using testing::kTrailer;
using testing::PlaneLine;
using testing::StreamBuilder;

using Result = CommandResult;

// Hands DecodeCommand to the shared runner and returns its exit status together with the text it
// wrote to standard output and standard error.
Result Decode(std::initializer_list<std::string> args) {
  return RunCommandCaptured(DecodeCommand, "decode", args);
}

// Gives a test its own empty directory. The process id keeps parallel runs apart, and clearing the
// directory first means a leftover file cannot satisfy a check that an image was written. A second
// call with the same name wipes what the first one held.
std::string TempDir(const std::string& name) {
  const std::string dir =
      ::testing::TempDir() + "tarn5_decode_command_" + std::to_string(::getpid()) + "/" + name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

std::string WriteFile(const std::string& dir, const std::string& name,
                      const std::vector<uint8_t>& bytes) {
  const std::string path = dir + "/" + name;
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before a command opens it. An existing file of that name is replaced.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return path;
}

// A file that cannot be opened reads as an empty string, so a missing image shows up as a failed
// comparison.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Two PJL jobs: a colour page with K and C bands, then a monochrome page with nothing sent.
std::vector<uint8_t> TwoJobStream() {
  StreamBuilder s;
  s.Text(kColourJobHeader).Text(kA4PageHeader).Text(PlaneLine("CMYK K"));
  // 0x7D repeats the byte after it four times, which fills the row of 32 dots with FF. The two
  // zeros bring the payload to the 4 bytes that the listing and JSON tests expect.
  s.Block(1, kMethodByteRuns, 1, 32, {0x7D, 0xFF, 0, 0});
  // A block belongs to the plane line before it. The blank band 0 therefore counts for Y, while C
  // and M stay without raster data.
  s.Text(PlaneLine("CMYK C")).Text(PlaneLine("CMYK M")).Text(PlaneLine("CMYK Y"));
  s.Block(0, kMethodRunPositions, 1, 32, kBlankRunPositions);
  s.Text(kPageEnd).Text(kTrailer);
  s.Text(kMonoJobHeader).Text(kA4PageHeader).Text(kPageEnd).Text(kTrailer);
  return s.bytes;
}

// Checks that `s` is one JSON value and collects its strings, decoded.
class JsonChecker {
 public:
  // The checker keeps a reference, so the text must outlive it and stay unchanged until Check has
  // run.
  explicit JsonChecker(const std::string& s) : s_(s) {}
  // The value and the white space around it must take up the whole text; anything left over, such
  // as a second value, fails the check. The position is not reset, so a checker is good for one
  // call.
  bool Check() {
    Space();
    if (!Value()) return false;
    Space();
    return i_ == s_.size();
  }
  // Holds object keys as well as string values, each added once its closing quote has been read.
  std::vector<std::string> strings;

 private:
  const std::string& s_;
  std::size_t i_ = 0;
  void Space() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\n' || s_[i_] == '\t' || s_[i_] == '\r'))
      ++i_;
  }
  // Skips white space first, and leaves a character that does not match in place. That lets a
  // caller try ',' and then the closing bracket at the same position.
  bool Eat(char c) {
    Space();
    if (i_ < s_.size() && s_[i_] == c) {
      ++i_;
      return true;
    }
    return false;
  }
  // Near the end of the text compare sees just the characters that are left, so a cut-off word
  // such as "tru" is a mismatch.
  bool Word(const char* w) {
    const std::string word = w;
    if (s_.compare(i_, word.size(), word) != 0) return false;
    i_ += word.size();
    return true;
  }
  bool String() {
    if (!Eat('"')) return false;
    std::string out;
    while (i_ < s_.size() && s_[i_] != '"') {
      // Where char is signed, bytes from 0x80 up would be negative and fail the control character
      // test below. As unsigned values they pass and are kept as they are.
      const unsigned char c = static_cast<unsigned char>(s_[i_++]);
      // JSON does not allow raw control characters inside a string, so a line break that was not
      // escaped is caught here.
      if (c < 0x20) return false;
      if (c != '\\') {
        out += char(c);
        continue;
      }
      if (i_ >= s_.size()) return false;
      const char e = s_[i_++];
      if (e == 'u') {
        if (i_ + 4 > s_.size()) return false;
        // The four hex digits become a single byte, which is enough for escaped control
        // characters: 001B turns into 0x1B.
        out += char(std::stoi(s_.substr(i_, 4), nullptr, 16));
        i_ += 4;
      } else if (e == 'n') {
        out += '\n';
      } else if (e == 'r') {
        out += '\r';
      } else if (e == 't') {
        out += '\t';
      } else if (e == '"' || e == '\\' || e == '/') {
        out += e;
      } else {
        return false;
      }
    }
    // The loop stops at a quote or at the end of the text, so this fails just for a string that is
    // never closed.
    if (!Eat('"')) return false;
    strings.push_back(out);
    return true;
  }
  // Chooses the form from the first character and calls itself for nested values. A false result
  // is passed straight up without going back to try another form.
  bool Value() {
    Space();
    if (i_ >= s_.size()) return false;
    const char c = s_[i_];
    if (c == '{') {
      ++i_;
      // The empty object needs its own test because the loop below demands a member on each pass.
      // For the same reason a comma before the closing brace is an error: String finds '}' where a
      // key must start.
      if (Eat('}')) return true;
      do {
        if (!String() || !Eat(':') || !Value()) return false;
      } while (Eat(','));
      return Eat('}');
    }
    if (c == '[') {
      ++i_;
      if (Eat(']')) return true;
      do {
        if (!Value()) return false;
      } while (Eat(','));
      return Eat(']');
    }
    if (c == '"') return String();
    if (c == 't') return Word("true");
    if (c == 'f') return Word("false");
    if (c == 'n') return Word("null");
    // What remains must be an integer. A fraction such as 1.5 stops at the point, and the caller
    // then fails on the character it did not expect.
    const std::size_t start = i_;
    if (s_[i_] == '-') ++i_;
    while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') ++i_;
    return i_ > start;
  }
};

TEST(DecodeCommand, HelpAnswers) {
  const Result r = Decode({"--help"});
  // Help that was asked for is a success on standard output, while a usage error exits with 2 and
  // writes to standard error.
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("usage: tarn5 decode"), std::string::npos);
  EXPECT_NE(r.out.find("--scale N"), std::string::npos);
  EXPECT_NE(r.out.find("default 1"), std::string::npos);
}

TEST(DecodeCommand, UsageErrorsExitWithTwo) {
  const std::string dir = TempDir("usage");
  // The file exists and decodes, so a case fails because of its arguments and not because of its
  // input.
  const std::string file = WriteFile(dir, "s.prn", TwoJobStream());
  // In order: no file, an unknown option, four bad scale values, two files, an option without its
  // value, a value for a plain switch, and two files after the end of the options.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"--bogus", file},
      {"--scale", "0", file},
      {"--scale", "65", file},
      {"--scale", "2x", file},
      {"--scale=", file},
      {file, file},
      {file, "--png"},
      {"--json=yes", file},
      {"--", file, file},
  };
  for (const auto& args : cases) {
    // The cases are vectors, which cannot be passed to Decode as an initializer list, so argv is
    // built by hand. Pointers are taken once the word list is complete, since growing it would
    // move the strings.
    std::vector<std::string> words = {"decode"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const int status = DecodeCommand(int(argv.size()), argv.data());
    const std::string out = ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();
    std::string joined;
    for (const auto& a : args) joined += a + " ";
    EXPECT_EQ(status, 2) << joined;
    EXPECT_TRUE(out.empty()) << joined;
    EXPECT_NE(err.find("tarn5 decode: "), std::string::npos) << joined << err;
  }
}

TEST(DecodeCommand, CleanStreamReportsItsStructure) {
  const std::string dir = TempDir("clean");
  const std::string file = WriteFile(dir, "s.prn", TwoJobStream());
  const Result r = Decode({file});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.err.empty()) << r.err;
  // Byte 134 and byte 212 follow from the lengths of the shared header texts, so a change to those
  // texts moves them.
  for (const char* want :
       {"2 jobs, 2 pages, 2 raster blocks", "job 2 at byte", "@PJL SET RET = OFF",
        "page 1 at byte 134: 600 dpi, 1 copy, A4, source AUTO",
        "plane K (\"$PJL COLOR CMYK K\") at byte 212: 1 block, 4 payload bytes",
        "band 1, method 6 (byte runs), 1 rows x 32 dots, 4 payload bytes",
        "plane M (\"$PJL COLOR CMYK M\")", "no raster data", "reads cleanly"})
    EXPECT_NE(r.out.find(want), std::string::npos) << want;
}

// A listing that cannot be written (a full disk behind standard output) fails the command,
// also when it is larger than the output buffer and so is lost in the write, not the flush.
TEST(DecodeCommand, ListingThatCannotBeWrittenExitsWithOne) {
  const std::string dir = TempDir("full");
  std::vector<uint8_t> many;
  for (int n = 0; n < 40; ++n) {
    const auto one = TwoJobStream();
    many.insert(many.end(), one.begin(), one.end());
  }
  for (const std::vector<uint8_t>& stream : {TwoJobStream(), many}) {
    const std::string file = WriteFile(dir, "s.prn", stream);
    std::string word = "decode", path = file;
    char* argv[] = {word.data(), path.data(), nullptr};
    // Text already buffered must reach the real standard output before the descriptor is swapped,
    // or it would go to the full device and fail there.
    std::fflush(stdout);
    const int saved = ::dup(STDOUT_FILENO);
    // On Linux each write to this device fails with "No space left on device", which is the text
    // expected below.
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    ::dup2(full, STDOUT_FILENO);
    ::close(full);
    ::testing::internal::CaptureStderr();
    // Called directly because Decode collects standard output, which has to stay on the full
    // device here.
    const int status = DecodeCommand(2, argv);
    const std::string err = ::testing::internal::GetCapturedStderr();
    // The error flag stays set on the C stream after the descriptor is restored, and would make
    // later output look failed. Both are put back before the checks, so that their messages can be
    // seen.
    std::clearerr(stdout);
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    EXPECT_EQ(status, 1) << stream.size();
    EXPECT_NE(err.find("tarn5: standard output: No space left on device"), std::string::npos)
        << err;
  }
}

// A stream piped in is read as it comes and listed as the same stream in a file is.
TEST(DecodeCommand, AStreamPipedInListsAsItsFileDoes) {
  const std::string dir = TempDir("piped");
  const std::vector<uint8_t> stream = TwoJobStream();
  const std::string file = WriteFile(dir, "s.prn", stream);
  const Result fromFile = Decode({"--json", file});
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  // The whole stream is written before anything reads it, which works because these few hundred
  // bytes fit in the pipe's buffer; a much larger stream would block here. Closing the write end
  // afterwards gives the reader its end of file.
  ASSERT_EQ(::write(ends[1], stream.data(), stream.size()), ssize_t(stream.size()));
  ::close(ends[1]);
  const int saved = ::dup(STDIN_FILENO);
  ::dup2(ends[0], STDIN_FILENO);
  ::close(ends[0]);
  const Result piped = Decode({"--json", "-"});
  ::dup2(saved, STDIN_FILENO);
  ::close(saved);
  EXPECT_EQ(piped.status, 0) << piped.err;
  std::string want = fromFile.out;
  // The input's name is the one difference allowed. If the listing did not contain it, replace
  // would throw and the test would fail.
  want.replace(want.find(JsonString(file)), JsonString(file).size(), "\"(standard input)\"");
  EXPECT_EQ(piped.out, want);
}

TEST(DecodeCommand, MalformedStreamNamesTheByteAndExitsWithOne) {
  const std::string dir = TempDir("malformed");
  StreamBuilder s;
  s.Text(kColourJobHeader).Text(kA4PageHeader).Text(PlaneLine("CMYK K"));
  const std::size_t at = s.size();
  // The stated length of 8 + 64 asks for more bytes than the blank payload supplies, and nothing
  // follows it. The message must name the start of this block, saved in `at`.
  s.Header(8 + 64, 0, kMethodRunPositions, 0, 1, 32).Bytes(kBlankRunPositions);
  const std::string file = WriteFile(dir, "cut.prn", s.bytes);
  const Result r = Decode({file});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "tarn5: " + file + ": byte " + std::to_string(at) +
                       ": raster block length runs past the end of the stream\n");
  // What was read before the fault is still reported.
  EXPECT_NE(r.out.find("plane K"), std::string::npos);
  EXPECT_NE(r.out.find("1 error"), std::string::npos);

  // A file that cannot be opened exits with 1 like a faulty stream, not with 2, since the
  // arguments themselves were in order.
  const Result missing = Decode({dir + "/no-such.prn"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find(dir + "/no-such.prn: No such file"), std::string::npos) << missing.err;
}

TEST(DecodeCommand, JsonIsWellFormedAndEscaped) {
  const std::string dir = TempDir("json");
  const std::string clean = WriteFile(dir, "clean.prn", TwoJobStream());
  Result r = Decode({"--json", clean});
  EXPECT_EQ(r.status, 0) << r.err;
  JsonChecker good(r.out);
  ASSERT_TRUE(good.Check()) << r.out;
  EXPECT_NE(r.out.find("\"ok\": true"), std::string::npos);
  EXPECT_NE(r.out.find("\"band\": 1, \"method\": 6, \"rows\": 1, \"width\": 32, \"payload\": 4"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("\"line\": \"CMYK C\""), std::string::npos);

  // A paper word with a quote and a backslash comes back in the reason, escaped twice over.
  StreamBuilder s;
  s.Text(kColourJobHeader).Text("$PJL RESOLUTION = 600\r\n$PJL COPIES = 1\r\n");
  s.Text("$PJL PAGE A\"4\\ AUTO\r\n$PJL BITMAP START\r\n").Text(kPageEnd).Text(kTrailer);
  // Two stray bytes after the trailer cause a second error, whose reason must show unprintable
  // bytes, a zero among them, as readable text.
  s.Bytes({0x1B, 0x00});
  // Quotes in the file name make the name itself need escaping in the JSON.
  const std::string bad = WriteFile(dir, "bad \"name\".prn", s.bytes);
  r = Decode({"--json", bad});
  EXPECT_EQ(r.status, 1);
  JsonChecker checker(r.out);
  ASSERT_TRUE(checker.Check()) << r.out;
  EXPECT_NE(r.out.find("\"ok\": false"), std::string::npos);
  // Compares whole decoded strings, so a missing or doubled escape fails even where the JSON is
  // well formed.
  const auto has = [&](const std::string& text) {
    return std::find(checker.strings.begin(), checker.strings.end(), text) != checker.strings.end();
  };
  EXPECT_TRUE(has(bad));
  EXPECT_TRUE(has("A\"4\\")) << r.out;
  EXPECT_TRUE(has("unknown paper \"A\\\"4\\\\\"")) << r.out;
  EXPECT_TRUE(
      has("expected the exit sequence \"<ESC>%-12345X\" that opens a job, found "
          "\"\\x1B\\x00\""))
      << r.out;
}

TEST(DecodeCommand, ImagesOfEveryPage) {
  const std::string dir = TempDir("images");
  const std::string file = WriteFile(dir, "s.prn", TwoJobStream());
  // Covers both ways of giving a directory, as the next word and after '='. The scale applies to
  // the PNG files; the PBM files below keep their full size.
  const Result r = Decode({file, "--png", dir + "/png", "--pbm=" + dir + "/pbm", "--scale", "2"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("tarn5: page 2 of 2"), std::string::npos) << r.err;

  // Page 1: bands 0 and 1 of one row, 32 dots wide; band 1 of K is all black.
  EXPECT_EQ(ReadFile(dir + "/pbm/page-001-K.pbm"),
            std::string("P4\n32 2\n\0\0\0\0\xFF\xFF\xFF\xFF", 16));
  for (const char* plane : {"C", "M", "Y"})
    EXPECT_EQ(ReadFile(dir + "/pbm/page-001-" + plane + ".pbm"),
              std::string("P4\n32 2\n", 8) + std::string(8, '\0'))
        << plane;
  // Page 2 sent nothing: its K plane is the blank A4 sheet.
  const std::string blank = ReadFile(dir + "/pbm/page-002-K.pbm");
  // 4768 dots are 596 bytes a row, for 6814 rows.
  EXPECT_EQ(blank.size(), std::string("P4\n4768 6814\n").size() + 6814u * 596);
  EXPECT_EQ(blank.rfind("P4\n4768 6814\n", 0), 0u);
  EXPECT_FALSE(std::filesystem::exists(dir + "/pbm/page-002-C.pbm"));

  for (auto [name, width, height] :
       {std::tuple{"page-001.png", 16u, 1u}, std::tuple{"page-002.png", 2384u, 3407u}}) {
    // Scale 2 turns 32 x 2 dots into 16 x 1 and the A4 sheet of 4768 x 6814 into 2384 x 3407.
    // libpng needs the structure zeroed and its version set before the read begins.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, (dir + "/png/" + name).c_str())) << name;
    EXPECT_EQ(image.width, width) << name;
    EXPECT_EQ(image.height, height) << name;
    png_image_free(&image);
  }

  // Quiet: no progress. An output directory that cannot be made: exit 1.
  const Result quiet = Decode({"-q", file, "--png", dir + "/png"});
  EXPECT_EQ(quiet.status, 0);
  EXPECT_TRUE(quiet.err.empty()) << quiet.err;
  // A path below a regular file cannot become a directory whatever rights the user has, so this
  // fails for root too.
  const Result blocked = Decode({"-q", file, "--pbm", file + "/under-a-file"});
  EXPECT_EQ(blocked.status, 1);
  EXPECT_NE(blocked.err.find(file + "/under-a-file"), std::string::npos) << blocked.err;
}

// A band far below the paper of a well-formed stream: the listing names each such band as a
// fault, the preview is the page's sheet without them, and both exit with 1.
TEST(DecodeCommand, BandsBelowThePaperAreLeftOutOfTheImages) {
  const std::string dir = TempDir("far");
  const std::string file =
      std::string(TARN5_SOURCE_DIR) + "/tests/data/band_far_below_the_paper.prn";
  std::string want;
  // One fault for each of the four planes, in stream order. Band 500 of 128 rows starts at row 500
  // * 128 = 64000.
  for (int at : {250, 304, 358, 412})
    want += "tarn5: " + file + ": byte " + std::to_string(at) +
            ": band 500 (rows 64000 to 64127) lies below the page's paper of 6814 rows\n";
  const Result listing = Decode({file});
  EXPECT_EQ(listing.status, 1);
  EXPECT_NE(listing.out.find("error at byte 250: band 500 (rows 64000 to 64127) lies below the "
                             "page's paper of 6814 rows\n"),
            std::string::npos)
      << listing.out;
  EXPECT_NE(listing.out.find(": 4 errors\n"), std::string::npos) << listing.out;
  // An exact match, so an extra, missing or reordered message fails as well.
  EXPECT_EQ(listing.err, want);
  const Result r = Decode({"-q", file, "--png", dir + "/png", "--scale", "8"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, listing.out);
  // -q drops the progress lines but not the faults.
  EXPECT_EQ(r.err, want);
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, (dir + "/png/page-001.png").c_str()));
  EXPECT_EQ(image.width, 596u);
  // 6814 / 8 is 851.75, so the partial last row of cells counts as a full one; the width divides
  // evenly, 4768 / 8 = 596.
  EXPECT_EQ(image.height, 852u);
  png_image_free(&image);
}

}  // namespace
}  // namespace tarn5::tools
