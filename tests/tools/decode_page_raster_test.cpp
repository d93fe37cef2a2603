// The page rebuild: blocks placed by band index, decoded with their methods, compared with the
// planes they were made from.
#include "streamreader/page_raster.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "include/job_settings.h"
#include "include/tarn5um.h"
#include "tests/support/recording_spooler.h"
#include "tests/support/test_job.h"
#include "tests/tools/decode_test_streams.h"

namespace tarn5::tools {
namespace {

using testing::CaseRng;
using testing::kA4PageHeader;
using testing::kBlankRunPositions;
using testing::kColourJobHeader;
using testing::kMonoJobHeader;
using testing::kPageEnd;
using testing::kTrailer;
using testing::PlaneLine;
using testing::StreamBuilder;

// A band of one kind drawn at random: noise, sparse dots, solid rows, or a few runs.
std::vector<uint8_t> RandomBand(CaseRng& rng, uint16_t rows, uint16_t width) {
  std::vector<uint8_t> band(std::size_t(rows) * width, 0);
  switch (rng.Below(4)) {
    case 0:
      for (uint8_t& b : band) b = uint8_t(rng.Next());
      break;
    case 1:
      for (int i = 0, n = int(rng.Below(6)) + 1; i < n; ++i)
        band[rng.Below(uint32_t(band.size()))] |= uint8_t(0x80 >> rng.Below(8));
      break;
    case 2:
      for (uint16_t r = 0; r < rows; ++r)
        if (rng.Below(2)) std::fill_n(band.begin() + std::size_t(r) * width, width, 0xFF);
      break;
    default:
      for (uint16_t r = 0; r < rows; ++r) {
        const uint32_t dots = width * 8u, start = rng.Below(dots), len = rng.Below(dots - start);
        for (uint32_t d = start; d < start + len; ++d)
          band[std::size_t(r) * width + d / 8] |= uint8_t(0x80 >> d % 8);
      }
  }
  return band;
}

TEST(PageRaster, RandomPagesRebuildBandForBand) {
  for (uint32_t n = 0; n < 60; ++n) {
    SCOPED_TRACE("case " + std::to_string(n));
    CaseRng rng(n);
    const uint16_t rows = uint16_t(rng.Below(20) + 1);
    const uint16_t width = uint16_t(4 * (rng.Below(10) + 1));
    const uint16_t bands = uint16_t(rng.Below(6) + 1);
    const bool colour = rng.Below(2);
    const int planes = colour ? 4 : 1;

    StreamBuilder s;
    s.Text(colour ? kColourJobHeader : kMonoJobHeader).Text(kA4PageHeader);
    std::vector<std::vector<uint8_t>> want(planes,
                                           std::vector<uint8_t>(std::size_t(rows) * width * bands));
    uint32_t wantRows = 0;
    for (int p = 0; p < planes; ++p) {
      if (colour) s.Text(PlaneLine(std::string("CMYK ") + "KCMY"[p]));
      for (uint16_t k = 0; k < bands; ++k) {
        if (rng.Below(3) == 0) continue;  // a band that was not sent stays white
        const std::vector<uint8_t> band = RandomBand(rng, rows, width);
        uint8_t method = kBandMethods[rng.Below(std::size(kBandMethods))].number;
        if (!s.EncodedBlock(k, method, band, rows, width)) {
          method = kMethodColumnWords;
          ASSERT_TRUE(s.EncodedBlock(k, method, band, rows, width));
        }
        std::copy(band.begin(), band.end(), want[p].begin() + std::size_t(k) * band.size());
        wantRows = std::max<uint32_t>(wantRows, (k + 1u) * rows);
      }
    }
    s.Text(kPageEnd).Text(kTrailer);

    const StreamModel model = ReadStream(s.bytes);
    ASSERT_TRUE(model.ok()) << StreamSummary(model);
    const std::vector<PageRaster> pages = DecodePages(s.bytes);
    ASSERT_EQ(pages.size(), 1u);
    const PageRaster& page = pages[0];
    EXPECT_EQ(page.rows, wantRows);
    // A monochrome page without blocks has no plane at all: nothing names one.
    if (wantRows == 0 && !colour) {
      EXPECT_TRUE(page.planes.empty());
      continue;
    }
    ASSERT_EQ(page.planes.size(), std::size_t(planes));
    if (wantRows == 0) continue;
    EXPECT_EQ(page.bytesPerRow, width);
    for (int p = 0; p < planes; ++p) {
      EXPECT_EQ(page.planes[p].letter, "KCMY"[p]);
      want[p].resize(std::size_t(wantRows) * width);
      EXPECT_EQ(page.planes[p].bits, want[p]) << "plane " << p << "\n" << StreamSummary(model);
    }
  }
}

TEST(PageRaster, BlocksArePlacedByTheirBandIndex) {
  StreamBuilder s;
  s.Text(kMonoJobHeader).Text(kA4PageHeader);
  // Band 3 of two rows, 32 dots wide: row 0 all black, row 1 only its first dot.
  s.Block(3, kMethodByteRuns, 2, 32, {0x7D, 0xFF, 0x00, 0x80, 0x7E, 0x00, 0x00, 0x00});
  s.Text(kPageEnd).Text(kTrailer);
  ASSERT_TRUE(ReadStream(s.bytes).ok()) << StreamSummary(s.bytes);
  const std::vector<PageRaster> pages = DecodePages(s.bytes);
  ASSERT_EQ(pages.size(), 1u);
  const PageRaster& page = pages[0];
  EXPECT_EQ(page.rows, 8u);
  EXPECT_EQ(page.WidthDots(), 32u);
  for (uint32_t row = 0; row < 8; ++row)
    for (uint32_t col = 0; col < 32; ++col)
      EXPECT_EQ(page.Dot('K', row, col), row == 6 || (row == 7 && col == 0)) << row << "," << col;
  EXPECT_FALSE(page.Dot('K', 8, 0));
  EXPECT_FALSE(page.Dot('C', 6, 0));
}

TEST(PageRaster, RestartedBandsWithoutPlaneLinesAddTheirInk) {
  // A poster tile's planes follow each other; read as one K plane, their ink adds up.
  StreamBuilder s;
  s.Text(kColourJobHeader).Text(kA4PageHeader);
  s.Block(0, kMethodByteRuns, 1, 32, {0x7F, 0xF0, 0x7F, 0x00});  // F0 F0 00 00
  s.Block(0, kMethodByteRuns, 1, 32, {0x7F, 0x00, 0x7F, 0x0F});  // 00 00 0F 0F
  s.Text(kPageEnd).Text(kTrailer);
  const std::vector<PageRaster> pages = DecodePages(s.bytes);
  ASSERT_EQ(pages.size(), 1u);
  ASSERT_EQ(pages[0].planes.size(), 1u);
  EXPECT_EQ(pages[0].planes[0].bits, (std::vector<uint8_t>{0xF0, 0xF0, 0x0F, 0x0F}));
}

TEST(PageRaster, BlocksWithErrorsAreLeftOut) {
  StreamBuilder s;
  s.Text(kColourJobHeader).Text(kA4PageHeader).Text(PlaneLine("CMYK K"));
  s.Block(0, kMethodByteRuns, 1, 32, {0x7D, 0xFF, 0, 0});
  s.Block(1, kMethodByteRuns, 1, 32, {0x40, 0xFF, 0, 0});        // a run past the row's end
  s.Block(2, 9, 1, 32, kBlankRunPositions);                      // unknown method
  s.Block(5, kMethodByteRuns, 2, 32, {0x7D, 0xFF, 0x7D, 0xFF});  // another band height
  s.Text(kPageEnd).Text(kTrailer);
  const StreamModel model = ReadStream(s.bytes);
  EXPECT_EQ(model.errors.size(), 3u) << StreamSummary(model);
  PageRaster page;
  std::string error;
  // Without the reader's check the rebuild meets the bad payload itself, and says so.
  ReadOptions unchecked;
  unchecked.checkPayloads = false;
  const StreamModel uncheckedModel = ReadStream(s.bytes, unchecked);
  EXPECT_FALSE(RebuildPage(s.bytes, uncheckedModel.jobs[0].pages[0], page, &error));
  EXPECT_NE(error.find("band 1 does not decode as method 6"), std::string::npos) << error;
  EXPECT_EQ(page.rows, 2u);
  EXPECT_EQ(page.planes[0].bits, (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}));

  ASSERT_TRUE(RebuildPage(s.bytes, model.jobs[0].pages[0], page, &error)) << error;
  EXPECT_EQ(page.rows, 1u);
  EXPECT_EQ(page.planes[0].bits, (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST(PageRaster, PagesLargerThanTheLimitAreRefused) {
  StreamBuilder s;
  s.Text(kMonoJobHeader);
  s.Text(
      "$PJL RESOLUTION = 600\r\n$PJL COPIES = 1\r\n$PJL PAGE CUSTOM 65504 65000 AUTO\r\n"
      "$PJL BITMAP START\r\n");
  s.Block(500, kMethodRunPositions, 128, 65504, kBlankRunPositions);
  s.Text(kPageEnd).Text(kTrailer);
  const StreamModel model = ReadStream(s.bytes);
  ASSERT_TRUE(model.ok()) << StreamSummary(model);
  PageRaster page;
  std::string error;
  EXPECT_FALSE(RebuildPage(s.bytes, model.jobs[0].pages[0], page, &error, 1 << 20));
  EXPECT_EQ(page.rows, 0u);
  EXPECT_TRUE(page.planes.empty());
  EXPECT_NE(error.find("page of 64128 rows x 65504 dots is larger"), std::string::npos) << error;
}

// The printer places bands on the page's paper. A band that starts below it or is wider than
// it is left out with a message, so that it cannot make the page larger than its paper.
TEST(PageRaster, BandsOffThePaperAreLeftOut) {
  struct Case {
    uint16_t band, rows, widthDots;
    uint32_t wantRows;  // 0: the band is left out
    const char* message;
  } cases[] = {
      {0, 128, 4768, 128, ""},
      {53, 128, 4768, 6912, ""},  // the last band of A4 reaches 98 rows below the paper
      {54, 128, 4768, 0, "band 54 (rows 6912 to 7039) lies below the page's paper of 6814 rows"},
      {3407, 2, 4768, 0, "band 3407 (rows 6814 to 6815) lies below the page's paper"},
      {3406, 2, 4768, 6814, ""},
      {0, 128, 4800, 0, "band 0 of 4800 dots is wider than the page's paper of 4768 dots"},
      {0, 8, 32, 8, ""},  // narrower bands are placed as they are
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("band " + std::to_string(c.band) + " of " + std::to_string(c.rows) + " x " +
                 std::to_string(c.widthDots));
    StreamBuilder s;
    s.Text(kMonoJobHeader).Text(kA4PageHeader);
    s.Block(c.band, kMethodRunPositions, c.rows, c.widthDots, kBlankRunPositions);
    s.Text(kPageEnd).Text(kTrailer);
    StreamModel model = ReadStream(s.bytes);
    // The reader reports such a band in the words of the rebuild and leaves it out; the
    // rebuild refuses it as well, should a caller take it anyway.
    const bool onPaper = *c.message == '\0';
    ASSERT_EQ(model.ok(), onPaper) << StreamSummary(model);
    RasterBlock& block = model.jobs[0].pages[0].planes[0].blocks[0];
    if (!onPaper) {
      EXPECT_EQ(model.errors[0].offset, block.offset);
      EXPECT_EQ(model.errors[0].reason.find(c.message), 0u) << model.errors[0].reason;
      EXPECT_FALSE(block.usable);
      block.usable = true;
    }
    PageRaster page;
    std::string error;
    EXPECT_EQ(RebuildPage(s.bytes, model.jobs[0].pages[0], page, &error), onPaper);
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    EXPECT_EQ(page.rows, c.wantRows);
    ASSERT_EQ(page.planes.size(), 1u);
    EXPECT_EQ(page.planes[0].bits.size(), std::size_t(page.rows) * page.bytesPerRow);
  }

  // A well-formed stream of 509 bytes: a band of 65504 dots far down each plane of an A4
  // page. Sized by its bands, its four planes would take 2 GB; it is the blank A4 sheet.
  std::vector<uint8_t> far;
  ASSERT_TRUE(testing::ReadFixture("band_far_below_the_paper.prn", far));
  EXPECT_EQ(far.size(), 509u);
  StreamModel model = ReadStream(far);
  ASSERT_EQ(model.errors.size(), 4u) << StreamSummary(model);
  EXPECT_EQ(model.errors[0].offset, 250u);
  EXPECT_EQ(model.errors[0].reason,
            "band 500 (rows 64000 to 64127) lies below the page's paper of 6814 rows");
  for (StreamPlane& plane : model.jobs[0].pages[0].planes) plane.blocks[0].usable = true;
  PageRaster page;
  std::string error;
  EXPECT_FALSE(RebuildPage(far, model.jobs[0].pages[0], page, &error));
  EXPECT_EQ(error,
            "byte 250: band 500 (rows 64000 to 64127) lies below the page's paper of 6814 rows; "
            "it is left out");
  EXPECT_EQ(page.rows, 0u);
  ASSERT_EQ(page.planes.size(), 4u);
  for (const PlaneBitmap& plane : page.planes) EXPECT_TRUE(plane.bits.empty());
}

TEST(PageRaster, BlankPagesHaveNoRowsAndThePaperGivesTheirSheet) {
  StreamBuilder s;
  s.Text(kColourJobHeader).Text(kA4PageHeader).Text(PlaneLine("MONO K")).Text(kPageEnd);
  s.Text(kTrailer);
  const std::vector<PageRaster> pages = DecodePages(s.bytes);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].rows, 0u);
  ASSERT_EQ(pages[0].planes.size(), 1u);
  EXPECT_TRUE(pages[0].planes[0].bits.empty());

  struct Case {
    int resolution, paperIndex;
    uint16_t customWidth, customHeight;
    uint32_t rows, bytesPerRow;
  } cases[] = {
      {600, 5, 0, 0, 6814, 596},        {300, 5, 0, 0, 3407, 300},
      {1200, 5, 0, 0, 13628, 1192},     {600, 1, 0, 0, 6400, 616},
      {600, 2, 0, 0, 8200, 616},        {600, 14, 3001, 4000, 4000, 376},
      {300, 14, 3001, 4000, 4000, 376}, {1200, 14, 3001, 4000, 8000, 752},
  };
  for (const Case& c : cases) {
    StreamPage page;
    page.resolution = c.resolution;
    page.paperIndex = c.paperIndex;
    page.customWidth = c.customWidth;
    page.customHeight = c.customHeight;
    uint32_t rows = 0, bytes = 0;
    PaperGeometry(page, rows, bytes);
    EXPECT_EQ(rows, c.rows) << c.resolution << " " << c.paperIndex;
    EXPECT_EQ(bytes, c.bytesPerRow) << c.resolution << " " << c.paperIndex;
  }
}

// The driver itself, through its entry points: a black rectangle one row high and 64 dots wide
// at the top-left corner, read back as the printer would print it.
TEST(PageRaster, DriverPageReadsBackAsDrawn) {
  const std::vector<uint8_t> rectangle = {117, 0xF0, 0x00, 0x00, 0x00, 0x81,  // rop F0, black
                                          84,  0x01, 0x00, 0x40, 0x00};       // 1 row x 64
  for (bool mono : {true, false}) {
    SCOPED_TRACE(mono ? "monochrome" : "colour");
    tarn5::testing::RecordingSpooler spooler;
    auto settings = tarn5::PlainJobSettings();
    if (mono) tarn5::testing::Set32(settings, settings::MonoMode, 1);
    const char16_t name[] = u"rectangle";
    const uintptr_t job =
        DrvFBStartDoc(spooler.Handle(), 0, 0, 0, reinterpret_cast<uintptr_t>(name),
                      reinterpret_cast<uintptr_t>(settings.data()));
    ASSERT_NE(job, 0u);
    DrvFBStartPage(job, 0, 0, 0, 0, reinterpret_cast<uintptr_t>(settings.data()));
    DrvFBWritePrinter(job, rectangle.size(), 0, 0, 0,
                      reinterpret_cast<uintptr_t>(rectangle.data()));
    DrvFBEndPage(job, 1, 0, 0, 0, 0);
    DrvFBEndDoc(job, 0, 0, 0, 0, 0);
    const std::vector<uint8_t> stream = spooler.Stream();

    const StreamModel model = ReadStream(stream);
    ASSERT_TRUE(model.ok()) << StreamSummary(model);
    const std::vector<PageRaster> pages = DecodePages(stream);
    ASSERT_EQ(pages.size(), 1u) << StreamSummary(model);
    const PageRaster& page = pages[0];
    EXPECT_EQ(page.WidthDots(), 596u * 8);
    ASSERT_EQ(page.planes.size(), mono ? 1u : 4u) << StreamSummary(model);
    for (const PlaneBitmap& plane : page.planes) {
      std::size_t ink = 0;
      for (uint8_t b : plane.bits) ink += std::size_t(__builtin_popcount(b));
      EXPECT_EQ(ink, plane.letter == 'K' ? 64u : 0u) << plane.letter;
    }
    for (uint32_t col = 0; col < 66; ++col) EXPECT_EQ(page.Dot('K', 0, col), col < 64) << col;
  }
}

}  // namespace
}  // namespace tarn5::tools
