// Line drawing speed: a colour page of 10,000 lines, 200 dots long on average, in every
// direction, a third each solid, dashed and dithered (mid-grey and colour pens whose dither
// the walk computes dot by dot), one in fifteen horizontal or vertical. The planes are plain
// memory with every chunk committed, so the figure is the drawing's own cost.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "bench/committed_sheet.h"
#include "displaylist/drawing_state.h"
#include "displaylist/imaging_calls.h"
#include "include/job_state.h"

namespace tarn5 {
namespace {

class BenchSheet {
 public:
  explicit BenchSheet(bool mono) : sheet_(mono) { BuildToneTiles(); }
  ~BenchSheet() { ReleaseDrawingTiles(); }
  JobState& job() { return sheet_.job(); }

 private:
  bench::CommittedSheet sheet_;
};

struct PageLine {
  uint16_t x0, y0, x1, y1;
  uint32_t colour;
  uint8_t rop, style;
};

std::vector<PageLine> Lines() {
  uint32_t state = 2024;
  auto next = [&state] { return state = state * 1664525u + 1013904223u; };
  std::vector<PageLine> lines;
  for (int i = 0; i < 10000; ++i) {
    PageLine l{};
    const int32_t length = 100 + int32_t((next() >> 8) % 201);  // 100 to 300 dots
    const int32_t minor = int32_t((next() >> 8) % uint32_t(length + 1));
    const bool steep = next() & 0x100, back = next() & 0x100, up = next() & 0x100;
    int32_t dx = steep ? minor : length, dy = steep ? length : minor;
    if (i % 15 == 0) (steep ? dx : dy) = 0;
    const int32_t x0 = 400 + int32_t((next() >> 8) % 3900),
                  y0 = 400 + int32_t((next() >> 8) % 6000);
    l.x0 = uint16_t(x0), l.y0 = uint16_t(y0);
    l.x1 = uint16_t(x0 + (back ? -dx : dx)), l.y1 = uint16_t(y0 + (up ? -dy : dy));
    const uint32_t kind = uint32_t(i) % 3;
    l.rop = 0xF0;
    l.style = kind == 1 ? uint8_t(1 + (next() >> 8) % 4) : 0;
    // Solid: black or a full colour; dashed: any; dithered: mid greys and mid colours.
    if (kind == 0)
      l.colour = (next() & 0x100) ? 0x81000000u : 0x87000000u | (0xFF << ((next() >> 8) % 3 * 8));
    else
      l.colour = (next() & 0x100) ? 0x81000000u | (0x40 + (next() >> 8) % 0x80) << 16
                                  : 0x87000000u | (next() & 0x7F7F7F);
    lines.push_back(l);
  }
  return lines;
}

void BM_ColourPageOfLines(benchmark::State& state) {
  BenchSheet sheet(false);
  JobState& job = sheet.job();
  const std::vector<PageLine> lines = Lines();
  for (auto _ : state) {
    for (const PageLine& l : lines) {
      job.PenStyle = l.style;
      SetColour(l.colour);
      SetRop(l.rop, l.colour);
      LineRecord line{};
      line.x0 = l.x0, line.y0 = l.y0, line.x1 = l.x1, line.y1 = l.y1;
      DrawLine(line, l.colour, 80);
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(lines.size()));
}
BENCHMARK(BM_ColourPageOfLines)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarn5
