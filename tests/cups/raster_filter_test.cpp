// The CUPS filter over raster streams made in memory: hostile headers and streams are refused
// with an ERROR: line, halftoned pages reach the planes dot for dot, screened pages put their
// ink where the raster has it, and the options reach the settings record.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "cups/job_options.h"
#include "cups/memory_raster.h"
#include "cups/raster_page.h"
#include "include/byte_order.h"
#include "include/job_settings.h"
#include "streamreader/page_raster.h"
#include "tests/support/case_rng.h"

namespace tarn5::cups_filter {
namespace {

// A 3 x 5 inch custom sheet at 300 dpi: a raster of 900 x 1500 pixels whose printable area
// (a sixth of an inch in from every edge) is 800 x 1400 dots from pixel (50, 50).
constexpr uint32_t kDpi = 300, kWidth = 900, kHeight = 1500, kMargin = 50;
constexpr uint32_t kAreaWidth = 800, kAreaRows = 1400;
constexpr float kWidthPt = 216, kLengthPt = 360;

cups_page_header2_t Header(uint32_t space, uint32_t bits) {
  return MakeRasterHeader(kWidth, kHeight, kDpi, space, bits, kWidthPt, kLengthPt);
}

std::vector<uint8_t> Stream(const cups_page_header2_t& h, const std::vector<uint8_t>& pixels,
                            int pages = 1) {
  std::vector<uint8_t> s;
  for (int i = 0; i < pages; ++i) AppendRasterPage(s, h, pixels);
  return s;
}

std::vector<tools::PageRaster> Decode(const MemoryRun& run) {
  return tools::DecodePages(std::span<const uint8_t>(
      reinterpret_cast<const uint8_t*>(run.stream.data()), run.stream.size()));
}

struct HostileCase {
  const char* name;
  std::function<void(cups_page_header2_t&)> change;
  std::size_t pixelBytes;  // how much of the page's pixels the stream carries
  const char* says = "ERROR: ";
};

TEST(RasterFilter, HostileHeadersAndStreamsGiveAnErrorAndNoSuccess) {
  const std::size_t full = std::size_t(kWidth) * kHeight;
  const HostileCase cases[] = {
      {"0 x 0 page", [](auto& h) { h.cupsWidth = h.cupsHeight = 0, h.cupsBytesPerLine = 0; }, 0},
      {"100000 x 100000 page",
       [](auto& h) { h.cupsWidth = h.cupsHeight = 100000, h.cupsBytesPerLine = 100000; }, 0},
      {"CIE XYZ colour space", [](auto& h) { h.cupsColorSpace = CUPS_CSPACE_CIEXYZ; }, full},
      {"16 bits per colour",
       [](auto& h) { h.cupsBitsPerColor = 16, h.cupsBitsPerPixel = 16, h.cupsBytesPerLine *= 2; },
       0},
      {"72 dpi", [](auto& h) { h.HWResolution[0] = h.HWResolution[1] = 72; }, full},
      {"600 x 300 dpi", [](auto& h) { h.HWResolution[0] = 600; }, full},
      {"bytes per line too long", [](auto& h) { h.cupsBytesPerLine += 1; }, full},
      {"bits per pixel of RGB on a grey page", [](auto& h) { h.cupsBitsPerPixel = 24; }, full},
      {"RGB at one bit",
       [](auto& h) {
         h.cupsColorSpace = CUPS_CSPACE_RGB, h.cupsBitsPerColor = 1, h.cupsBitsPerPixel = 3;
         h.cupsBytesPerLine = (kWidth * 3 + 7) / 8;
       },
       0},
      {"page larger than legal",
       [](auto& h) { h.cupsPageSize[0] = 2000, h.cupsPageSize[1] = 2000; }, full},
      {"page smaller than the custom limit",
       [](auto& h) { h.cupsPageSize[0] = 100, h.cupsPageSize[1] = 100; }, full},
      {"raster larger than its page", [](auto& h) { h.cupsPageSize[1] = 300; }, full},
      {"unknown pages per sheet", [](auto& h) { h.cupsInteger[slot::PagesPerSheet] = 7; }, full},
      {"media type 9", [](auto& h) { h.cupsMediaType = 9; }, full},
      {"input slot 7", [](auto& h) { h.MediaPosition = 7; }, full},
      {"overlay without a name", [](auto& h) { h.cupsInteger[slot::Overlay] = 1; }, full},
      {"pixels cut short", [](auto&) {}, full / 2, "the raster ends in line 751 "},
      // Read whole before it is resampled into its cell.
      {"pixels cut short on a shared sheet",
       [](auto& h) { h.cupsInteger[slot::PagesPerSheet] = 4; }, full / 2,
       "the raster ends in line 751 "},
      // Found by the fuzzer: an enumerated field holding no value of its enumeration.
      {"colour order 82", [](auto& h) { std::memset(&h.cupsColorOrder, 82, 1); }, full},
      {"colour space 0x52525252", [](auto& h) { std::memset(&h.cupsColorSpace, 0x52, 4); }, full},
      {"no pixels at all", [](auto&) {}, 0},
  };
  for (const HostileCase& c : cases) {
    SCOPED_TRACE(c.name);
    cups_page_header2_t h = Header(CUPS_CSPACE_W, 8);
    c.change(h);
    std::vector<uint8_t> s;
    AppendRasterPage(s, h, std::vector<uint8_t>(c.pixelBytes, 0x80));
    const MemoryRun run = PrintRasterBytes(s);
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.log.find("ERROR: "), std::string::npos) << run.log;
    EXPECT_NE(run.log.find(c.says), std::string::npos) << run.log;
  }
}

TEST(RasterFilter, AStreamWithoutPagesIsAnError) {
  const std::vector<std::vector<uint8_t>> inputs = {
      {}, {'3', 'S', 'a', 'R'}, {'n', 'o', 't', ' ', 'a', ' ', 'r', 'a', 's', 't', 'e', 'r'}};
  for (const auto& bytes : inputs) {
    const MemoryRun run = PrintRasterBytes(bytes);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.log.find("ERROR: "), std::string::npos) << run.log;
    EXPECT_TRUE(run.stream.empty());
  }
}

// Pages the raster's producer halftoned reach each plane bit for bit: plane dot (r, c) is
// raster pixel (r + margin, c + margin), except the plane's last row, which no span reaches;
// the emission knocks the colours out under black.
// the emission knocks the colours out under black.
TEST(RasterFilter, HalftonedPagesReachThePlanesDotForDot) {
  struct Kind {
    uint32_t space;
    cups_order_t order;
    std::vector<char> planes;  // in the raster's band order
  };
  const Kind kinds[] = {{CUPS_CSPACE_K, CUPS_ORDER_CHUNKED, {'K'}},
                        {CUPS_CSPACE_W, CUPS_ORDER_CHUNKED, {'K'}},
                        {CUPS_CSPACE_CMYK, CUPS_ORDER_BANDED, {'C', 'M', 'Y', 'K'}},
                        {CUPS_CSPACE_CMYK, CUPS_ORDER_CHUNKED, {'C', 'M', 'Y', 'K'}}};
  for (uint32_t n = 1; n <= 4; ++n) {
    const Kind& kind = kinds[n - 1];
    SCOPED_TRACE("case " + std::to_string(n));
    cups_page_header2_t h = Header(kind.space, 1);
    const uint32_t channels = uint32_t(kind.planes.size());
    const uint32_t band = (kWidth + 7) / 8;
    if (kind.order == CUPS_ORDER_BANDED) {
      h.cupsColorOrder = CUPS_ORDER_BANDED;
      h.cupsBitsPerPixel = 1;
      h.cupsBytesPerLine = band * channels;
    }
    testing::CaseRng rng(n);
    std::vector<uint8_t> pixels(std::size_t(h.cupsBytesPerLine) * kHeight);
    // Random blobs of ink on white, so that strips are skipped and drawn.
    for (uint32_t y = 0; y < kHeight; ++y) {
      const bool blankBand = (y / 64) % 3 == 1;
      for (uint32_t i = 0; i < h.cupsBytesPerLine; ++i)
        pixels[std::size_t(y) * h.cupsBytesPerLine + i] =
            blankBand ? 0 : uint8_t(rng.Next() & rng.Next());
    }
    if (kind.space == CUPS_CSPACE_W)
      for (uint8_t& b : pixels) b = uint8_t(~b);
    const MemoryRun run = PrintRasterBytes(Stream(h, pixels));
    ASSERT_EQ(run.status, 0) << run.log;
    const auto pages = Decode(run);
    ASSERT_EQ(pages.size(), 1u);
    auto rasterBit = [&](uint32_t channel, uint32_t y, uint32_t x) {
      const uint8_t* line = pixels.data() + std::size_t(y) * h.cupsBytesPerLine;
      bool bit;
      if (channels == 1)
        bit = line[x / 8] & (0x80 >> (x % 8));
      else if (kind.order == CUPS_ORDER_BANDED)
        bit = line[channel * band + x / 8] & (0x80 >> (x % 8));
      else
        bit = line[(4 * x + channel) / 8] & (0x80 >> ((4 * x + channel) % 8));
      return kind.space == CUPS_CSPACE_W ? !bit : bit;
    };
    for (uint32_t c = 0; c < channels; ++c) {
      const char letter = kind.planes[c];
      uint32_t wrong = 0;
      for (uint32_t r = 0; r < kAreaRows; ++r)
        for (uint32_t x = 0; x < pages[0].WidthDots(); ++x) {
          // The printer's black knocks out the colours under it.
          const bool knockedOut =
              channels == 4 && letter != 'K' && rasterBit(3, r + kMargin, x + kMargin);
          const bool want = r + 1 < kAreaRows && x < kAreaWidth &&
                            rasterBit(c, r + kMargin, x + kMargin) && !knockedOut;
          if (pages[0].Dot(letter, r, x) != want && wrong++ < 3)
            ADD_FAILURE() << "plane " << letter << " row " << r << " column " << x;
        }
      EXPECT_EQ(wrong, 0u) << "plane " << letter;
    }
  }
}

// A grey page of black and white alone reaches the plane dot for dot too (its strips go as
// one bit a dot), and so does one whose strips hold one grey pixel each (eight-bit records).
TEST(RasterFilter, BlackAndWhiteGreyPagesReachThePlaneDotForDot) {
  for (uint32_t n = 1; n <= 2; ++n) {
    SCOPED_TRACE("case " + std::to_string(n));
    const cups_page_header2_t h = Header(CUPS_CSPACE_W, 8);
    testing::CaseRng rng(100 + n);
    std::vector<uint8_t> pixels(std::size_t(h.cupsBytesPerLine) * kHeight);
    for (uint8_t& p : pixels) p = rng.Chance(3) ? 0 : 255;
    if (n == 2)
      for (uint32_t y = kMargin; y < kHeight; y += 64) pixels[std::size_t(y) * kWidth + 400] = 1;
    const MemoryRun run = PrintRasterBytes(Stream(h, pixels));
    ASSERT_EQ(run.status, 0) << run.log;
    const auto pages = Decode(run);
    ASSERT_EQ(pages.size(), 1u);
    uint32_t wrong = 0;
    for (uint32_t r = 0; r < kAreaRows; ++r)
      for (uint32_t x = 0; x < kAreaWidth; ++x) {
        const uint8_t g = pixels[std::size_t(r + kMargin) * kWidth + x + kMargin];
        if (g != 0 && g != 255) continue;
        if (pages[0].Dot('K', r, x) != (g == 0) && wrong++ < 3)
          ADD_FAILURE() << "row " << r << " column " << x;
      }
    EXPECT_EQ(wrong, 0u);
  }
}

// Share of ink of a plane over a rectangle of the printable area.
double InkShare(const tools::PageRaster& page, char plane, uint32_t top, uint32_t left,
                uint32_t rows, uint32_t width) {
  uint64_t ink = 0;
  for (uint32_t r = top; r < top + rows; ++r)
    for (uint32_t c = left; c < left + width; ++c) ink += page.Dot(plane, r, c);
  return double(ink) / (double(rows) * width);
}

// A screened page: a dark and a mid-tone square of one colour; the ink lies inside them, none
// outside, and in the planes that the colour names.
TEST(RasterFilter, ScreenedPagesPutTheirInkWhereTheRasterHasIt) {
  struct Colour {
    const char* name;
    uint32_t space;
    std::vector<uint8_t> dark, mid;  // the pixel values of the two squares
    std::vector<char> inked, clean;
  };
  const Colour colours[] = {
      {"grey", CUPS_CSPACE_W, {0}, {128}, {'K'}, {}},
      {"black ink", CUPS_CSPACE_K, {255}, {128}, {'K'}, {}},
      {"red", CUPS_CSPACE_RGB, {255, 0, 0}, {255, 128, 128}, {'M', 'Y'}, {'C', 'K'}},
      {"black", CUPS_CSPACE_RGB, {0, 0, 0}, {128, 128, 128}, {'K'}, {'C', 'M', 'Y'}},
      {"cyan ink", CUPS_CSPACE_CMYK, {255, 0, 0, 0}, {128, 0, 0, 0}, {'C'}, {'M', 'Y', 'K'}},
  };
  for (const Colour& colour : colours) {
    SCOPED_TRACE(colour.name);
    const cups_page_header2_t h = Header(colour.space, 8);
    const uint32_t channels = h.cupsBitsPerPixel / 8;
    const std::vector<uint8_t> white = colour.space == CUPS_CSPACE_K ? std::vector<uint8_t>{0}
                                       : colour.space == CUPS_CSPACE_CMYK
                                           ? std::vector<uint8_t>{0, 0, 0, 0}
                                           : std::vector<uint8_t>(channels, 255);
    std::vector<uint8_t> pixels(std::size_t(h.cupsBytesPerLine) * kHeight);
    // Squares of 200 x 200 pixels at (200, 150) and (700, 450) of the raster.
    for (uint32_t y = 0; y < kHeight; ++y)
      for (uint32_t x = 0; x < kWidth; ++x) {
        const bool dark = y >= 200 && y < 400 && x >= 150 && x < 350;
        const bool mid = y >= 700 && y < 900 && x >= 450 && x < 650;
        const std::vector<uint8_t>& v = dark ? colour.dark : mid ? colour.mid : white;
        std::memcpy(&pixels[std::size_t(y) * h.cupsBytesPerLine + x * channels], v.data(),
                    channels);
      }
    const MemoryRun run = PrintRasterBytes(Stream(h, pixels, 2));
    ASSERT_EQ(run.status, 0) << run.log;
    EXPECT_NE(run.log.find("PAGE: 1 1\n"), std::string::npos);
    EXPECT_NE(run.log.find("PAGE: 2 1\n"), std::string::npos);
    const auto pages = Decode(run);
    ASSERT_EQ(pages.size(), 2u);
    for (const tools::PageRaster& page : pages) {
      // In dots of the printable area, which starts 50 pixels into the raster; a cell of
      // 1/30 inch is left out around each edge for the sampling of colour columns.
      for (char p : colour.inked) {
        EXPECT_GT(InkShare(page, p, 160, 110, 180, 180), 0.97) << p;
        const double mid = InkShare(page, p, 660, 410, 180, 180);
        EXPECT_GT(mid, 0.2) << p;
        EXPECT_LT(mid, 0.8) << p;
      }
      for (char p : colour.clean)
        EXPECT_EQ(InkShare(page, p, 0, 0, kAreaRows - 1, kAreaWidth), 0.0) << p;
      // Nothing outside the squares, in any plane.
      for (char p : {'K', 'C', 'M', 'Y'}) {
        if (!page.Find(p)) continue;
        EXPECT_EQ(InkShare(page, p, 0, 0, 140, kAreaWidth), 0.0) << p;
        EXPECT_EQ(InkShare(page, p, 360, 0, 280, kAreaWidth), 0.0) << p;
        EXPECT_EQ(InkShare(page, p, 860, 0, kAreaRows - 861, kAreaWidth), 0.0) << p;
        EXPECT_EQ(InkShare(page, p, 0, 0, kAreaRows - 1, 90), 0.0) << p;
      }
    }
  }
}

// Colours through the colour-matching module's transform (the profiles of the source tree):
// a red square is printed mostly in magenta and yellow, white paper stays white; profiles that
// cannot be opened fall back to plain inks with a DEBUG line.
TEST(RasterFilter, ColourPagesGoThroughTheColourMatchingModule) {
  cups_page_header2_t h = Header(CUPS_CSPACE_RGB, 8);
  h.cupsInteger[slot::ColourMatching] = 1;
  std::vector<uint8_t> pixels(std::size_t(h.cupsBytesPerLine) * kHeight, 255);
  for (uint32_t y = 200; y < 400; ++y)
    for (uint32_t x = 150; x < 350; ++x) {
      uint8_t* p = &pixels[std::size_t(y) * h.cupsBytesPerLine + 3 * x];
      p[0] = 255, p[1] = 0, p[2] = 0;
    }
  const std::string profiles = std::string(TARN5_SOURCE_DIR) + "/colourmodule/profiles/";
  RasterJobSetup setup;
  setup.deviceProfile = profiles + "qvicc.icm";
  setup.sourceProfile = profiles + "srgb.icm";
  MemoryRun run = PrintRasterBytes(Stream(h, pixels), setup);
  ASSERT_EQ(run.status, 0) << run.log;
  EXPECT_EQ(run.log.find("plain inks"), std::string::npos) << run.log;
  auto pages = Decode(run);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_GT(InkShare(pages[0], 'M', 160, 110, 180, 180), 0.6);
  EXPECT_GT(InkShare(pages[0], 'Y', 160, 110, 180, 180), 0.6);
  for (char p : {'K', 'C', 'M', 'Y'})
    if (pages[0].Find(p))
      EXPECT_EQ(InkShare(pages[0], p, 400, 0, kAreaRows - 401, kAreaWidth), 0.0) << p;

  setup.deviceProfile = profiles + "no-such-profile.icm";
  run = PrintRasterBytes(Stream(h, pixels), setup);
  ASSERT_EQ(run.status, 0) << run.log;
  EXPECT_NE(run.log.find("DEBUG: the colour profiles"), std::string::npos) << run.log;
  pages = Decode(run);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_GT(InkShare(pages[0], 'M', 160, 110, 180, 180), 0.97);
}

// Pages on shared sheets are drawn reduced into their cells (2 per sheet: turned a quarter
// anticlockwise into their half); a poster too large for the page store is refused.
TEST(RasterFilter, SharedSheetsDrawEachPageInItsCell) {
  // A page whose top half is black.
  cups_page_header2_t h = Header(CUPS_CSPACE_W, 8);
  std::vector<uint8_t> pixels(std::size_t(h.cupsBytesPerLine) * kHeight, 255);
  std::fill(pixels.begin(), pixels.begin() + std::size_t(h.cupsBytesPerLine) * (kHeight / 2), 0);

  h.cupsInteger[slot::PagesPerSheet] = 4;
  MemoryRun run = PrintRasterBytes(Stream(h, pixels, 3));
  ASSERT_EQ(run.status, 0) << run.log;
  auto pages = Decode(run);
  ASSERT_EQ(pages.size(), 1u);
  // Cells of 400 x 700 dots; the page's black half lies in the upper half of each cell.
  for (uint32_t cell = 0; cell < 4; ++cell) {
    SCOPED_TRACE("cell " + std::to_string(cell));
    const uint32_t top = 700 * (cell / 2), left = 400 * (cell % 2);
    const double upper = InkShare(pages[0], 'K', top + 150, left + 100, 100, 200);
    const double lower = InkShare(pages[0], 'K', top + 450, left + 100, 100, 200);
    EXPECT_EQ(lower, 0.0);
    if (cell < 3)
      EXPECT_GT(upper, 0.97);
    else
      EXPECT_EQ(upper, 0.0);
  }

  // Two to an A4 sheet at 300 dpi: each page turned and reduced to 60 % (2044 x 1428 dots)
  // from column 168, the first from row 128, the second from row 1831.
  cups_page_header2_t a4 = MakeRasterHeader(2480, 3508, 300, CUPS_CSPACE_W, 8, 595, 842);
  a4.cupsInteger[slot::PagesPerSheet] = 2;
  std::vector<uint8_t> a4Pixels(std::size_t(2480) * 3508, 255);
  std::fill(a4Pixels.begin(), a4Pixels.begin() + std::size_t(2480) * 1754, 0);
  run = PrintRasterBytes(Stream(a4, a4Pixels, 2));
  ASSERT_EQ(run.status, 0) << run.log;
  pages = Decode(run);
  ASSERT_EQ(pages.size(), 1u);
  // Each half sheet holds a turned page: its black top half on the left.
  for (uint32_t middle : {128u + 714, 1831u + 714}) {
    SCOPED_TRACE("row " + std::to_string(middle));
    EXPECT_GT(InkShare(pages[0], 'K', middle - 50, 468, 100, 100), 0.97);
    EXPECT_EQ(InkShare(pages[0], 'K', middle - 50, 1668, 100, 100), 0.0);
  }

  cups_page_header2_t poster = Header(CUPS_CSPACE_W, 8);
  poster.HWResolution[0] = poster.HWResolution[1] = 1200;
  poster.cupsPageSize[0] = 612, poster.cupsPageSize[1] = 1008;
  poster.cupsInteger[slot::PosterTiles] = 6;
  run = PrintRasterBytes(Stream(poster, pixels));
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.log.find("ERROR: page 1: a poster of 6 x 6 sheets at 1200 dpi"), std::string::npos)
      << run.log;
}

TEST(RasterFilter, ACancelledJobStopsWithoutSuccess) {
  const cups_page_header2_t h = Header(CUPS_CSPACE_W, 8);
  std::vector<uint8_t> pixels(std::size_t(h.cupsBytesPerLine) * kHeight, 0);
  volatile std::sig_atomic_t cancel = 1;
  RasterJobSetup setup;
  setup.cancel = &cancel;
  const MemoryRun run = PrintRasterBytes(Stream(h, pixels), setup);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.log.find("INFO: the job was cancelled"), std::string::npos) << run.log;
}

// Each option of the header reaches its settings field.
TEST(RasterFilter, OptionsReachTheSettingsRecord) {
  struct OptionCase {
    const char* name;
    std::function<void(cups_page_header2_t&)> change;
    std::size_t offset;
    uint32_t value;
  };
  const OptionCase cases[] = {
      {"toner save", [](auto& h) { h.cupsInteger[slot::TonerSave] = 1; }, settings::EconoMode, 1},
      {"density dark", [](auto& h) { h.cupsInteger[slot::Density] = 2; }, settings::Density, 2},
      {"no density", [](auto&) {}, settings::Density, 3},
      {"4 up", [](auto& h) { h.cupsInteger[slot::PagesPerSheet] = 4; }, settings::PagesPerSheet, 4},
      {"borders", [](auto& h) { h.cupsInteger[slot::PageBorders] = 1; }, settings::PageBorders, 1},
      {"poster 3", [](auto& h) { h.cupsInteger[slot::PosterTiles] = 3; }, settings::PosterTiles, 3},
      {"booklet", [](auto& h) { h.cupsInteger[slot::Booklet] = 1; }, settings::BookletMode, 1},
      {"manual duplex", [](auto& h) { h.cupsInteger[slot::ManualDuplex] = 1; },
       settings::ManualDuplexMode, 1},
      {"even sides", [](auto& h) { h.cupsInteger[slot::PageOrder] = 3; }, settings::PageOrderMode,
       3},
      {"watermark", [](auto& h) { h.cupsInteger[slot::Watermark] = 1; }, settings::WatermarkMode,
       2},
      {"watermark first page", [](auto& h) { h.cupsInteger[slot::Watermark] = 2; },
       settings::WatermarkFirstPageOnly, 1},
      {"colour matching", [](auto& h) { h.cupsInteger[slot::ColourMatching] = 1; },
       settings::ColourMatchMode, 2},
      {"perceptual intent", [](auto& h) { h.cupsInteger[slot::ColourMatching] = 1; },
       settings::ColourMatchInput20, 0},
      {"saturation intent", [](auto& h) { h.cupsInteger[slot::ColourMatching] = 2; },
       settings::ColourMatchInput20, 2},
      {"colorimetric intent", [](auto& h) { h.cupsInteger[slot::ColourMatching] = 3; },
       settings::ColourMatchInput20, 1},
      {"plain inks", [](auto&) {}, settings::ColourMatchMode, 0},
      {"enhancement grey", [](auto& h) { h.cupsInteger[slot::Enhancement] = 2; }, settings::RetMode,
       2},
      {"card", [](auto& h) { h.cupsMediaType = 4; }, settings::PaperType, 4},
      {"tray 2", [](auto& h) { h.MediaPosition = 3; }, settings::PaperSource, 3},
      {"copies", [](auto& h) { h.NumCopies = 3; }, settings::Copies, 3},
      {"grey page is mono", [](auto&) {}, settings::MonoMode, 1},
      {"colour page",
       [](auto& h) {
         h.cupsColorSpace = CUPS_CSPACE_RGB, h.cupsBitsPerPixel = 24, h.cupsBytesPerLine *= 3;
       },
       settings::MonoMode, 0},
      {"resolution", [](auto&) {}, settings::Resolution, 300},
      {"custom paper", [](auto&) {}, settings::PaperIndex, 14},
      {"custom width", [](auto&) {}, settings::CustomWidth, 800},
      {"custom height", [](auto&) {}, settings::CustomHeight, 1400},
      {"A4", [](auto& h) { h.cupsPageSize[0] = 595, h.cupsPageSize[1] = 842; },
       settings::PaperIndex, 5},
      {"letter", [](auto& h) { h.cupsPageSize[0] = 612, h.cupsPageSize[1] = 792; },
       settings::PaperIndex, 1},
  };
  for (const OptionCase& c : cases) {
    SCOPED_TRACE(c.name);
    cups_page_header2_t h = Header(CUPS_CSPACE_W, 8);
    c.change(h);
    PageFormat format;
    JobOptions options;
    std::string error;
    ASSERT_TRUE(ReadPageFormat(h, format, error)) << error;
    ASSERT_TRUE(ReadJobOptions(h, "", "/overlays", options, error)) << error;
    const SettingsRecord s = BuildSettings(format, options);
    EXPECT_EQ(LoadLe32(s.data() + c.offset), c.value);
  }
}

TEST(RasterFilter, AnOverlayNameIsAFileOfTheOverlayFolder) {
  cups_page_header2_t h = Header(CUPS_CSPACE_W, 8);
  h.cupsInteger[slot::Overlay] = 1;
  JobOptions options;
  std::string error;
  for (const char* bad : {"../etc/passwd", "/etc/passwd", ".hidden", "a b", "sub/dir"})
    EXPECT_FALSE(ReadJobOptions(h, bad, "/overlays", options, error)) << bad;
  ASSERT_TRUE(ReadJobOptions(h, "letterhead.ovl", "/overlays", options, error)) << error;
  EXPECT_EQ(options.overlayFile, "/overlays/letterhead.ovl");
  PageFormat format;
  ASSERT_TRUE(ReadPageFormat(h, format, error));
  const SettingsRecord s = BuildSettings(format, options);
  char16_t name[64];
  ReadWide(s.data(), settings::OverlayName, settings::OverlayNameUnits, name, 64);
  EXPECT_EQ(std::u16string(name), u"/overlays/letterhead.ovl");
}

}  // namespace
}  // namespace tarn5::cups_filter
