// Span-fill speed: glyph-sized blocks as a text page draws them, and a large rectangle.
// Most cases draw into plain memory with every chunk already committed, so the figures are
// the fill's own cost; BM_TextPageGlyphs draws whole pages through the plane store.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/committed_sheet.h"
#include "include/job_settings.h"
#include "include/job_state.h"
#include "include/pattern_tile.h"
#include "page/fill_span.h"
#include "page/plane_store.h"
#include "raster/span_fill_table.h"

namespace tarn5 {
namespace {

class BenchSheet {
 public:
  explicit BenchSheet(bool mono) : sheet_(mono) {
    for (int t = 0; t < 4; ++t)
      for (unsigned i = 0; i < kTileBytes; ++i) tiles_[t].Bytes[i] = uint8_t(i * 37 + t * 101);
    job().ToneTiles[0] = &blank_;
  }
  JobState& job() { return sheet_.job(); }
  const PatternTile* tile(int t) const { return &tiles_[t]; }

 private:
  bench::CommittedSheet sheet_;
  PatternTile tiles_[4]{};
  PatternTile blank_{};
};

// 4000 glyph positions, 40 x 40 dots each, at every alignment. In reading order they are
// 50 lines of 80 glyphs, 56 dots apart, as a text page lays them out (neighbours share plane
// cache lines); scattered, they fall anywhere on the page, the worst case for the caches.
struct GlyphRun {
  std::vector<uint16_t> x, y;
  std::vector<uint8_t> bits;  // 40 rows of 2 words
  explicit GlyphRun(bool scattered) {
    uint32_t state = 12345;
    auto next = [&state] { return state = state * 1664525u + 1013904223u; };
    for (int i = 0; i < 4000; ++i) {
      if (scattered) {
        x.push_back(uint16_t(100 + (next() >> 8) % 4500));
        y.push_back(uint16_t(100 + (next() >> 8) % 6600));
      } else {
        x.push_back(uint16_t(150 + (i % 80) * 56 + (next() >> 8) % 5));
        y.push_back(uint16_t(150 + (i / 80) * 128));
      }
    }
    for (int i = 0; i < 40 * 8; ++i) bits.push_back(uint8_t(next() >> 24));
  }
};

void DrawGlyphs(benchmark::State& state, bool mono, uint8_t code, bool blackText,
                bool scattered = false) {
  BenchSheet sheet(mono);
  JobState& job = sheet.job();
  if (blackText || mono) {
    job.KTile = sheet.tile(0);
  } else {
    job.CTile = sheet.tile(1);
    job.MTile = sheet.tile(2);
    job.YTile = sheet.tile(3);
  }
  job.Rop = SelectRop(code);
  static const GlyphRun inOrder(false), anywhere(true);
  const GlyphRun& run = scattered ? anywhere : inOrder;
  std::size_t i = 0;
  for (auto _ : state) {
    SpanRecord r{};
    r.y = run.y[i];
    r.x0 = run.x[i];
    r.x1 = uint16_t(run.x[i] + 40);
    r.height = 40;
    r.source = run.bits.data();
    benchmark::DoNotOptimize(FillSpan(r));
    if (++i == std::size_t(state.range(0))) i = 0;
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
  benchmark::ClobberMemory();
}

// One iteration = one glyph.
void BM_GlyphColourBlack88(benchmark::State& s) { DrawGlyphs(s, false, 0x88, true); }
void BM_GlyphColourTinted88(benchmark::State& s) { DrawGlyphs(s, false, 0x88, false); }
void BM_GlyphColourGeneralB8(benchmark::State& s) { DrawGlyphs(s, false, 0xB8, false); }
void BM_GlyphMono88(benchmark::State& s) { DrawGlyphs(s, true, 0x88, true); }
void BM_GlyphColourBlack88Scattered(benchmark::State& s) { DrawGlyphs(s, false, 0x88, true, true); }
// The argument is the number of glyphs drawn before the run starts again: 80 (one line of
// text, the planes stay in the caches) or the page's 4000.
BENCHMARK(BM_GlyphColourBlack88)->Arg(80)->Arg(4000);
BENCHMARK(BM_GlyphColourTinted88)->Arg(80)->Arg(4000);
BENCHMARK(BM_GlyphColourGeneralB8)->Arg(80)->Arg(4000);
BENCHMARK(BM_GlyphMono88)->Arg(80)->Arg(4000);
BENCHMARK(BM_GlyphColourBlack88Scattered)->Arg(4000);

// A page of 4000 glyphs in reading order on a fresh sheet of the plane store, as a text page
// draws it: the chunks are committed (and zeroed) as the lines of text reach them, and the
// sheet is released after each page. Items are glyphs.
void BM_TextPageGlyphs(benchmark::State& state) {
  const bool mono = state.range(0) != 0;
  auto job = std::make_unique<JobState>();
  CurrentJob = job.get();
  job->Resolution = 600;
  job->PaperIndex = 5;  // A4
  job->MonoMode = mono ? 1 : 0;
  SettingsRecord settings = PlainJobSettings();
  PatternTile black{}, blank{};
  for (auto& byte : black.Bytes) byte = 0xFF;
  job->KTile = &black;
  job->ToneTiles[0] = &blank;
  job->Rop = SelectRop(0x88);
  static const GlyphRun run(false);
  for (auto _ : state) {
    StartSheet(settings.data());
    for (std::size_t i = 0; i < run.x.size(); ++i) {
      SpanRecord r{};
      r.y = run.y[i];
      r.x0 = run.x[i];
      r.x1 = uint16_t(run.x[i] + 40);
      r.height = 40;
      r.source = run.bits.data();
      benchmark::DoNotOptimize(FillSpan(r));
    }
    ReleasePlanes();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(run.x.size()));
  job->KTile = nullptr;
  job->ToneTiles[0] = nullptr;
  CurrentJob = nullptr;
}
// Argument: 0 colour job, 1 monochrome job.
BENCHMARK(BM_TextPageGlyphs)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A 2000 x 2000 dot rectangle in a colour job, under a tile and under a constant.
void DrawRectangle(benchmark::State& state, uint8_t code) {
  BenchSheet sheet(false);
  JobState& job = sheet.job();
  job.CTile = sheet.tile(1);
  job.MTile = sheet.tile(2);
  job.YTile = sheet.tile(3);
  job.Rop = SelectRop(code);
  for (auto _ : state) {
    SpanRecord r{};
    r.y = 1000;
    r.x0 = 333;
    r.x1 = 2333;
    r.height = 2000;
    benchmark::DoNotOptimize(FillSpan(r));
  }
  // Bytes of plane memory the block covers, all four planes.
  state.SetBytesProcessed(int64_t(state.iterations()) * 4 * 2000 * 2000 / 8);
}
void BM_RectangleColourPatternF0(benchmark::State& s) { DrawRectangle(s, 0xF0); }
void BM_RectangleColourConstant00(benchmark::State& s) { DrawRectangle(s, 0x00); }
BENCHMARK(BM_RectangleColourPatternF0);
BENCHMARK(BM_RectangleColourConstant00);

}  // namespace
}  // namespace tarn5
