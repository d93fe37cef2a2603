// Whole pages through the entry points: interpretation, compression and emission.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <array>
#include <cstdint>
#include <vector>

#include "include/byte_order.h"
#include "include/job_settings.h"
#include "include/tarn5um.h"

namespace {

using Settings = std::array<uint8_t, tarn5::kSettingsSize>;

Settings PlainSettings(bool mono) {
  Settings s = tarn5::PlainJobSettings();
  tarn5::StoreLe32(s.data() + tarn5::settings::MonoMode, mono ? 1 : 0);
  return s;
}

int DiscardWrite(void*, const void*, uint32_t length, uint32_t* written) {
  if (written) *written = length;
  return 1;
}
int Ok(void*) { return 1; }
int OkDoc(void*, const char16_t*, const char16_t*, const char16_t*) { return 1; }

uint32_t Next(uint32_t& state) {
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  return state;
}

// 96 glyphs of a 10-point face at 600 dpi: 36 to 43 dots wide and 58 rows high, drawn with
// the strokes of body text (stems about 7 dots wide, bars, bowls), so that each glyph row
// holds one to three black runs as real text does.
std::vector<uint8_t> GlyphDownloads() {
  std::vector<uint8_t> dl;
  uint32_t seed = 12345;
  for (uint16_t slot = 0; slot < 96; ++slot) {
    const uint16_t rows = 58, width = uint16_t(36 + slot % 8);
    uint8_t header[8] = {1, 0};
    tarn5::StoreLe16(header + 2, slot);
    tarn5::StoreLe16(header + 4, rows);
    tarn5::StoreLe16(header + 6, width);
    dl.insert(dl.end(), header, header + 8);
    const uint32_t shape = Next(seed);
    const int top = shape & 1 ? 0 : 18;  // ascender or x-height
    const bool leftStem = shape & 2, rightStem = shape & 4, bowl = shape & 8;
    const int bar = 20 + int(shape >> 8) % 30;  // row of a cross bar
    const int words = (width + 31) / 32;
    for (int r = 0; r < rows; ++r) {
      uint64_t bits = 0;  // dot c is bit 63 - c
      auto ink = [&](int from, int to) {
        for (int c = from; c < to && c < width; ++c) bits |= uint64_t(1) << (63 - c);
      };
      if (r >= top) {
        if (leftStem) ink(4, 11);
        if (rightStem) ink(width - 11, width - 4);
        if (r == bar || r == bar + 1 || r == bar + 2) ink(4, width - 4);
        if (bowl && r >= 24) {
          const int d = r - 41 < 0 ? 41 - r : r - 41;  // a ring round row 41
          const int half = d < 16 ? 16 - d / 2 : 0;
          if (half) {
            ink(width / 2 - half, width / 2 - half + 7);
            ink(width / 2 + half - 7, width / 2 + half);
          }
        }
      }
      for (int w = 0; w < words; ++w) {
        uint8_t word[4];
        tarn5::StoreBe32(word, uint32_t(bits >> (32 - 32 * w)));
        dl.insert(dl.end(), word, word + 4);
      }
    }
  }
  return dl;
}

// About 4000 glyph draws: 50 lines of 80 characters with word spaces, at 100 rows a line.
std::vector<uint8_t> BodyText() {
  std::vector<uint8_t> dl;
  uint32_t seed = 777;
  int draws = 0;
  for (int line = 0; line < 50; ++line) {
    const uint16_t row = uint16_t(300 + line * 120);
    uint8_t position[6] = {96, 0, 0, 98};
    tarn5::StoreLe16(position + 1, row);
    tarn5::StoreLe16(position + 4, 300);
    dl.insert(dl.end(), position, position + 6);
    for (int ch = 0; ch < 84; ++ch) {
      const uint16_t slot = uint16_t(Next(seed) % 96);
      const int8_t step = ch % 7 == 6 ? 80 : 48;  // a word space every seventh step
      uint8_t draw[7] = {65, 0, 0, 0, 0, 0, uint8_t(step)};
      tarn5::StoreLe16(draw + 3, slot);
      dl.insert(dl.end(), draw, draw + 7);
      ++draws;
    }
  }
  return dl;
}

struct Job {
  Tarn5Spooler spooler{nullptr, DiscardWrite, OkDoc, Ok, Ok, Ok};
  uintptr_t printer = Tarn5OpenPrinter(&spooler);
  Settings settings;
  uintptr_t handle;
  explicit Job(bool mono) : settings(PlainSettings(mono)) {
    handle = DrvFBStartDoc(printer, 0, 0, 0, reinterpret_cast<uintptr_t>(u"bench"),
                           reinterpret_cast<uintptr_t>(settings.data()));
  }
  ~Job() {
    DrvFBEndDoc(handle, 0, 0, 0, 0, 0);
    Tarn5ClosePrinterHandle(printer);
  }
  void Page(const std::vector<uint8_t>& dl, uint32_t number) {
    DrvFBStartPage(handle, 0, 0, 0, 0, reinterpret_cast<uintptr_t>(settings.data()));
    for (std::size_t at = 0; at < dl.size(); at += 60000) {
      const std::size_t n = dl.size() - at < 60000 ? dl.size() - at : 60000;
      DrvFBWritePrinter(handle, n, 0, 0, 0, reinterpret_cast<uintptr_t>(dl.data() + at));
    }
    DrvFBEndPage(handle, number, 0, 0, 0, 0);
  }
};

double PeakRssMiB() {
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_maxrss) / 1024.0;
}

// Taken before the first job of the process: Google Benchmark runs each function several times.
double ProcessBaselineMiB() {
  static const double baseline = PeakRssMiB();
  return baseline;
}

// The process's peak resident memory, and how far the job raised it above what the process
// held before the job began. Run one benchmark per process to read the peak of that job.
void ReportPeakMemory(benchmark::State& state, double before) {
  state.counters["peak_rss_MiB"] = PeakRssMiB();
  state.counters["job_peak_MiB"] = PeakRssMiB() - before;
}

void TextPage(benchmark::State& state, bool mono) {
  static const std::vector<uint8_t> glyphs = GlyphDownloads();
  static const std::vector<uint8_t> text = BodyText();
  const double before = ProcessBaselineMiB();
  Job job(mono);
  job.Page(glyphs, 1);  // the downloads stay in the job's cache for every later page
  uint32_t page = 2;
  for (auto _ : state) job.Page(text, page++);
  ReportPeakMemory(state, before);
  state.counters["glyphs"] = 4200;
}

void BM_TextPageColour(benchmark::State& state) { TextPage(state, false); }
void BM_TextPageMono(benchmark::State& state) { TextPage(state, true); }

void BM_BlankPage(benchmark::State& state) {
  const double before = ProcessBaselineMiB();
  Job job(false);
  uint32_t page = 1;
  const std::vector<uint8_t> none;
  for (auto _ : state) job.Page(none, page++);
  ReportPeakMemory(state, before);
}

BENCHMARK(BM_TextPageColour)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextPageMono)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlankPage)->Unit(benchmark::kMicrosecond);

}  // namespace
