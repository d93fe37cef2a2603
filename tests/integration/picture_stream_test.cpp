// A small picture sent as raster columns, printed through the entry points in each kind of
// job: the printer stream, read back as the printer reads it, holds every dot the column
// conversion gives, and black knocks the colour inks out beneath it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "colour/colour_screen16.h"
#include "colour/halftone_screens.h"
#include "colour/tone_curves.h"
#include "include/byte_order.h"
#include "include/job_settings.h"
#include "include/tarn5um.h"
#include "streamreader/page_raster.h"
#include "tests/support/case_rng.h"
#include "tests/support/recording_spooler.h"
#include "tests/support/test_job.h"

namespace tarn5 {
namespace {

using testing::CaseRng;
using testing::RecordingSpooler;
using testing::Set32;

constexpr uint16_t kTop = 700, kRight = 1200, kColumns = 70, kSamples = 24, kDots = 100;

struct Picture {
  std::vector<uint8_t> displayList;
  std::vector<std::vector<uint8_t>> samples;  // per column: K Y M C bytes (colour) or greys
};

// The columns from the right, each from the page's row kTop upwards, as a front end sends
// them: a colour column's conversion reads n / 4 four-byte samples, so n is four times the
// samples it carries and its data are padded to 4 x n bytes.
Picture MakePicture(bool mono, uint32_t seed) {
  CaseRng rng(seed);
  Picture p;
  auto& dl = p.displayList;
  dl = {96, uint8_t(kTop), uint8_t(kTop >> 8), 98, uint8_t(kRight), uint8_t(kRight >> 8)};
  for (int c = 0; c < kColumns; ++c) {
    const uint16_t n = mono ? kSamples : 4 * kSamples;
    std::vector<uint8_t> data(mono ? n : 4u * n, 0);
    for (int k = 0; k < kSamples * (mono ? 1 : 4); ++k)
      data[std::size_t(k)] = uint8_t((c * 3 + k * 5) % 256 ^ rng.Below(32));
    const uint8_t header[7] = {4, 0, 2, uint8_t(n), uint8_t(n >> 8), uint8_t(kDots), 0};
    dl.insert(dl.end(), header, header + 7);
    dl.insert(dl.end(), data.begin(), data.end());
    p.samples.push_back(data);
  }
  return p;
}

std::vector<uint8_t> Print(bool mono, const std::vector<uint8_t>& dl) {
  RecordingSpooler spooler;
  auto settings = PlainJobSettings();
  if (mono) Set32(settings, settings::MonoMode, 1);
  const uintptr_t job = DrvFBStartDoc(spooler.Handle(), 0, 0, 0, reinterpret_cast<uintptr_t>(u"p"),
                                      reinterpret_cast<uintptr_t>(settings.data()));
  EXPECT_NE(job, 0u);
  DrvFBStartPage(job, 0, 0, 0, 0, reinterpret_cast<uintptr_t>(settings.data()));
  EXPECT_EQ(DrvFBWritePrinter(job, dl.size(), 0, 0, 0, reinterpret_cast<uintptr_t>(dl.data())), 1u);
  EXPECT_EQ(DrvFBEndPage(job, 1, 0, 0, 0, 0), 1u);
  EXPECT_EQ(DrvFBEndDoc(job, 0, 0, 0, 0, 0), 1u);
  const std::string text = spooler.StreamText();
  return std::vector<uint8_t>(text.begin(), text.end());
}

// Under the page's default raster operation (GDI 0x88) on a blank page a dot takes its
// source: dot k of a column, in row kTop - k, is ink when the curved sample is below the
// 16 x 16 screen's threshold there.
bool SourceDot(const std::vector<uint8_t>& data, int byte, bool mono, int column, int k) {
  // Sample j makes dots floor(j m / n) to floor((j + 1) m / n) - 1.
  int j = 0;
  while ((j + 1) * kDots / kSamples <= k) ++j;
  const uint8_t v = ToneCurve0[data[std::size_t(j * (mono ? 1 : 4) + byte)]];
  return v < MonoScreen16[(kTop - k) % 16][column % 16];
}

TEST(PictureStream, RasterColumnsPrintTheirDotsInEachKindOfJob) {
  for (bool mono : {true, false}) {
    const Picture picture = MakePicture(mono, mono ? 1 : 2);
    const std::vector<uint8_t> stream = Print(mono, picture.displayList);
    const std::vector<tools::PageRaster> pages = tools::DecodePages(stream);
    ASSERT_EQ(pages.size(), 1u);
    const tools::PageRaster& page = pages[0];
    int inked = 0;
    for (int c = 0; c < kColumns; ++c) {
      const int column = kRight - c;
      for (int k = 0; k < kDots; ++k) {
        const uint32_t row = uint32_t(kTop - k);
        const bool black = SourceDot(picture.samples[std::size_t(c)], 0, mono, column, k);
        ASSERT_EQ(page.Dot('K', row, uint32_t(column)), black) << mono << " " << c << " " << k;
        inked += black;
        if (mono) continue;
        // Sample bytes 1, 2, 3 are yellow, magenta and cyan; black knocks them out.
        const char letters[3] = {'Y', 'M', 'C'};
        for (int b = 1; b <= 3; ++b) {
          const bool ink = SourceDot(picture.samples[std::size_t(c)], b, mono, column, k) && !black;
          ASSERT_EQ(page.Dot(letters[b - 1], row, uint32_t(column)), ink)
              << letters[b - 1] << " " << c << " " << k;
        }
      }
    }
    EXPECT_GT(inked, kColumns * kDots / 8) << "the picture has ink";
    // Nothing outside the picture.
    for (const char letter : std::string(mono ? "K" : "KCMY"))
      for (uint32_t row = kTop - kDots - 3; row < kTop + 3u; ++row) {
        EXPECT_FALSE(page.Dot(letter, row, kRight + 1u));
        EXPECT_FALSE(page.Dot(letter, row, kRight - kColumns));
      }
  }
}

// Colour images as bitmap records in a colour job: an eight-bit record and a four-bit one, each
// with its table, enlarged. Read back plane by plane, every dot of each plane is the colour
// screen's verdict on the ink its table entry gives that plane (cyan, magenta and yellow the
// complements of red, green and blue, their shared grey in black and out of the three), and
// black knocks the colour inks out beneath it.
struct ColourRecord {
  uint8_t depth;
  uint16_t row, column, sourceRows, sourceWidth, targetRows, targetWidth;
  std::vector<uint8_t> payload;  // table, then rows
  uint32_t Entry(uint32_t line, uint32_t pixel) const {
    const std::size_t table = depth == 8 ? 1024 : 64;
    const std::size_t stride =
        depth == 8 ? (sourceWidth + 3u) / 4u * 4u : (sourceWidth + 7u) / 8u * 4u;
    const uint8_t b = payload[table + line * stride + (depth == 8 ? pixel : pixel / 2)];
    return depth == 8 ? b : pixel % 2 ? b & 15 : b >> 4;
  }
};

ColourRecord MakeColourRecord(CaseRng& rng, uint8_t depth, uint16_t row, uint16_t column) {
  ColourRecord r{depth,
                 row,
                 column,
                 uint16_t(5 + rng.Below(12)),
                 uint16_t(5 + rng.Below(20)),
                 uint16_t(30 + rng.Below(40)),
                 uint16_t(40 + rng.Below(60)),
                 {}};
  const std::size_t table = depth == 8 ? 1024 : 64;
  const std::size_t stride =
      depth == 8 ? (r.sourceWidth + 3u) / 4u * 4u : (r.sourceWidth + 7u) / 8u * 4u;
  r.payload.resize(table + r.sourceRows * stride);
  for (uint8_t& b : r.payload) b = uint8_t(rng.Next());
  // Some pure white and black entries among the mixtures.
  for (std::size_t e = 0; e < table / 4; e += 5)
    for (int c = 0; c < 3; ++c) r.payload[4 * e + c] = e % 10 ? 0xFF : 0x00;
  return r;
}

std::vector<uint8_t> Bytes(const ColourRecord& r) {
  std::vector<uint8_t> out = {96,
                              uint8_t(r.row),
                              uint8_t(r.row >> 8),
                              98,
                              uint8_t(r.column),
                              uint8_t(r.column >> 8),
                              3,
                              0,
                              r.depth,
                              1,
                              0};
  for (const uint16_t v : {r.sourceRows, r.sourceWidth, r.targetRows, r.targetWidth}) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
  }
  out.insert(out.end(), r.payload.begin(), r.payload.end());
  return out;
}

TEST(PictureStream, ColourBitmapRecordsPrintEachPlane) {
  CaseRng rng(3);
  const ColourRecord records[] = {MakeColourRecord(rng, 8, 300, 411),
                                  MakeColourRecord(rng, 4, 420, 530)};
  // Source copy (GDI 0xCC) in black, then the two records.
  std::vector<uint8_t> dl = {117, 0xCC, 0x00, 0x00, 0x00, 0x81};
  for (const ColourRecord& r : records) {
    const std::vector<uint8_t> b = Bytes(r);
    dl.insert(dl.end(), b.begin(), b.end());
  }
  const std::vector<tools::PageRaster> pages = tools::DecodePages(Print(false, dl));
  ASSERT_EQ(pages.size(), 1u);
  const tools::PageRaster& page = pages[0];
  int inked[4] = {};
  for (const ColourRecord& r : records) {
    for (uint32_t y = 0; y < r.targetRows; ++y)
      for (uint32_t d = 0; d < r.targetWidth; ++d) {
        // Nearest neighbour: the source line and pixel that cover the dot.
        uint32_t j = 0;
        while (uint64_t(j + 1) * r.targetRows / r.sourceRows <= y) ++j;
        uint32_t k = 0;
        while (uint64_t(k + 1) * r.targetWidth / r.sourceWidth <= d) ++k;
        const uint8_t* e = &r.payload[4 * r.Entry(j, k)];
        const int c = 255 - e[2], m = 255 - e[1], ye = 255 - e[0];
        const int black = std::min({c, m, ye});
        const uint32_t pr = r.row + y, pc = r.column + d;
        const uint8_t t = ColourScreen16[pr % 16][pc % 16];
        const bool kDot = t < black;
        const bool want[4] = {kDot, !kDot && t < c - black, !kDot && t < m - black,
                              !kDot && t < ye - black};
        const char letters[4] = {'K', 'C', 'M', 'Y'};
        for (int p = 0; p < 4; ++p) {
          ASSERT_EQ(page.Dot(letters[p], pr, pc), want[p])
              << letters[p] << " row " << pr << " column " << pc;
          inked[p] += want[p];
        }
      }
    // Nothing beside the image.
    for (const char letter : std::string("KCMY"))
      for (uint32_t y = 0; y < r.targetRows; ++y) {
        EXPECT_FALSE(page.Dot(letter, r.row + y, r.column - 1u));
        EXPECT_FALSE(page.Dot(letter, r.row + y, uint32_t(r.column) + r.targetWidth));
      }
  }
  for (int p = 0; p < 4; ++p) EXPECT_GT(inked[p], 50) << "plane " << p << " has ink";
}

}  // namespace
}  // namespace tarn5
