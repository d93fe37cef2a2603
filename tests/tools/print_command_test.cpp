// tarn5 print: pictures read and refused, placed on the page, and printed in both kinds of job
// with their ink where the picture is dark.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "jobfiles/picture_file.h"
#include "jobfiles/picture_job.h"
#include "streamreader/page_raster.h"
#include "tests/support/stream_hash.h"
#include "tests/tools/command_runner.h"
#include "tools/commands.h"

namespace tarn5::tools {
namespace {

namespace fs = std::filesystem;

using Result = CommandResult;

// Hands args to the command under the name "print"; the tests then read status, out and err from
// the result.
Result Print(std::vector<std::string> args) {
  return RunCommandCaptured(PrintCommand, "print", args);
}

// The process id keeps two runs of the test program apart and the name keeps tests apart. The
// directory is emptied first, so a file found in it later was written by the current test.
std::string TempDir(const std::string& name) {
  const std::string dir =
      ::testing::TempDir() + "tarn5_print_command_" + std::to_string(::getpid()) + "/" + name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

std::string WriteFile(const std::string& dir, const std::string& name,
                      const std::vector<uint8_t>& bytes) {
  const std::string path = dir + "/" + name;
  // The stream is a temporary, so it is flushed and closed at the end of this statement. The file
  // is complete before its path goes to the command.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return path;
}

// A file that cannot be opened reads as an empty vector, so a missing output shows up as no pages
// or a wrong hash.
std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Copies by the string's length, so NUL bytes inside a std::string survive. A plain literal
// argument is converted first and ends at its first NUL.
std::vector<uint8_t> Bytes(const std::string& s) {
  return std::vector<uint8_t>(s.begin(), s.end());
}

// 40 x 30 pixels: the left half black, the right half red above and white below.
Picture TestPicture() {
  Picture p;
  p.width = 40;
  p.height = 30;
  // Three bytes a pixel, rows from the top with no padding: 3600 bytes here. Pixel 2 of row 1
  // starts at byte (1 * 40 + 2) * 3 = 126.
  p.rgb.resize(40 * 30 * 3);
  for (uint32_t r = 0; r < p.height; ++r)
    for (uint32_t x = 0; x < p.width; ++x) {
      uint8_t* px = p.rgb.data() + (r * p.width + x) * 3;
      // Black is decided first and red only outside it. So x = 5 gives 0,0,0 in every row, while x
      // = 25 gives 255,0,0 in row 10 and 255,255,255 in row 20.
      const bool black = x < 20, red = !black && r < 15;
      px[0] = black ? 0 : 255;
      px[1] = px[2] = black || red ? 0 : 255;
    }
  return p;
}

TEST(PictureFile, PngAndPnmReadBackTheirPixels) {
  const Picture p = TestPicture();
  std::vector<uint8_t> png;
  std::string error;
  ASSERT_TRUE(EncodePng(p, png, error)) << error;
  // Both encodings go through the same DecodePicture, which has to tell the format from the bytes,
  // since no file name is given.
  for (const auto& bytes : {png, EncodePpm(p)}) {
    Picture q;
    ASSERT_TRUE(DecodePicture(bytes, q, error)) << error;
    EXPECT_EQ(q.width, p.width);
    EXPECT_EQ(q.height, p.height);
    EXPECT_EQ(q.rgb, p.rgb);
  }
  // A grey PNM with a comment and 16-bit samples: each sample scaled to eight bits.
  Picture g;
  // The length is passed because the samples contain NUL bytes: 10 bytes up to the comment's line
  // feed, 4 for the size, 6 for the maximum and 4 of samples make 24. Each grey value is then
  // repeated in red, green and blue.
  ASSERT_TRUE(
      DecodePnm(Bytes(std::string("P5 # grey\n2 1\n65535\n\xFF\xFF\x00\x00", 24)), g, error))
      << error;
  EXPECT_EQ(g.rgb, (std::vector<uint8_t>{255, 255, 255, 0, 0, 0}));
}

TEST(PictureFile, BadHeadersAndCutPicturesAreRefused) {
  std::vector<uint8_t> png;
  std::string error;
  ASSERT_TRUE(EncodePng(TestPicture(), png, error));
  const std::vector<uint8_t> cutPng(png.begin(), png.begin() + std::ptrdiff_t(png.size() / 2));
  struct Case {
    std::vector<uint8_t> bytes;
    const char* message;
  };
  // The 20-byte PNG ends inside its header chunk, after the width. Among the PNM sizes, nine
  // digits are still read as a number and refused for size, while ten digits are refused as a
  // number. 20000 x 2 is too large although it has only 40,000 pixels. The last P5 sizes end at
  // different points of the header.
  const Case cases[] = {
      {cutPng, "PNG picture cannot be read"},
      {std::vector<uint8_t>(png.begin(), png.begin() + 20), "PNG picture cannot be read"},
      {Bytes("P6\n999999999 999999999\n255\n"), "more than this printer path takes"},
      {Bytes("P6\n20000 2\n255\n"), "more than this printer path takes"},
      {Bytes("P6\n10000 10000\n255\n"), "more than this printer path takes"},
      {Bytes("P6\n1234567890 1\n255\n"), "too long a number"},
      {Bytes("P5\n0 4\n255\n"), "has no pixels"},
      {Bytes("P5\n4 4\n0\n"), "maximum value 0"},
      {Bytes("P5\n4 4\n70000\n"), "maximum value 70000"},
      {Bytes("P5\n4 4\n255\nabc"), "cut short: 3 of its 16"},
      {Bytes("P5\n4 4\n255"), "not followed by whitespace"},
      {Bytes("P5\n4 4"), "not followed by whitespace"},
      {Bytes("P5\n4 "), "ends before its height"},
      {Bytes("P5\n-4 4\n255\n"), "width is not a number"},
      {Bytes("P3\n1 1\n255\n0 0 0\n"), "not a PNG or binary PNM"},
      {Bytes(""), "not a PNG or binary PNM"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    Picture q;
    // Cleared for each case, so that a message left by the case before cannot satisfy the search
    // below.
    error.clear();
    EXPECT_FALSE(DecodePicture(cases[i].bytes, q, error)) << "case " << i;
    EXPECT_NE(error.find(cases[i].message), std::string::npos) << "case " << i << ": " << error;
  }
}

TEST(PictureJob, PlacementFitsOrScalesAndCentres) {
  const Picture p = TestPicture();  // 4:3
  PictureJobOptions o;              // A4 at 600 dpi: 4760 x 6814
  PicturePlacement at;
  std::string error;
  // The width is the tighter limit: 4760 dots across give 4760 * 30 / 40 = 3570 rows, which fit in
  // 6814. The spare 3244 rows are halved, so the picture starts at row 1622.
  ASSERT_TRUE(PlacePicture(p, o, at, error));
  EXPECT_EQ(at.width, 4760u);
  EXPECT_EQ(at.rows, 3570u);
  EXPECT_EQ(at.row, (6814u - 3570u) / 2);
  EXPECT_EQ(at.column, 0u);
  o.scalePercent = 100;  // 150 pixels per inch: 4 dots a pixel at 600 dpi
  ASSERT_TRUE(PlacePicture(p, o, at, error));
  EXPECT_EQ(at.width, 160u);
  EXPECT_EQ(at.rows, 120u);
  // At 1200 dpi a pixel is 8 dots at 100%, so 5000% asks for 40 * 8 * 50 = 16000 dots across. That
  // is far past twice the 4760 dots of 600 dpi. A scaled picture is refused, not shrunk to fit.
  o.dpi = 1200;
  o.scalePercent = 5000;
  EXPECT_FALSE(PlacePicture(p, o, at, error));
  EXPECT_NE(error.find("larger than the printable area"), std::string::npos) << error;
  // Names are found whether capitalised or not; -1 is the answer for a paper that is not known.
  EXPECT_EQ(PaperIndexOf("Letter"), 1);
  EXPECT_EQ(PaperIndexOf("a4"), 5);
  EXPECT_EQ(PaperIndexOf("a3"), -1);
}

// The printed page, decoded: the share of dots of a plane that carry ink over a rectangle of
// the picture (in picture pixels, kept two dots inside its edges).
double InkShare(const PageRaster& page, char plane, const PicturePlacement& at, const Picture& pic,
                uint32_t r0, uint32_t r1, uint32_t x0, uint32_t x1) {
  // Multiplying before dividing keeps the edges exact. With a 160 x 120 placement, picture rows 15
  // to 30 become dot rows 62 up to 118 and columns 20 to 40 become 82 up to 158, so 56 * 76 = 4256
  // dots are counted.
  const uint32_t top = at.row + r0 * at.rows / pic.height + 2;
  const uint32_t bottom = at.row + r1 * at.rows / pic.height - 2;
  const uint32_t left = at.column + x0 * at.width / pic.width + 2;
  const uint32_t right = at.column + x1 * at.width / pic.width - 2;
  uint64_t ink = 0, all = 0;
  for (uint32_t r = top; r < bottom; ++r)
    for (uint32_t x = left; x < right; ++x, ++all) ink += page.Dot(plane, r, x);
  // An empty rectangle gives -1, which equals neither 0.0 nor 1.0 and is below the 0.2 limit, so a
  // check that measured nothing fails.
  return all ? double(ink) / double(all) : -1;
}

// The format picks the encoder and is also the file's extension. The resolution stays text because
// it goes on the command line and into the directory name.
struct PrintCase {
  const char* format;
  bool mono;
  const char* dpi;
};

class PrintedPicture : public ::testing::TestWithParam<PrintCase> {};

TEST_P(PrintedPicture, InkLiesWhereThePictureIsDark) {
  const PrintCase c = GetParam();
  // TempDir deletes what it finds, so each case needs a name of its own, such as png_mono_1200.
  const std::string dir = TempDir(std::string(c.format) + (c.mono ? "_mono_" : "_colour_") + c.dpi);
  const Picture pic = TestPicture();
  std::vector<uint8_t> bytes;
  std::string error;
  if (std::string(c.format) == "png")
    ASSERT_TRUE(EncodePng(pic, bytes, error));
  else
    bytes = EncodePpm(pic);
  const std::string in = WriteFile(dir, std::string("picture.") + c.format, bytes);
  const std::string out = dir + "/picture.prn";
  // The resolution and the 100% scale here must match the options given to PlacePicture below, or
  // the ink would be measured in the wrong places.
  std::vector<std::string> args = {in,        "-o",   out,         "--dpi",         c.dpi,
                                   "--scale", "100%", "--preview", dir + "/preview"};
  if (c.mono) args.push_back("--mono");
  const Result r = Print(args);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::exists(dir + "/preview/page-001.png"));

  const std::vector<PageRaster> pages = DecodePages(ReadFile(out));
  ASSERT_EQ(pages.size(), 1u);
  const PageRaster& page = pages[0];
  PictureJobOptions o;
  o.dpi = uint32_t(std::stoi(c.dpi));
  o.scalePercent = 100;
  PicturePlacement at;
  ASSERT_TRUE(PlacePicture(pic, o, at, error));

  // Black: solid black ink, nothing else.
  EXPECT_EQ(InkShare(page, 'K', at, pic, 0, 30, 0, 20), 1.0);
  // White: no ink at all, and none around the picture.
  for (char plane : {'K', 'C', 'M', 'Y'}) {
    EXPECT_EQ(InkShare(page, plane, at, pic, 15, 30, 20, 40), 0.0) << plane;
    // The probes lie three rows above the picture and in the third row below it, a quarter of the
    // way across. That is over and under the black half, where ink running past the edge would
    // show. In a mono job Dot must answer false for the colour planes the page lacks.
    EXPECT_FALSE(page.Dot(plane, at.row - 3, at.column + at.width / 4)) << plane;
    EXPECT_FALSE(page.Dot(plane, at.row + at.rows + 2, at.column + at.width / 4)) << plane;
  }
  if (c.mono) {
    // Red is a mid grey: halftoned, neither white nor solid.
    const double red = InkShare(page, 'K', at, pic, 0, 15, 20, 40);
    // The limits are wide on purpose of the check: they tell a halftone from blank or solid
    // without fixing its pattern, which the hashes further down do.
    EXPECT_GT(red, 0.2);
    EXPECT_LT(red, 0.9);
    EXPECT_EQ(page.Find('C'), nullptr);
  } else {
    // Black is printed with K alone, and pure red as solid magenta and yellow with neither cyan
    // nor K.
    EXPECT_EQ(InkShare(page, 'C', at, pic, 0, 30, 0, 20), 0.0);
    EXPECT_EQ(InkShare(page, 'M', at, pic, 0, 15, 20, 40), 1.0);
    EXPECT_EQ(InkShare(page, 'Y', at, pic, 0, 15, 20, 40), 1.0);
    EXPECT_EQ(InkShare(page, 'C', at, pic, 0, 15, 20, 40), 0.0);
    EXPECT_EQ(InkShare(page, 'K', at, pic, 0, 15, 20, 40), 0.0);
  }
}

// Together the four cases cover both formats, both kinds of job and all three resolutions, though
// not every combination.
INSTANTIATE_TEST_SUITE_P(EachJobKind, PrintedPicture,
                         ::testing::Values(PrintCase{"png", false, "600"},
                                           PrintCase{"ppm", false, "300"},
                                           PrintCase{"png", true, "1200"},
                                           PrintCase{"ppm", true, "600"}));

// The whole stream of the test picture in each kind of job, byte for byte. After a deliberate
// change of output, print the new hashes with TARN5_PRINT_HASHES=1 in the environment.
TEST(PrintCommand, StreamsStayByteForByte) {
  const std::string dir = TempDir("hashes");
  const std::string in = WriteFile(dir, "picture.ppm", EncodePpm(TestPicture()));
  struct Case {
    std::vector<std::string> flags;
    uint64_t hash;
  };
  // A change in placement, halftone, encoding or job header alters these hashes. The last case is
  // 800 x 600 dots: 8 dots a pixel at 1200 dpi, times 2.5, is 20.
  const Case cases[] = {
      {{"--dpi", "600", "--scale", "100%"}, 0x13D111D5B1B96EDDull},
      {{"--dpi", "300", "--fit", "--paper", "letter"}, 0x123553C47FC3BB83ull},
      {{"--mono", "--dpi", "600", "--scale", "100%"}, 0x5AA6E0C4C46EA67Aull},
      {{"--mono", "--dpi", "1200", "--scale", "250%", "--paper", "a5"}, 0x621B02B1CB6F4762ull},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    std::vector<std::string> args = {in, "-o", dir + "/p.prn"};
    args.insert(args.end(), cases[i].flags.begin(), cases[i].flags.end());
    const Result r = Print(args);
    ASSERT_EQ(r.status, 0) << "case " << i << ": " << r.err;
    const uint64_t hash = testing::StreamHash(ReadFile(dir + "/p.prn"));
    // Printed before the comparison, which does not stop the loop, so one run lists the hashes of
    // all the cases even when they differ.
    if (std::getenv("TARN5_PRINT_HASHES"))
      std::printf("case %zu: 0x%016llX\n", i, static_cast<unsigned long long>(hash));
    EXPECT_EQ(hash, cases[i].hash) << "case " << i;
  }
}

TEST(PrintCommand, FitsAPictureToTheWholeWidth) {
  const std::string dir = TempDir("fit");
  const std::string in = WriteFile(dir, "p.ppm", EncodePpm(TestPicture()));
  const Result r = Print({in, "-o", dir + "/p.prn", "--fit", "--paper", "letter", "--dpi", "300"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The height is cut, not rounded: 2450 * 30 / 40 is 1837.5 and becomes 1837.
  EXPECT_NE(r.err.find("2450 x 1837 dots"), std::string::npos) << r.err;
}

TEST(PrintCommand, RefusesBadInputsWithAMessage) {
  const std::string dir = TempDir("refused");
  std::vector<uint8_t> png;
  std::string error;
  ASSERT_TRUE(EncodePng(TestPicture(), png, error));
  // The last 12 bytes of a PNG are its IEND chunk, so dropping 30 also cuts into the chunk before
  // it.
  const std::string cut =
      WriteFile(dir, "cut.png",
                std::vector<uint8_t>(png.begin(), png.begin() + std::ptrdiff_t(png.size() - 30)));
  // Only a header. The pixel count, 65536 * 65536, is 2 to the 32nd and would be 0 in 32 bits, and
  // the refusal must name the size rather than the absent pixels.
  const std::string huge = WriteFile(dir, "huge.ppm", Bytes("P6\n65536 65536\n255\n"));
  const std::string good = WriteFile(dir, "good.ppm", EncodePpm(TestPicture()));
  const std::string out = dir + "/out.prn";
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* message;
  };
  // Status 2 is for mistakes in the command line and 1 for a picture that cannot be read or
  // placed. So 10000% is a valid option that fails with 1 at placement, while 0% is refused with
  // 2.
  const Case cases[] = {
      {{cut, "-o", out}, 1, "PNG picture cannot be read"},
      {{huge, "-o", out}, 1, "more than this printer path takes"},
      {{dir + "/missing.png", "-o", out}, 1, "missing.png"},
      {{good, "-o", out, "--bogus"}, 2, "unknown option '--bogus'"},
      {{good, "-o", out, "--dpi", "400"}, 2, "--dpi takes 300, 600 or 1200"},
      {{good, "-o", out, "--paper", "a3"}, 2, "unknown paper 'a3'"},
      {{good, "-o", out, "--scale", "0%"}, 2, "--scale takes a percentage"},
      {{good, "-o", out, "--scale", "10x"}, 2, "--scale takes a percentage"},
      {{good, "-o", out, "--scale", "50%", "--fit"}, 2, "exclude each other"},
      {{good, "-o", out, "--scale", "10000%"}, 1, "larger than the printable area"},
      {{good}, 2, "no output given"},
      {{"-o", out}, 2, "no picture given"},
      {{good, "-o", good}, 2, "is the picture itself"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Result r = Print(cases[i].args);
    EXPECT_EQ(r.status, cases[i].status) << "case " << i << ": " << r.err;
    EXPECT_NE(r.err.find(cases[i].message), std::string::npos) << "case " << i << ": " << r.err;
  }
  // Asked-for help is a success and goes to standard output, unlike the messages above, which go
  // to the error output.
  const Result help = Print({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("usage: tarn5 print"), std::string::npos);
}

}  // namespace
}  // namespace tarn5::tools
