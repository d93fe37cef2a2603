// Manual duplex, a whole job: recorded page by page, then both passes printed at its end (the
// prompt between them answered at once).
//
// Targets: a 2000-page job's peak memory within 1 MiB of a 10-page one's (peak_growth_KiB: the
// resident high-water mark above what the process held before the job); a 100-page text job
// printed in two passes at most 1.2 x the time of the same pages printed directly.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "include/byte_order.h"
#include "include/job_settings.h"
#include "include/tarn5um.h"
#include "text_job_makers.h"

namespace {

int AnswerOk(void*, const char16_t*, const char16_t*, uint32_t) { return 1; }

// The glyphs (on the first page only), then `lines` lines of 84 of them: a page of body text.
std::vector<uint8_t> TextPage(int lines, bool glyphs) {
  std::vector<uint8_t> dl = glyphs ? tarn5::bench::GlyphDownloads() : std::vector<uint8_t>{};
  const std::vector<uint8_t> text = tarn5::bench::BodyText(lines);
  dl.insert(dl.end(), text.begin(), text.end());
  return dl;
}

// Plays one job of `pages` pages: the first page sends the glyphs, every page `lines` lines.
// The pages of each line count are made once, outside the timed jobs.
void PlayJob(uint32_t manualDuplex, uint32_t pages, int lines) {
  static std::map<int, std::pair<std::vector<uint8_t>, std::vector<uint8_t>>> made;
  auto [at, added] = made.try_emplace(lines);
  if (added) at->second = {TextPage(lines, true), TextPage(lines, false)};
  const auto& [first, rest] = at->second;
  tarn5::bench::DiscardingJob job(tarn5::bench::SettingsWith(
      {{tarn5::settings::MonoMode, 1}, {tarn5::settings::ManualDuplexMode, manualDuplex}}));
  for (uint32_t p = 1; p <= pages; ++p) job.Page(p, p == 1 ? first : rest);
  job.End();
}

// 100 text pages: printed as they come, or in the two passes of manual duplex.
void Direct(benchmark::State& state) {
  for (auto _ : state) PlayJob(0, uint32_t(state.range(0)), 50);
  state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
void TwoPasses(benchmark::State& state) {
  Tarn5SetPromptHandler(&AnswerOk, nullptr);
  for (auto _ : state) PlayJob(1, uint32_t(state.range(0)), 50);
  Tarn5SetPromptHandler(nullptr, nullptr);
  state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(Direct)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(TwoPasses)->Arg(100)->Unit(benchmark::kMillisecond);

long StatusKiB(const char* field) {
  long value = 0;
  if (std::FILE* f = std::fopen("/proc/self/status", "r")) {
    char line[256];
    const std::size_t n = std::strlen(field);
    while (std::fgets(line, sizeof line, f))
      if (std::strncmp(line, field, n) == 0) value = std::atol(line + n);
    std::fclose(f);
  }
  return value;
}

// The whole job of one-line pages; the resident high-water mark is reset before each job.
void PeakMemory(benchmark::State& state) {
  Tarn5SetPromptHandler(&AnswerOk, nullptr);
  PlayJob(1, 2, 1);  // the first job's one-off costs (tables, the file printer) stay out
  long growth = 0;
  for (auto _ : state) {
    if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
      std::fputs("5", f);
      std::fclose(f);
    }
    const long before = StatusKiB("VmRSS:");
    PlayJob(1, uint32_t(state.range(0)), 1);
    growth = std::max(growth, StatusKiB("VmHWM:") - before);
  }
  Tarn5SetPromptHandler(nullptr, nullptr);
  state.counters["peak_growth_KiB"] = double(growth);
  state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(PeakMemory)->Arg(10)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace
