// What the benchmarks of work on several threads at once share: each thread's own processor
// time, and a thread's times in a round.
#pragma once

#include <time.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace tarn5::bench {

using Clock = std::chrono::steady_clock;

// Processor time of the calling thread: what it worked, however long it waited for a processor
// or a lock.
inline double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// One thread's times in a round.
struct Took {
  Clock::time_point start, end;
  double cpuSeconds = 0;
};

// Runs work() on the calling thread, timed into `took`.
template <typename Work>
void TimeInto(Took& took, Work work) {
  const double cpu = ThreadCpuSeconds();
  took.start = Clock::now();
  work();
  took.end = Clock::now();
  took.cpuSeconds = ThreadCpuSeconds() - cpu;
}

inline double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// A round's span, from its first start to its last end.
inline double SpanOf(const std::vector<Took>& took) {
  Clock::time_point first = took[0].start, last = took[0].end;
  for (const Took& t : took) {
    first = std::min(first, t.start);
    last = std::max(last, t.end);
  }
  return Seconds(last - first);
}

}  // namespace tarn5::bench
