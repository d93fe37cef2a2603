// The yardstick of the rows of text jobs on threads (text_page_bench): the same rounds of N
// threads, each running work that shares nothing with the others and touches only memory of its
// own that stays in its processor's own caches. Whatever slows these threads down beside each
// other (the clock falling as more cores run, processors the host shares out between guests) is
// the machine's, not the driver's: the driver's jobs cannot scale better than this.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <barrier>
#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

#include "thread_rounds.h"

namespace {

using tarn5::bench::Seconds;
using tarn5::bench::SpanOf;
using tarn5::bench::TimeInto;
using tarn5::bench::Took;

// 256 KB a thread: within any current processor's own second-level cache.
constexpr std::size_t kWords = 32 * 1024;

// About as long as one 40-page text job on this kind of machine, so that the rows compare.
constexpr int kPasses = 4400;

// Passes over the thread's own words, each word a function of itself and its neighbour: the
// compiler turns it into the processor's vectors, as the driver's loops are.
void Work() {
  std::vector<uint64_t> words(kWords);
  for (std::size_t i = 0; i < kWords; ++i) words[i] = i * 0x9E3779B97F4A7C15ull;
  for (int pass = 0; pass < kPasses; ++pass) {
    for (std::size_t i = 0; i + 1 < kWords; ++i)
      words[i] = (words[i] ^ (words[i + 1] >> 7)) + 0x632BE59BD9B4E019ull;
    benchmark::DoNotOptimize(words.data());
  }
}

// A round of `threads` threads started together on a barrier; each one's start, end and
// processor time.
std::vector<Took> Round(int threads) {
  std::vector<Took> took(static_cast<std::size_t>(threads));
  std::barrier ready(threads);
  std::vector<std::thread> running;
  for (int t = 0; t < threads; ++t)
    running.emplace_back([&ready, &took, t] {
      ready.arrive_and_wait();
      TimeInto(took[std::size_t(t)], Work);
    });
  for (auto& t : running) t.join();
  return took;
}

struct Alone {
  double seconds = 0, cpuSeconds = 0;
};

Alone& OneThread() {
  static Alone alone;
  return alone;
}

// range(0) threads at once. The one-thread row sets the figure the others are measured against:
// `speedup_span` as the text job rows give it (threads x one alone / the round's span from the
// first start to the last end), `slowest_x` the slowest thread's time against one alone, and
// `cpu_per_job_x` each thread's processor time against one alone.
void BM_CacheLoopsOnThreads(benchmark::State& state) {
  const int threads = int(state.range(0));
  if (threads > 1 && OneThread().seconds == 0) {
    const std::vector<Took> one = Round(1);
    OneThread() = {Seconds(one[0].end - one[0].start), one[0].cpuSeconds};
  }
  double spans = 0, slowest = 0, cpu = 0, alone = 0, aloneCpu = 0;
  for (auto _ : state) {
    const std::vector<Took> took = Round(threads);
    double longest = 0;
    for (const Took& t : took) {
      longest = std::max(longest, Seconds(t.end - t.start));
      cpu += t.cpuSeconds;
    }
    const double span = SpanOf(took);
    state.SetIterationTime(span);
    spans += span;
    slowest += longest;
    if (threads == 1) alone += span, aloneCpu += took[0].cpuSeconds;
  }
  const double rounds = double(state.iterations());
  if (threads == 1) {
    OneThread() = {alone / rounds, aloneCpu / rounds};
    return;
  }
  const Alone& one = OneThread();
  state.counters["speedup_span"] = double(threads) * one.seconds * rounds / spans;
  state.counters["slowest_x"] = slowest / rounds / one.seconds;
  state.counters["cpu_per_job_x"] = cpu / (double(threads) * rounds) / one.cpuSeconds;
}

int64_t ProcessorsButOne() {
  const unsigned processors = std::thread::hardware_concurrency();
  return processors > 2 ? int64_t(processors) - 1 : 2;
}

[[maybe_unused]] benchmark::internal::Benchmark* const kRows =
    benchmark::RegisterBenchmark("BM_CacheLoopsOnThreads", BM_CacheLoopsOnThreads)
        ->ArgName("threads")
        ->Arg(1)
        ->Arg(8)
        ->Arg(16)
        ->Arg(ProcessorsButOne())
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);

}  // namespace
