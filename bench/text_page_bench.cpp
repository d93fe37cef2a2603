// Whole pages through the entry points: interpretation, compression and emission.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <map>
#include <thread>
#include <vector>

#include "include/byte_order.h"
#include "include/job_settings.h"
#include "include/tarn5um.h"
#include "page/plane_cache.h"
#include "text_job_makers.h"

namespace {

using Settings = std::array<uint8_t, tarn5::kSettingsSize>;

Settings PlainSettings(bool mono) {
  Settings s = tarn5::PlainJobSettings();
  tarn5::StoreLe32(s.data() + tarn5::settings::MonoMode, mono ? 1 : 0);
  return s;
}

using tarn5::bench::DiscardWrite;
using tarn5::bench::Next;
using tarn5::bench::Ok;
using tarn5::bench::OkDoc;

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
    tarn5::bench::WriteDisplayList(handle, dl);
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

// Page faults and system time, of the calling thread (RUSAGE_THREAD) or of the whole process with
// its joined threads (RUSAGE_SELF), read around the measured pages: in steady state a sheet should
// cost neither.
struct Cost {
  double faults = 0, systemSeconds = 0;
  static Cost Now(int who = RUSAGE_THREAD) {
    struct rusage usage {};
    getrusage(who, &usage);
    return {double(usage.ru_minflt + usage.ru_majflt),
            double(usage.ru_stime.tv_sec) + double(usage.ru_stime.tv_usec) * 1e-6};
  }
};

void ReportCostPerPage(benchmark::State& state, const Cost& before, double pages) {
  const Cost after = Cost::Now();
  if (pages <= 0) return;
  state.counters["faults_per_page"] = (after.faults - before.faults) / pages;
  state.counters["sys_us_per_page"] = (after.systemSeconds - before.systemSeconds) * 1e6 / pages;
}

const std::vector<uint8_t>& Glyphs() {
  static const std::vector<uint8_t> glyphs = GlyphDownloads();
  return glyphs;
}
const std::vector<uint8_t>& Text() {
  static const std::vector<uint8_t> text = BodyText();
  return text;
}

void TextPage(benchmark::State& state, bool mono) {
  const double before = ProcessBaselineMiB();
  Job job(mono);
  job.Page(Glyphs(), 1);  // the downloads stay in the job's cache for every later page
  job.Page(Text(), 2);    // the first sheet commits the planes' memory: FirstTextPage times it
  uint32_t page = 3;
  const Cost cost = Cost::Now();
  for (auto _ : state) job.Page(Text(), page++);
  ReportCostPerPage(state, cost, double(state.iterations()));
  ReportPeakMemory(state, before);
  state.counters["glyphs"] = 4200;
}

// The first sheet a job draws. In a process that has run jobs before, it takes the planes the
// last job parked; with `fresh`, nothing is parked and its chunks are committed afresh, as in a
// process's first job. Only that sheet is timed.
void FirstTextPage(benchmark::State& state, bool mono, bool fresh = false) {
  tarn5::ReleaseParkedPlanes();
  tarn5::AllowParkedPlanes(!fresh);
  double faults = 0, systemSeconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    {
      Job job(mono);
      job.Page(Glyphs(), 1);
      const Cost before = Cost::Now();
      state.ResumeTiming();
      job.Page(Text(), 2);
      state.PauseTiming();
      const Cost after = Cost::Now();
      faults += after.faults - before.faults;
      systemSeconds += after.systemSeconds - before.systemSeconds;
    }
    state.ResumeTiming();
  }
  tarn5::AllowParkedPlanes(true);
  const double pages = double(state.iterations());
  state.counters["faults_per_page"] = faults / pages;
  state.counters["sys_us_per_page"] = systemSeconds * 1e6 / pages;
}

void BM_FirstTextPageColour(benchmark::State& state) { FirstTextPage(state, false); }
void BM_FirstTextPageMono(benchmark::State& state) { FirstTextPage(state, true); }
void BM_FirstTextPageFreshColour(benchmark::State& state) { FirstTextPage(state, false, true); }
void BM_FirstTextPageFreshMono(benchmark::State& state) { FirstTextPage(state, true, true); }

// Whole colour jobs (start, downloads, range(1) pages of text, end), range(0) of them at once,
// each on a thread of its own. The wall time per page of one job, against one job alone,
// gives how far jobs on threads scale; `speedup` says it when the one-job row ran first. Faults
// and system time are per page of every job, the downloads' page counted.
void BM_TextJobsOnThreads(benchmark::State& state) {
  const int jobs = int(state.range(0));
  const int pages = int(state.range(1));
  static std::map<int, double> oneJobSeconds;  // per page count
  // Each job's own time too: a round lasts as long as its slowest job, and on a loaded machine
  // one job held back by the scheduler makes the round look slow however well the rest scale.
  auto runJob = [pages](double* took) {
    const auto start = std::chrono::steady_clock::now();
    Job job(false);
    job.Page(Glyphs(), 1);
    for (int i = 0; i < pages; ++i) job.Page(Text(), uint32_t(i + 2));
    *took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  double seconds = 0, faults = 0, systemSeconds = 0, jobSeconds = 0;
  std::vector<double> jobTook(std::size_t(jobs), 0.0);
  for (auto _ : state) {
    const Cost before = Cost::Now(RUSAGE_SELF);
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> threads;
    for (int j = 0; j < jobs; ++j) threads.emplace_back(runJob, &jobTook[std::size_t(j)]);
    for (auto& t : threads) t.join();
    for (double t : jobTook) jobSeconds += t;
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(took.count());
    seconds += took.count();
    const Cost after = Cost::Now(RUSAGE_SELF);
    faults += after.faults - before.faults;
    systemSeconds += after.systemSeconds - before.systemSeconds;
  }
  const double perRound = seconds / double(state.iterations());
  const double allPages = double(jobs) * (pages + 1) * double(state.iterations());
  state.counters["faults_per_page"] = faults / allPages;
  state.counters["sys_us_per_page"] = systemSeconds * 1e6 / allPages;
  if (jobs == 1) oneJobSeconds[pages] = perRound;
  state.counters["pages_per_s"] = double(jobs) * pages / perRound;
  if (jobs > 1 && oneJobSeconds.count(pages)) {
    state.counters["speedup"] = double(jobs) * oneJobSeconds[pages] / perRound;
    // As the same jobs in separate processes are timed: each by its own duration.
    const double meanJob = jobSeconds / (double(jobs) * double(state.iterations()));
    state.counters["speedup_per_job"] = double(jobs) * oneJobSeconds[pages] / meanJob;
  }
}

void BM_TextPageColour(benchmark::State& state) { TextPage(state, false); }
void BM_TextPageMono(benchmark::State& state) { TextPage(state, true); }

void BM_BlankPage(benchmark::State& state) {
  const double before = ProcessBaselineMiB();
  Job job(false);
  uint32_t page = 1;
  const std::vector<uint8_t> none;
  const Cost cost = Cost::Now();
  for (auto _ : state) job.Page(none, page++);
  ReportCostPerPage(state, cost, double(state.iterations()));
  ReportPeakMemory(state, before);
}

// The yardstick of the text page rows: one copy of the four planes of the A4 600 dpi page
// (16.2 MB) between buffers that are already committed.
void BM_CopyOfFourPlanes(benchmark::State& state) {
  constexpr std::size_t kBytes = 16'200'000;
  std::vector<uint8_t> from(kBytes, 1), to(kBytes, 0);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), kBytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
}

BENCHMARK(BM_CopyOfFourPlanes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextPageColour)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextPageMono)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlankPage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FirstTextPageColour)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstTextPageMono)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstTextPageFreshColour)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstTextPageFreshMono)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextJobsOnThreads)
    ->ArgNames({"jobs", "pages"})
    ->Args({1, 5})
    ->Args({8, 5})
    ->Args({1, 40})
    ->Args({8, 40})
    ->Args({16, 40})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
