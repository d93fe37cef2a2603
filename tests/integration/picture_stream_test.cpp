// A small picture sent as raster columns, printed through the entry points in each kind of
// job: the printer stream, read back as the printer reads it, holds every dot the column
// conversion gives, and black knocks the colour inks out beneath it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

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

}  // namespace
}  // namespace tarn5
