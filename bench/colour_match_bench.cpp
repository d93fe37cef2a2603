// The colour module's conversion of RGB rows to the printer's four inks (the front end's
// share of a colour page), against the target of at least 50 million pixels a second: rows of
// an A4 page at 600 dpi (4760 pixels) of random colours (every pixel a new point of the table),
// of a smooth photograph-like blend, and of a document's flat colours.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "colourmodule/colour_match.h"

namespace {

using tarn5::colourmatch::ColourMatch;

constexpr std::size_t kRowPixels = 4760;
constexpr std::size_t kRows = 64;

const ColourMatch& Match() {
  static const ColourMatch match = ColourMatch::Open(
      (std::string(TARN5_SOURCE_DIR) + "/colourmodule/profiles/qvicc.icm").c_str(),
      (std::string(TARN5_SOURCE_DIR) + "/colourmodule/profiles/srgb.icm").c_str(),
      tarn5::colourmatch::kPerceptual);
  return match;
}

std::vector<uint8_t> Picture(int kind) {
  std::vector<uint8_t> rgb(3 * kRowPixels * kRows);
  uint32_t state = 12345;
  for (std::size_t y = 0; y < kRows; ++y)
    for (std::size_t x = 0; x < kRowPixels; ++x) {
      uint8_t* p = &rgb[3 * (y * kRowPixels + x)];
      state = state * 1664525u + 1013904223u;
      switch (kind) {
        case 0:  // random
          p[0] = uint8_t(state >> 24), p[1] = uint8_t(state >> 16), p[2] = uint8_t(state >> 8);
          break;
        case 1:  // a blend with a little grain, as a photograph
          p[0] = uint8_t((x * 255 / kRowPixels + (state >> 29)) & 255);
          p[1] = uint8_t((y * 4 + x / 40 + (state >> 30)) & 255);
          p[2] = uint8_t(255 - x * 200 / kRowPixels);
          break;
        default:  // flat colours in runs of a few hundred pixels, on white
          const uint8_t c = (x / 300) % 3 == 0 ? 255 : uint8_t(40 * ((x / 300) % 7));
          p[0] = c, p[1] = uint8_t(255 - c / 2), p[2] = c;
          break;
      }
    }
  return rgb;
}

void BM_ConvertRows(benchmark::State& state) {
  const ColourMatch& match = Match();
  if (!match) {
    state.SkipWithError("the profiles cannot be opened");
    return;
  }
  const std::vector<uint8_t> rgb = Picture(int(state.range(0)));
  std::vector<uint8_t> cmyk(4 * kRowPixels);
  std::size_t row = 0;
  for (auto _ : state) {
    match.ConvertRow({rgb.data() + 3 * kRowPixels * row, 3 * kRowPixels}, cmyk);
    benchmark::DoNotOptimize(cmyk.data());
    row = (row + 1) % kRows;
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kRowPixels));
}
BENCHMARK(BM_ConvertRows)->ArgName("random_blend_flat")->Arg(0)->Arg(1)->Arg(2);

}  // namespace
