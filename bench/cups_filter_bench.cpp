// The CUPS filter's own work for one A4 page at 600 dpi given as CUPS raster: reading the
// raster, converting its colours, writing the display list and, in the driver, rendering,
// compressing and writing the printer stream (into memory). The page is a full-sheet
// photograph-like shading with grain, the hardest page for the screens and the compressors,
// in colour as RGB (plain inks, and through the colour-matching module, alone and in a job of
// four pages) and in greyscale as W; and a page of black text in greyscale.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "cups/job_options.h"
#include "cups/memory_raster.h"

namespace {

using tarn5::cups_filter::AppendRasterPage;
using tarn5::cups_filter::MakeRasterHeader;

// A4 at 600 dpi, the imaging area within the PPD's margins, as gstoraster renders it.
constexpr uint32_t kWidth = 4758, kHeight = 6817;

// The header of one such page in this colour space, eight bits a sample.
cups_page_header2_t PageHeader(cups_cspace_t space) {
  cups_page_header2_t h = MakeRasterHeader(kWidth, kHeight, 600, space, 8, 595, 842);
  h.ImagingBoundingBox[0] = 12;
  h.ImagingBoundingBox[3] = 830;
  return h;
}

// A page of text: lines of 40-row glyph-like marks every 100 rows, black on white, in grey.
std::vector<uint8_t> TextRaster() {
  const cups_page_header2_t h = PageHeader(CUPS_CSPACE_W);
  std::vector<uint8_t> pixels(std::size_t(h.cupsBytesPerLine) * kHeight, 255);
  uint32_t seed = 7;
  for (uint32_t line = 300; line + 40 < kHeight - 300; line += 100)
    for (uint32_t x = 300; x + 30 < kWidth - 300; x += 36) {
      seed = seed * 1664525u + 1013904223u;
      if ((seed >> 28) < 2) continue;  // a space
      for (uint32_t y = line; y < line + 40; ++y)
        for (uint32_t dx = 0; dx < 30; ++dx)
          if (((seed >> ((y + dx) % 24)) & 3) != 0 || dx < 4)
            pixels[std::size_t(y) * h.cupsBytesPerLine + x + dx] = 0;
    }
  std::vector<uint8_t> stream;
  AppendRasterPage(stream, h, pixels);
  return stream;
}

std::vector<uint8_t> PhotoRaster(bool colour, bool matched = false, int pages = 1) {
  cups_page_header2_t h = PageHeader(colour ? CUPS_CSPACE_RGB : CUPS_CSPACE_W);
  h.cupsInteger[tarn5::cups_filter::slot::ColourMatching] = matched ? 1 : 0;
  std::vector<uint8_t> pixels(std::size_t(h.cupsBytesPerLine) * kHeight);
  uint32_t grain = 1;
  for (uint32_t y = 0; y < kHeight; ++y) {
    uint8_t* line = pixels.data() + std::size_t(y) * h.cupsBytesPerLine;
    for (uint32_t x = 0; x < kWidth; ++x) {
      grain = grain * 1664525u + 1013904223u;
      const double u = double(x) / kWidth, v = double(y) / kHeight;
      const int noise = int(grain >> 28) - 8;
      auto shade = [&](double s) {
        const int value = int(255.0 * s) + noise;
        return uint8_t(value < 0 ? 0 : value > 255 ? 255 : value);
      };
      if (colour) {
        line[3 * x] = shade(0.5 * (1 + std::sin(5 * u + 3 * v)));
        line[3 * x + 1] = shade(0.5 * (1 + std::cos(4 * u * v + 2 * v)));
        line[3 * x + 2] = shade(0.5 * (1 + std::sin(7 * v - u)));
      } else {
        line[x] = shade(0.5 * (1 + std::sin(5 * u + 3 * v) * std::cos(2 * v)));
      }
    }
  }
  std::vector<uint8_t> stream;
  for (int page = 0; page < pages; ++page) AppendRasterPage(stream, h, pixels);
  return stream;
}

// A job of several pages, so that what is done once a job (opening the colour-matching
// transform) is told apart from what each page costs.
constexpr int kJobPages = 4;

// Each iteration prints one job; s_per_page is the time of a page within it.
void FilterPage(benchmark::State& state, int page) {
  static const std::vector<uint8_t> rasters[5] = {PhotoRaster(false), PhotoRaster(true),
                                                  TextRaster(), PhotoRaster(true, true),
                                                  PhotoRaster(true, true, kJobPages)};
  const int pages = page == 4 ? kJobPages : 1;
  const std::vector<uint8_t>& raster = rasters[page];
  // The colour-matching module's profiles from the source tree.
  tarn5::cups_filter::RasterJobSetup setup;
  setup.deviceProfile = TARN5_SOURCE_DIR "/colourmodule/profiles/qvicc.icm";
  setup.sourceProfile = TARN5_SOURCE_DIR "/colourmodule/profiles/srgb.icm";
  std::size_t streamBytes = 0;
  for (auto _ : state) {
    const tarn5::cups_filter::MemoryRun run = tarn5::cups_filter::PrintRasterBytes(raster, setup);
    if (run.status != 0) state.SkipWithError("the filter failed");
    streamBytes = run.stream.size();
    benchmark::DoNotOptimize(run.stream.data());
  }
  state.counters["stream_MiB"] = double(streamBytes) / (1 << 20);
  state.counters["raster_MiB"] = double(raster.size()) / (1 << 20);
  state.counters["s_per_page"] = benchmark::Counter(
      pages, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_FilterColourPage(benchmark::State& state) { FilterPage(state, 1); }
void BM_FilterColourPageMatched(benchmark::State& state) { FilterPage(state, 3); }
void BM_FilterColourPagesMatched(benchmark::State& state) { FilterPage(state, 4); }
void BM_FilterGreyPage(benchmark::State& state) { FilterPage(state, 0); }
void BM_FilterGreyTextPage(benchmark::State& state) { FilterPage(state, 2); }
BENCHMARK(BM_FilterColourPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterColourPageMatched)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterColourPagesMatched)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterGreyPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterGreyTextPage)->Unit(benchmark::kMillisecond);

}  // namespace
