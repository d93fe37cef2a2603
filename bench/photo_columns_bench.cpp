// A full A4 600 dpi colour photograph sent as raster columns, as a rendering front end sends
// one: one column per dot column, from the right, 150 samples per inch down the page, drawn,
// compressed and emitted through the entry points; and the job's peak memory.
//
// A colour column's conversion reads n / 4 four-byte samples of its 4 x n data bytes, so the
// front end sends n = 4 x samples and pads the data to 4 x n bytes.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <vector>

#include "include/byte_order.h"
#include "include/job_settings.h"
#include "include/tarn5um.h"
#include "text_job_makers.h"

namespace {

// A4 at 600 dpi: 6814 rows of 4768 dots.
constexpr uint16_t kRows = 6814, kColumns = 4768;
constexpr uint16_t kSamples = 1704;  // 150 per inch over 11.36 inches
constexpr uint16_t kN = 4 * kSamples;
constexpr std::size_t kColumnBytes = 7 + 4 * std::size_t(kN);
// Distinct columns of the picture held at once; the page cycles through them.
constexpr int kPool = 64;

// A photograph-like column: smooth shading in each ink with some grain, K, Y, M, C bytes.
std::vector<uint8_t> PhotoColumn(int x) {
  std::vector<uint8_t> c(kColumnBytes, 0);
  c[0] = 4;
  c[2] = 8;  // any format other than 1: samples
  tarn5::StoreLe16(c.data() + 3, kN);
  tarn5::StoreLe16(c.data() + 5, kRows);
  uint32_t grain = uint32_t(x) * 2654435761u + 1;
  for (int k = 0; k < kSamples; ++k) {
    grain = grain * 1664525u + 1013904223u;
    const double u = double(x) / kColumns, v = double(k) / kSamples;
    const int noise = int(grain >> 28) - 8;
    auto ink = [&](double shade) {
      const int value = int(255.0 * shade) + noise;
      return uint8_t(value < 0 ? 0 : value > 255 ? 255 : value);
    };
    uint8_t* s = c.data() + 7 + 4 * std::size_t(k);
    s[0] = ink(0.15 * (1 + std::sin(9 * u + 4 * v)));     // black
    s[1] = ink(0.5 * (1 + std::cos(3 * u * v + 2 * v)));  // yellow
    s[2] = ink(0.5 * (1 + std::sin(5 * u - 3 * v)));      // magenta
    s[3] = ink(0.5 * (1 + std::cos(7 * v + u)));          // cyan
  }
  return c;
}

double PeakRssMiB() {
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_maxrss) / 1024.0;
}

// The picture's blocks, two columns to a block as the front end cuts its list between
// commands; made once, before the process's baseline is taken.
const std::vector<std::vector<uint8_t>>& PhotoBlocks() {
  static const std::vector<std::vector<uint8_t>> blocks = [] {
    std::vector<std::vector<uint8_t>> b;
    for (int x = 0; x < kPool; x += 2) {
      std::vector<uint8_t> two = PhotoColumn(x * 73);
      const std::vector<uint8_t> second = PhotoColumn((x + 1) * 73);
      two.insert(two.end(), second.begin(), second.end());
      b.push_back(std::move(two));
    }
    return b;
  }();
  return blocks;
}

// The argument: the worker threads the job compresses its bands on (0: none).
void BM_PhotoColumnsColour(benchmark::State& state) {
  const std::vector<std::vector<uint8_t>>& blocks = PhotoBlocks();
  // The first column at the right edge, at the page's last row: 96, row; 98, column.
  uint8_t start[6] = {96, 0, 0, 98};
  tarn5::StoreLe16(start + 1, kRows - 1);
  tarn5::StoreLe16(start + 4, kColumns - 1);
  // Taken before the first job of the process: Google Benchmark runs this several times.
  static const double before = PeakRssMiB();

  Tarn5SetWorkerThreads(uint32_t(state.range(0)));
  {
    tarn5::bench::DiscardingJob job(tarn5::PlainJobSettings());
    uint32_t page = 1;
    double endPageSeconds = 0;
    for (auto _ : state) {
      job.StartPage();
      DrvFBWritePrinter(job.handle(), sizeof start, 0, 0, 0, reinterpret_cast<uintptr_t>(start));
      for (int x = 0; x < kColumns; x += 2) {
        const std::vector<uint8_t>& b = blocks[std::size_t(x / 2) % blocks.size()];
        DrvFBWritePrinter(job.handle(), b.size(), 0, 0, 0, reinterpret_cast<uintptr_t>(b.data()));
      }
      const auto ending = std::chrono::steady_clock::now();
      job.EndPage(page++);
      endPageSeconds +=
          std::chrono::duration<double>(std::chrono::steady_clock::now() - ending).count();
    }
    // The page's end: the last part of the list drawn, every band compressed and written.
    state.counters["end_page_ms"] = 1e3 * endPageSeconds / double(page - 1);
    job.End();
  }
  Tarn5SetWorkerThreads(0);
  state.counters["peak_rss_MiB"] = PeakRssMiB();
  state.counters["job_peak_MiB"] = PeakRssMiB() - before;
  state.counters["columns"] = kColumns;
}

BENCHMARK(BM_PhotoColumnsColour)
    ->Arg(0)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
