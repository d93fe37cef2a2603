// The recording modes: what recording costs in memory as the job grows, printing a recorded
// text job at its end against printing the same pages directly, and building the offset table.
//
// Targets: a 2000-page recording job's heap and resident memory within 1 MiB of a 10-page
// one's (record_growth_KiB, rss_growth_KiB); Reversed/100 at most 1.2 x Direct/100; the offset
// table of 2000 pages in at most 1 ms.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

#include "include/byte_order.h"
#include "include/job_settings.h"
#include "include/job_state.h"
#include "include/tarn5um.h"
#include "modes/side_files.h"
#include "text_job_makers.h"

namespace {

using tarn5::bench::BodyText;
using tarn5::bench::GlyphDownloads;

const std::vector<uint8_t>& Glyphs() {
  static const std::vector<uint8_t> glyphs = GlyphDownloads();
  return glyphs;
}
const std::vector<uint8_t>& Text() {
  static const std::vector<uint8_t> text = BodyText(50);
  return text;
}
const std::vector<uint8_t>& Line() {
  static const std::vector<uint8_t> line = BodyText(1);
  return line;
}

// A text job recorded in the side order `pageOrderMode` (0: printed as it comes).
struct Job : tarn5::bench::DiscardingJob {
  explicit Job(uint32_t pageOrderMode, bool mono = true, uint64_t* streamBytes = nullptr)
      : DiscardingJob(tarn5::bench::SettingsWith({{tarn5::settings::MonoMode, mono ? 1 : 0},
                                                  {tarn5::settings::PageOrderMode, pageOrderMode}}),
                      streamBytes) {}
  void Page(uint32_t number, const std::vector<uint8_t>& text, bool everyPageGlyphs = false) {
    StartPage();
    if (number == 1 || everyPageGlyphs) tarn5::bench::WriteDisplayList(handle(), Glyphs());
    tarn5::bench::WriteDisplayList(handle(), text);
    EndPage(number);
  }
};

// A 100-page text job, its glyphs sent on the first page: printed as it comes, or recorded and
// printed at its end from the last page to the first.
void TextJob(benchmark::State& state, uint32_t pageOrderMode, bool everyPageGlyphs = false) {
  const uint32_t pages = uint32_t(state.range(0));
  uint64_t streamBytes = 0;
  for (auto _ : state) {
    streamBytes = 0;
    Job job(pageOrderMode, true, &streamBytes);
    for (uint32_t p = 1; p <= pages; ++p) job.Page(p, Text(), everyPageGlyphs);
    job.End();
  }
  state.counters["pages"] = pages;
  // The same pages either way: the same bytes reach the printer.
  state.counters["stream_bytes"] = double(streamBytes);
  state.SetItemsProcessed(int64_t(state.iterations()) * pages);
}
void Direct(benchmark::State& state) { TextJob(state, 0); }
void Reversed(benchmark::State& state) { TextJob(state, 1); }
BENCHMARK(Direct)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(Reversed)->Arg(100)->Unit(benchmark::kMillisecond);
// Every page sends its glyphs again into the same slots: the replay takes each page's glyphs
// from the page before it in recording order.
void DirectEveryPageGlyphs(benchmark::State& state) { TextJob(state, 0, true); }
void ReversedEveryPageGlyphs(benchmark::State& state) { TextJob(state, 1, true); }
BENCHMARK(DirectEveryPageGlyphs)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(ReversedEveryPageGlyphs)->Arg(100)->Unit(benchmark::kMillisecond);

double ResidentKiB() {
  long pages = 0, resident = 0;
  if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return double(resident) * double(sysconf(_SC_PAGESIZE)) / 1024.0;
}

// Recording alone (odd sides, ended by an abort so that nothing prints): the heap in use and
// the resident memory after every page, above what they were once the job had started.
void Recording(benchmark::State& state) {
  const uint32_t pages = uint32_t(state.range(0));
  double heapGrowth = 0, rssGrowth = 0;
  for (auto _ : state) {
    Job job(2);
    job.Page(1, Line());
    const double heapStart = double(mallinfo2().uordblks), rssStart = ResidentKiB();
    for (uint32_t p = 2; p <= pages; ++p) {
      job.Page(p, Line());
      if (p % 16 == 0 || p == pages) {
        heapGrowth = std::max(heapGrowth, (double(mallinfo2().uordblks) - heapStart) / 1024.0);
        rssGrowth = std::max(rssGrowth, ResidentKiB() - rssStart);
      }
    }
  }
  state.counters["record_growth_KiB"] = heapGrowth;
  state.counters["rss_growth_KiB"] = rssGrowth;
  state.SetItemsProcessed(int64_t(state.iterations()) * pages);
}
BENCHMARK(Recording)->Arg(10)->Arg(2000)->Unit(benchmark::kMillisecond);

// The offset table of a recorded job of 2000 pages of one text line or of a full text page.
void BuildOffsets(benchmark::State& state) {
  Job job(1);
  const std::vector<uint8_t>& text = state.range(1) ? Text() : Line();
  const uint32_t pages = uint32_t(state.range(0));
  for (uint32_t p = 1; p <= pages; ++p) job.Page(p, text);
  tarn5::JobState* const previous = tarn5::CurrentJob;
  tarn5::CurrentJob = reinterpret_cast<tarn5::JobState*>(job.handle());
  tarn5::FinishPageChain(tarn5::PageFile::Order);
  for (auto _ : state) {
    tarn5::BlockOffsets table = tarn5::BuildBlockOffsets(tarn5::PageFile::Order);
    benchmark::DoNotOptimize(table.count);
    tarn5::ReleaseBlockOffsets(table);
  }
  tarn5::CurrentJob = previous;
  state.counters["page_bytes"] = double(text.size());
}
BENCHMARK(BuildOffsets)->Args({2000, 0})->Args({2000, 1})->Unit(benchmark::kMicrosecond);

}  // namespace
