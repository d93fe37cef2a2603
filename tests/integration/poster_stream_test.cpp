// Poster jobs through the entry points: every tile's sheet is decoded from the printer stream
// and held, dot by dot, against its window of the enlarged page, which the same drawing gives
// as an ordinary page on custom paper of the enlarged size. And a whole small poster job byte
// for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "include/byte_order.h"
#include "page/page_geometry.h"
#include "stream/band_codecs.h"
#include "stream/emit_page.h"
#include "streamreader/page_raster.h"
#include "streamreader/stream_reader.h"
#include "tests/support/case_rng.h"
#include "tests/support/expected_pjl.h"
#include "tests/support/played_job.h"

namespace tarn5 {
namespace {

using testing::CaseRng;

std::vector<uint8_t> Play(const std::string& text) {
  const testing::PlayedJob played = testing::PlayDescription(text, "poster.job");
  EXPECT_TRUE(played.result.ok) << played.result.failure;
  return played.stream;
}

std::string Rect(uint32_t row, uint32_t column, uint32_t rows, uint32_t width) {
  return "row " + std::to_string(row) + "\ncol " + std::to_string(column) + "\nrect " +
         std::to_string(rows) + " " + std::to_string(width) + "\n";
}

std::string OnePage(const std::string& settings, const std::string& drawing) {
  return settings + "start-doc \"poster\"\nstart-page\nwrite dl\n" + drawing +
         "end\nend-page 1\nend-doc\n";
}

// Black rectangles at least 64 dots wide, inside the enlarged page: every band of the ordinary
// page that holds a part of one is sent, so the reference shows all of them.
std::string Rectangles(CaseRng& rng, uint32_t rows, uint32_t width, int count) {
  std::string out = "rop-colour 0xF0 0x81000000\n";
  for (int i = 0; i < count; ++i) {
    const uint32_t w = 64 + rng.Below(width / 3 > 64 ? width / 3 - 64 : 1);
    const uint32_t h = 1 + rng.Below(rows / 4 + 1);
    out += Rect(rng.Below(rows - h + 1), rng.Below(width - w + 1), h, w);
  }
  return out;
}

// One plane of a page as rows of bytes.
struct Bitmap {
  uint32_t rows = 0, bytes = 0;
  std::vector<uint8_t> bits;
  bool Dot(int64_t row, int64_t dot) const {
    if (row < 0 || dot < 0 || row >= rows || dot >= int64_t(bytes) * 8) return false;
    return (bits[std::size_t(row) * bytes + std::size_t(dot / 8)] >> (7 - dot % 8)) & 1;
  }
};

Bitmap PlaneOf(const tools::PageRaster& page, char letter, uint32_t rows, uint32_t bytes) {
  Bitmap b{rows, bytes, std::vector<uint8_t>(std::size_t(rows) * bytes)};
  const tools::PlaneBitmap* plane = page.Find(letter);
  if (!plane) return b;
  for (uint32_t r = 0; r < rows && r < page.rows; ++r)
    for (uint32_t c = 0; c < bytes && c < page.bytesPerRow; ++c)
      b.bits[std::size_t(r) * bytes + c] = plane->bits[std::size_t(r) * page.bytesPerRow + c];
  return b;
}

struct Poster {
  uint16_t tiles, resolution, overlap;
  uint16_t paperIndex = 14, customWidth = 0, customHeight = 0;
  bool mono = true;
};

// The sheet of one tile, in rows and bytes per row, as the geometry gives it.
void SheetOf(const Poster& p, uint32_t& rows, uint32_t& bytes) {
  if (p.paperIndex != 14) {
    rows = 6814, bytes = 596;  // A4 at 600 dpi
    return;
  }
  rows = p.customHeight;
  bytes = (uint32_t(p.customWidth) + 31) / 32 * 4;
  if (p.resolution == 1200) rows *= 2, bytes *= 2;
}

std::string SettingsOf(const Poster& p) {
  std::string s = "Resolution = " + std::to_string(p.resolution) +
                  "\nPosterTiles = " + std::to_string(p.tiles) +
                  "\nPosterOverlap = " + std::to_string(p.overlap) +
                  "\nPaperIndex = " + std::to_string(p.paperIndex) + "\n";
  if (p.paperIndex == 14)
    s += "CustomWidth = " + std::to_string(p.customWidth) +
         "\nCustomHeight = " + std::to_string(p.customHeight) + "\n";
  return s + (p.mono ? "MonoMode = 1\n" : "");
}

// Plays the drawing as a poster and as one ordinary page of the enlarged size, and holds every
// tile against its window: the enlarged page from row i (T - x) and dot o (8E - x) on, or in
// half-size mode the enlarged page doubled, with half the overlap. A band that the stream drops
// as blank (one short run in its first rows, as a cut rectangle can leave) is expected white.
void CheckPoster(const Poster& p, const std::string& drawing, const std::string& what) {
  uint32_t T, E;
  SheetOf(p, T, E);
  const uint32_t n = p.tiles, width = 8 * E;
  const std::vector<tools::PageRaster> tiles =
      tools::DecodePages(Play(OnePage(SettingsOf(p), drawing)));
  const std::string reference = "PaperIndex = 14\nCustomWidth = " + std::to_string(n * width) +
                                "\nCustomHeight = " + std::to_string(n * T) + "\n" +
                                (p.mono ? "MonoMode = 1\n" : "");
  const std::vector<tools::PageRaster> whole =
      tools::DecodePages(Play(OnePage(reference, drawing)));
  ASSERT_EQ(whole.size(), 1u) << what;
  ASSERT_EQ(tiles.size(), std::size_t(n) * n) << what;
  const Bitmap page = PlaneOf(whole[0], 'K', n * T, n * E);

  const bool half = PosterHalfSize(p.tiles, p.resolution);
  const int64_t x = half ? p.overlap / 2 : p.overlap;
  const uint32_t bandRows = p.resolution == 300 ? 256 : 128;
  for (uint32_t i = 0; i < n; ++i)
    for (uint32_t o = 0; o < n; ++o) {
      const tools::PageRaster& tile = tiles[i * n + o];
      Bitmap expected{T, E, std::vector<uint8_t>(std::size_t(T) * E)};
      for (uint32_t r = 0; r < T; ++r)
        for (uint32_t d = 0; d < width; ++d) {
          const bool dot = half ? page.Dot((int64_t(i) * (T - 2 * x) + r) >> 1,
                                           (int64_t(o) * (width - 2 * x) + d) >> 1)
                                : page.Dot(int64_t(i) * (T - x) + r, int64_t(o) * (width - x) + d);
          if (dot) expected.bits[std::size_t(r) * E + d / 8] |= uint8_t(0x80 >> (d % 8));
        }
      for (uint32_t top = 0; top < T; top += bandRows) {
        std::vector<uint8_t> band(std::size_t(bandRows) * E);
        const uint32_t rows = T - top < bandRows ? T - top : bandRows;
        std::copy_n(expected.bits.begin() + std::ptrdiff_t(top) * E, std::size_t(rows) * E,
                    band.begin());
        if (ChooseBandMethod(band.data(), uint16_t(bandRows), uint16_t(E)).method == kBandDropped)
          std::fill_n(expected.bits.begin() + std::ptrdiff_t(top) * E, std::size_t(rows) * E, 0);
      }
      // Every block is of the tile's width; none lies below the tile's last band.
      EXPECT_TRUE(tile.rows == 0 || tile.bytesPerRow == E) << what;
      EXPECT_LE(tile.rows, (T + bandRows - 1) / bandRows * bandRows) << what;
      const Bitmap got = PlaneOf(tile, 'K', T, E);
      ASSERT_TRUE(got.bits == expected.bits)
          << what << ": tile " << i << ", " << o << " of " << n << " x " << n << " at "
          << p.resolution << " dpi, tile " << T << " rows x " << width << " dots, overlap "
          << p.overlap;
    }
}

// The 2 x 2 poster of A4 at 600 dpi without overlap: four sheets of A4, top left, top right,
// bottom left, bottom right, each with its quarter of the enlarged page, each marked.
TEST(PosterStream, TwoByTwoA4SendsTheFourQuartersInOrder) {
  std::string drawing = "rop-colour 0xF0 0x81000000\n";
  for (uint32_t q = 0; q < 4; ++q)  // a bar of its own length near each quarter's corner
    drawing += Rect(6814 * (q / 2) + 100, 4768 * (q % 2) + 100, 50, 200 + 100 * q);
  CaseRng rng(7);
  drawing += Rectangles(rng, 2 * 6814, 2 * 4768, 12);
  CheckPoster({.tiles = 2, .resolution = 600, .overlap = 0, .paperIndex = 5}, drawing, "A4");

  // Each sheet's blocks count their bands from 0, in bands of 128 rows of the tile's width.
  const tools::StreamModel model = tools::ReadStream(Play(OnePage(
      SettingsOf({.tiles = 2, .resolution = 600, .overlap = 0, .paperIndex = 5}), drawing)));
  ASSERT_TRUE(model.ok());
  ASSERT_EQ(model.PageCount(), 4u);
  for (const tools::StreamPage& page : model.jobs[0].pages) {
    EXPECT_EQ(page.paper, "A4");
    ASSERT_EQ(page.planes.size(), 1u);
    EXPECT_TRUE(page.planes[0].implicit);
    ASSERT_FALSE(page.planes[0].blocks.empty());
    EXPECT_EQ(page.planes[0].blocks[0].band, 0);  // each corner's bar lies in band 0
    for (const tools::RasterBlock& b : page.planes[0].blocks) {
      EXPECT_EQ(b.widthDots, 4768);
      EXPECT_EQ(b.rows, 128);
      EXPECT_LE(b.band, 53);
    }
  }
}

// Numbered random posters on small custom paper: every tile count, at 300, 600 and 1200 dpi
// (5 and 6 tiles above 300 dpi in half-size mode), overlaps of none, whole words, odd dots and
// larger than the tile, in colour and monochrome jobs.
TEST(PosterStream, EveryTileIsItsWindowOfTheEnlargedPage) {
  for (uint32_t n = 0; n < 24; ++n) {
    CaseRng rng(100 + n);
    Poster p{};
    p.tiles = uint16_t(1 + rng.Below(6));
    const uint16_t resolutions[] = {300, 600, 1200};
    p.resolution = resolutions[rng.Below(3)];
    p.customWidth = uint16_t(40 + rng.Below(400));
    p.customHeight = uint16_t(20 + rng.Below(300));
    switch (rng.Below(4)) {
      case 0: p.overlap = 0; break;
      case 1: p.overlap = uint16_t(32 * (1 + rng.Below(2))); break;
      case 2: p.overlap = uint16_t(1 + rng.Below(40)); break;
      default: p.overlap = uint16_t(rng.Below(2 * p.customHeight)); break;
    }
    p.mono = rng.Chance(2);
    uint32_t T, E;
    SheetOf(p, T, E);
    const std::string drawing = Rectangles(rng, p.tiles * T, p.tiles * 8 * E, 10);
    CheckPoster(p, drawing, "case " + std::to_string(n));
  }
}

// Colour under black stays on a tile: a rectangle inked in all four planes sends its band in
// each, one plane after the other, where an ordinary page knocks the colour out.
TEST(PosterStream, TilesKeepColourUnderBlack) {
  const std::string drawing = "rop-colour 0xF0 0x81000000\n" + Rect(10, 10, 40, 300) +
                              "rop-colour 0xA0 0x87FFFF00\n" + Rect(10, 10, 40, 300);
  const std::vector<uint8_t> stream = Play(OnePage(SettingsOf({.tiles = 2,
                                                               .resolution = 600,
                                                               .overlap = 0,
                                                               .customWidth = 800,
                                                               .customHeight = 600,
                                                               .mono = false}),
                                                   drawing));
  const tools::StreamModel model = tools::ReadStream(stream);
  ASSERT_TRUE(model.ok());
  ASSERT_EQ(model.PageCount(), 4u);
  const tools::StreamPage& first = model.jobs[0].pages[0];
  ASSERT_EQ(first.planes.size(), 1u);
  const std::vector<tools::RasterBlock>& blocks = first.planes[0].blocks;
  ASSERT_EQ(blocks.size(), 4u);
  for (std::size_t p = 0; p < blocks.size(); ++p) {
    EXPECT_EQ(blocks[p].sequence, p);
    ASSERT_EQ(blocks[p].payloadLength, blocks[0].payloadLength);
    EXPECT_TRUE(
        std::equal(stream.begin() + std::ptrdiff_t(blocks[p].offset),
                   stream.begin() + std::ptrdiff_t(blocks[p].offset + 12 + blocks[p].payloadLength),
                   stream.begin() + std::ptrdiff_t(blocks[0].offset)))
        << "plane " << p;
  }
  // The same drawing on an ordinary page sends the black alone.
  const std::vector<tools::PageRaster> pages = tools::DecodePages(
      Play(OnePage("PaperIndex = 14\nCustomWidth = 1600\nCustomHeight = 1200\n", drawing)));
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_TRUE(pages[0].Find('K'));
  for (const char colour : {'C', 'M', 'Y'}) {
    const tools::PlaneBitmap* plane = pages[0].Find(colour);
    if (!plane) continue;
    for (uint8_t b : plane->bits) ASSERT_EQ(b, 0) << colour;
  }
}

// A whole monochrome poster job of 2 x 2 tiles of 64 x 5 dots (custom paper 40 dots wide),
// byte for byte: the job header, four sheets with their headers on custom paper, each tile's
// block or none, the trailer.
TEST(PosterStream, SmallPosterJobByteForByte) {
  const std::string drawing = "rop-colour 0xF0 0x81000000\n" + Rect(0, 0, 1, 32) +
                              Rect(2, 0, 1, 32) + Rect(6, 64, 1, 32) + Rect(8, 64, 1, 32);
  const std::vector<uint8_t> stream = Play(OnePage(
      SettingsOf(
          {.tiles = 2, .resolution = 600, .overlap = 0, .customWidth = 40, .customHeight = 5}),
      drawing));
  const std::string header =
      "$PJL RESOLUTION = 600\r\n$PJL COPIES = 1\r\n$PJL PAGE CUSTOM 40 5 AUTO\r\n"
      "$PJL BITMAP START\r\n";
  // Band 0, method 4, 128 rows of 64 dots, 8 bytes of payload.
  const std::string block("\x00\x00\x00\x10\x00\x00\x04\x00\x00\x80\x00\x40", 12);
  // Rows 0 and 2 of the band: a 2-byte code, then a 4-byte code two rows down.
  const std::string upper = block + std::string("\x20\x00\x80\x00\xA0\x20\x00\x00", 8);
  // Rows 1 and 3.
  const std::string lower = block + std::string("\x60\x00\x80\x00\xA0\x20\x00\x00", 8);
  const std::string expected = testing::kMonoJobHeader + header + upper + testing::kPageEnd +
                               header + testing::kPageEnd + header + testing::kPageEnd + header +
                               lower + testing::kPageEnd + testing::kTrailer;
  EXPECT_EQ(std::string(stream.begin(), stream.end()), expected);
}

}  // namespace
}  // namespace tarn5
