// Scaled bitmap speed: a full-page eight-bit monochrome picture, 1200 x 1700 pixels, drawn by
// the scaled halftoning onto an A4 sheet at 600 dpi (4720 x 6686 dots, nearly four dots a
// pixel each way), straight and turned, under a copy and under a general raster operation.
// The sheet's chunks are committed beforehand, so the figures are the drawing's own cost. The
// same picture in a colour job, its pixels indexing a table of 256 colours, is drawn into the
// four planes. The page's own greys at their own size (4720 x 6686 pixels, as a raster
// filter sends a grey page) are drawn by the direct expansion and by the plain one.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "bench/committed_sheet.h"
#include "displaylist/bitmap_drawing.h"
#include "include/job_state.h"
#include "include/pattern_tile.h"
#include "raster/span_fill_table.h"

namespace tarn5 {
namespace {

class BenchSheet {
 public:
  explicit BenchSheet(bool mono = true) : sheet_(mono) {
    for (unsigned i = 0; i < kTileBytes; ++i) tile_.Bytes[i] = uint8_t(i * 37);
  }
  JobState& job() { return sheet_.job(); }
  const PatternTile* tile() const { return &tile_; }

 private:
  bench::CommittedSheet sheet_;
  PatternTile tile_{};
};

// A photograph's worth of greys: smooth ramps with some grain.
std::vector<uint8_t> Picture(uint16_t rows, uint16_t width) {
  std::vector<uint8_t> pixels(std::size_t(rows) * width);
  uint32_t state = 2463534242u;
  for (uint32_t r = 0; r < rows; ++r)
    for (uint32_t c = 0; c < width; ++c) {
      state ^= state << 13;
      state ^= state >> 17;
      state ^= state << 5;
      pixels[r * width + c] = uint8_t((r * 255 / rows + c * 255 / width) / 2 + state % 16);
    }
  return pixels;
}

void DrawPicture(benchmark::State& state, uint8_t inkCode, bool turn, bool mono = true) {
  BenchSheet sheet(mono);
  sheet.job().Rop = SelectRop(inkCode);
  const uint16_t rows = turn ? 1200 : 1700, width = turn ? 1700 : 1200;
  std::vector<uint8_t> pixels = Picture(rows, width);  // rows of 1200 or 1700: whole words
  if (!mono) {
    // A colour job's eight-bit record starts with its table: blue, green, red, spare.
    std::vector<uint8_t> table(1024);
    for (uint32_t e = 0; e < 256; ++e) {
      table[4 * e] = uint8_t(e);
      table[4 * e + 1] = uint8_t(255 - e);
      table[4 * e + 2] = uint8_t(e * 7);
    }
    pixels.insert(pixels.begin(), table.begin(), table.end());
  }
  ScaledBitmap image{};
  image.data = pixels;
  image.tableBytes = mono ? 0 : 1024;
  image.row = 64;
  image.column = 24;
  image.depth = 8;
  image.sourceRows = rows;
  image.sourceWidth = width;
  image.targetRows = turn ? 4720 : 6686;
  image.targetWidth = turn ? 6686 : 4720;
  image.kTile = sheet.tile();
  image.turn = turn;
  for (auto _ : state) {
    DrawScaledBitmap(image);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * 4720 * 6686);
}

void BM_PictureCopy(benchmark::State& state) { DrawPicture(state, 0xCC, false); }
void BM_PictureGeneralB8(benchmark::State& state) { DrawPicture(state, 0xB8, false); }
void BM_PictureTurnedCopy(benchmark::State& state) { DrawPicture(state, 0xCC, true); }
void BM_ColourPictureCopy(benchmark::State& state) { DrawPicture(state, 0xCC, false, false); }
// Strips of 64 rows of a 4720 x 6686 picture at their own size, through each expansion.
void DrawOwnSize(benchmark::State& state, ScaledBitmapPath path) {
  BenchSheet sheet(true);
  sheet.job().Rop = SelectRop(0xCC);
  constexpr uint16_t kRows = 6686, kWidth = 4720, kStrip = 64;
  std::vector<uint8_t> pixels = Picture(kRows, kWidth);
  for (auto _ : state) {
    for (uint32_t top = 0; top < kRows; top += kStrip) {
      ScaledBitmap image{};
      const uint16_t rows = uint16_t(top + kStrip <= kRows ? kStrip : kRows - top);
      image.data = std::span(pixels).subspan(std::size_t(top) * kWidth, std::size_t(rows) * kWidth);
      image.row = uint16_t(64 + top);
      image.column = 24;
      image.depth = 8;
      image.sourceRows = image.targetRows = rows;
      image.sourceWidth = image.targetWidth = kWidth;
      image.kTile = sheet.tile();
      DrawScaledBitmapBy(path, image);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kWidth * kRows);
}
void BM_OwnSizeDirect(benchmark::State& state) { DrawOwnSize(state, ScaledBitmapPath::kOneToOne); }
void BM_OwnSizePlain(benchmark::State& state) { DrawOwnSize(state, ScaledBitmapPath::kPlain); }

BENCHMARK(BM_PictureCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OwnSizeDirect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OwnSizePlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PictureGeneralB8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PictureTurnedCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColourPictureCopy)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarn5
