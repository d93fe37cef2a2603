// Band compression speed, in bytes of band data per second: the two size-only measurements
// that every committed band costs, and the encoding with each method, on an A4 600 dpi band
// (596 bytes x 128 rows) that is blank, text-like or halftone-like.
#include <benchmark/benchmark.h>

#include <vector>

#include "stream/band_codecs.h"
#include "stream/emit_page.h"
#include "tests/stream/band_fixtures.h"

namespace {

using tarn5::testing::Band;

constexpr uint16_t kRows = 128, kWidth = 596;

const Band& BenchBand(int64_t kind) {
  static const Band bands[] = {Band("blank", kRows, kWidth),
                               tarn5::testing::GlyphRows(1, kRows, kWidth),
                               tarn5::testing::Halftone(1, kRows, kWidth)};
  return bands[kind];
}

void Label(benchmark::State& state, const Band& band) {
  state.SetLabel(band.name);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(band.bytes.size()));
}

void SizeOnlyByteRuns(benchmark::State& state) {
  const Band& band = BenchBand(state.range(0));
  for (auto _ : state)
    benchmark::DoNotOptimize(
        tarn5::EncodeByteRuns(nullptr, band.bytes.data(), kRows, kWidth, true));
  Label(state, band);
}

void SizeOnlyRunPositions(benchmark::State& state) {
  const Band& band = BenchBand(state.range(0));
  for (auto _ : state)
    benchmark::DoNotOptimize(
        tarn5::EncodeRunPositions(nullptr, band.bytes.data(), kRows, kWidth, true));
  Label(state, band);
}

// Both measurements and the choice: what EmitBand spends before it writes anything.
void ChooseMethod(benchmark::State& state) {
  const Band& band = BenchBand(state.range(0));
  for (auto _ : state)
    benchmark::DoNotOptimize(tarn5::ChooseBandMethod(band.bytes.data(), kRows, kWidth));
  Label(state, band);
}

// What EmitBand spends on a band before it writes the block: method 4 coded straight into the
// work area, then method 6 measured only up to method 4's size.
void MeasureAsEmitted(benchmark::State& state) {
  const Band& band = BenchBand(state.range(0));
  std::vector<uint8_t> work(tarn5::BandWorkAreaBytes(band.bytes.size()));
  for (auto _ : state) {
    const uint32_t v =
        tarn5::EncodeRunPositions(work.data(), band.bytes.data(), kRows, kWidth, false);
    benchmark::DoNotOptimize(tarn5::MeasureByteRunsBelow(band.bytes.data(), kRows, kWidth, v));
    benchmark::ClobberMemory();
  }
  Label(state, band);
}

template <uint8_t Method>
void Encode(benchmark::State& state) {
  const Band& band = BenchBand(state.range(0));
  std::vector<uint8_t> work(tarn5::BandWorkAreaBytes(band.bytes.size()));
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        tarn5::EncodeBand(work.data(), band.bytes.data(), kRows, kWidth, Method));
    benchmark::ClobberMemory();
  }
  Label(state, band);
}

#define BANDS DenseRange(0, 2)
BENCHMARK(SizeOnlyByteRuns)->BANDS;
BENCHMARK(SizeOnlyRunPositions)->BANDS;
BENCHMARK(ChooseMethod)->BANDS;
BENCHMARK(MeasureAsEmitted)->BANDS;
BENCHMARK(Encode<tarn5::kMethodByteRuns>)->Name("EncodeByteRuns")->BANDS;
BENCHMARK(Encode<tarn5::kMethodRunPositions>)->Name("EncodeRunPositions")->BANDS;
BENCHMARK(Encode<tarn5::kMethodColumnWords>)->Name("EncodeColumnWords")->BANDS;

}  // namespace
