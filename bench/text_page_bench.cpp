// Whole pages through the entry points: interpretation, compression and emission.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <barrier>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <map>
#include <thread>
#include <utility>
#include <vector>

#include "include/byte_order.h"
#include "include/job_settings.h"
#include "include/tarn5um.h"
#include "page/plane_cache.h"
#include "text_job_makers.h"
#include "thread_rounds.h"

namespace {

using Settings = std::array<uint8_t, tarn5::kSettingsSize>;

Settings PlainSettings(bool mono) {
  Settings s = tarn5::PlainJobSettings();
  tarn5::StoreLe32(s.data() + tarn5::settings::MonoMode, mono ? 1 : 0);
  return s;
}

using tarn5::bench::Clock;
using tarn5::bench::Next;
using tarn5::bench::Seconds;
using tarn5::bench::SpanOf;
using tarn5::bench::ThreadCpuSeconds;
using tarn5::bench::TimeInto;
using tarn5::bench::Took;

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

// A plain job of the kind `mono` says, ended when it goes.
struct Job : tarn5::bench::DiscardingJob {
  explicit Job(bool mono) : DiscardingJob(PlainSettings(mono)) {}
  ~Job() { End(); }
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
  job.Page(1, Glyphs());  // the downloads stay in the job's cache for every later page
  job.Page(2, Text());    // the first sheet commits the planes' memory: FirstTextPage times it
  uint32_t page = 3;
  const Cost cost = Cost::Now();
  for (auto _ : state) job.Page(page++, Text());
  ReportCostPerPage(state, cost, double(state.iterations()));
  ReportPeakMemory(state, before);
  state.counters["glyphs"] = 4200;
}

// The first sheet a job draws. In a process that has run jobs before, it takes the planes the
// last job parked; with `fresh`, nothing is parked and its chunks are committed afresh, as in a
// process's first job. Only that sheet is timed by the benchmark; the job's next sheet is timed
// beside it, untimed by the benchmark, so that `first_over_later` compares the two under the
// same load of the machine, however it changes.
void FirstTextPage(benchmark::State& state, bool mono, bool fresh = false) {
  tarn5::ReleaseParkedPlanes();
  tarn5::AllowParkedPlanes(!fresh);
  double faults = 0, systemSeconds = 0, firstSeconds = 0, laterSeconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    {
      Job job(mono);
      job.Page(1, Glyphs());
      const Cost before = Cost::Now();
      state.ResumeTiming();
      const auto start = Clock::now();
      job.Page(2, Text());
      const auto end = Clock::now();
      state.PauseTiming();
      const Cost after = Cost::Now();
      faults += after.faults - before.faults;
      systemSeconds += after.systemSeconds - before.systemSeconds;
      firstSeconds += std::chrono::duration<double>(end - start).count();
      const auto laterStart = Clock::now();
      job.Page(3, Text());
      laterSeconds += std::chrono::duration<double>(Clock::now() - laterStart).count();
    }
    state.ResumeTiming();
  }
  tarn5::AllowParkedPlanes(true);
  const double pages = double(state.iterations());
  state.counters["faults_per_page"] = faults / pages;
  state.counters["sys_us_per_page"] = systemSeconds * 1e6 / pages;
  if (laterSeconds > 0) state.counters["first_over_later"] = firstSeconds / laterSeconds;
}

void BM_FirstTextPageColour(benchmark::State& state) { FirstTextPage(state, false); }
void BM_FirstTextPageMono(benchmark::State& state) { FirstTextPage(state, true); }
void BM_FirstTextPageFreshColour(benchmark::State& state) { FirstTextPage(state, false, true); }
void BM_FirstTextPageFreshMono(benchmark::State& state) { FirstTextPage(state, true, true); }

// One whole colour job: start, the downloads' page, `pages` pages of text, end.
void RunTextJob(int pages) {
  Job job(false);
  job.Page(1, Glyphs());
  for (int i = 0; i < pages; ++i) job.Page(uint32_t(i + 2), Text());
}

// A job's wall time and processor time.
struct JobTimes {
  double seconds = 0, cpuSeconds = 0;
};

JobTimes TimeOneJob(int pages) {
  const double cpu = ThreadCpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  RunTextJob(pages);
  return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
          ThreadCpuSeconds() - cpu};
}

// One warm job alone, timed here: for a row of several jobs that runs without the one-job row
// of its page count before it (a filter, an interleaved order).
JobTimes MeasuredOneJob(int pages) {
  static std::map<int, JobTimes> times;  // per page count
  if (!times.count(pages)) {
    (void)TimeOneJob(pages);  // warm, as the rows' jobs are
    JobTimes best = TimeOneJob(pages);
    for (int i = 0; i < 2; ++i) {
      const JobTimes t = TimeOneJob(pages);
      if (t.seconds < best.seconds) best = t;
    }
    times[pages] = best;
  }
  return times[pages];
}

// The counters that the rows of jobs on threads and of jobs in processes share. `roundSeconds`
// sums the rounds as each row times them; `jobSeconds` sums every job's own duration; faults
// and system time are of every job, per page, the downloads' page counted.
struct JobRounds {
  int jobs = 0, pages = 0;
  double roundSeconds = 0, jobSeconds = 0, faults = 0, systemSeconds = 0;
  double spanSeconds = 0;  // from each round's first job start to its last job end
  double cpuSeconds = 0;   // every job's processor time
};

void ReportJobRounds(benchmark::State& state, const JobRounds& r, const JobTimes& one) {
  const double oneJob = one.seconds;
  const double rounds = double(state.iterations());
  const double perRound = r.roundSeconds / rounds;
  const double allPages = double(r.jobs) * (r.pages + 1) * rounds;
  state.counters["faults_per_page"] = r.faults / allPages;
  state.counters["sys_us_per_page"] = r.systemSeconds * 1e6 / allPages;
  state.counters["pages_per_s"] = double(r.jobs) * r.pages / perRound;
  if (r.jobs > 1 && oneJob > 0) {
    state.counters["speedup"] = double(r.jobs) * oneJob / perRound;
    // Each job by its own duration, however late the scheduler started it.
    const double meanJob = r.jobSeconds / (double(r.jobs) * rounds);
    state.counters["speedup_per_job"] = double(r.jobs) * oneJob / meanJob;
    // As the processes' rounds are timed: without starting and joining the threads.
    state.counters["speedup_span"] = double(r.jobs) * oneJob * rounds / r.spanSeconds;
    // The work of a job beside the others against the work of one job alone: above 1 when jobs
    // slow each other down (caches, memory, locks that spin, the kernel), whatever the waits for
    // a processor add to the wall times.
    if (one.cpuSeconds > 0)
      state.counters["cpu_per_job_x"] = r.cpuSeconds / (double(r.jobs) * rounds) / one.cpuSeconds;
  }
}

std::map<int, JobTimes>& OneJobRowTimes() {
  static std::map<int, JobTimes> times;  // per page count, from the one-job rows
  return times;
}

// The time of one job alone that the rows of several jobs are measured against: the one-job
// row's of the threads when it ran.
JobTimes OneJobFigure(int pages) {
  const auto& rows = OneJobRowTimes();
  const auto found = rows.find(pages);
  return found != rows.end() ? found->second : MeasuredOneJob(pages);
}

// `jobs` jobs at once, each on a thread of its own; the round's wall time, from before the first
// thread is started to after the last is joined. With `warmFirst`, each thread first runs a
// short untimed job and waits for the others, as each child process does before its timed job.
double RoundOnThreads(int jobs, int pages, std::vector<Took>& took, bool warmFirst = false) {
  took.assign(std::size_t(jobs), Took{});
  std::barrier ready(jobs);
  auto runJob = [pages, warmFirst, &ready](Took* t) {
    if (warmFirst) {
      RunTextJob(1);
      ready.arrive_and_wait();
    }
    TimeInto(*t, [pages] { RunTextJob(pages); });
  };
  const auto start = Clock::now();
  std::vector<std::thread> threads;
  for (int j = 0; j < jobs; ++j) threads.emplace_back(runJob, &took[std::size_t(j)]);
  for (auto& t : threads) t.join();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Adds each job's own time and processor time to `r`. Each job's own time counts too: a round
// lasts as long as its slowest job, and on a loaded machine one job held back by the scheduler
// makes the round look slow however well the rest scale. Returns the round's span, from its
// first job start to its last job end.
double AddJobTimes(JobRounds& r, const std::vector<Took>& took) {
  for (const Took& t : took) {
    r.jobSeconds += Seconds(t.end - t.start);
    r.cpuSeconds += t.cpuSeconds;
  }
  return SpanOf(took);
}

// Whole colour jobs, range(0) of them at once, each on a thread of its own, of range(1) pages
// of text each. The wall time of a round, against one job alone, gives how far jobs on threads
// scale. One untimed round first leaves the process as warm as the timed rounds find it (its
// planes parked, its heap grown), whatever ran before.
void TextJobsOnThreads(benchmark::State& state) {
  JobRounds r;
  r.jobs = int(state.range(0));
  r.pages = int(state.range(1));
  std::vector<Took> took;
  (void)RoundOnThreads(r.jobs, r.pages, took);
  for (auto _ : state) {
    const Cost before = Cost::Now(RUSAGE_SELF);
    const double seconds = RoundOnThreads(r.jobs, r.pages, took);
    const Cost after = Cost::Now(RUSAGE_SELF);
    r.spanSeconds += AddJobTimes(r, took);
    state.SetIterationTime(seconds);
    r.roundSeconds += seconds;
    r.faults += after.faults - before.faults;
    r.systemSeconds += after.systemSeconds - before.systemSeconds;
  }
  const double rounds = double(state.iterations());
  ReportJobRounds(state, r, r.jobs > 1 ? OneJobFigure(r.pages) : JobTimes{});
  if (r.jobs == 1) OneJobRowTimes()[r.pages] = {r.roundSeconds / rounds, r.cpuSeconds / rounds};
}

void BM_TextJobsOnThreads(benchmark::State& state) { TextJobsOnThreads(state); }

// The same with no planes parked between jobs: every job commits its planes' memory afresh, as
// the first jobs of a process do, all at once, so that their commits meet in the address space.
// Measured against the same one-job figure as the parked rows, for the cost of the commits.
void BM_FreshTextJobsOnThreads(benchmark::State& state) {
  (void)OneJobFigure(int(state.range(1)));
  tarn5::ReleaseParkedPlanes();
  tarn5::AllowParkedPlanes(false);
  TextJobsOnThreads(state);
  tarn5::AllowParkedPlanes(true);
}

// What a child process tells of its timed job: start and end on the monotonic clock, which
// every process of the system shares, and the job's faults and system time.
struct ChildReport {
  int64_t startNs, endNs;
  double faults, systemSeconds, cpuSeconds;
};

bool WriteAll(int fd, const void* data, std::size_t bytes) {
  const auto* at = static_cast<const uint8_t*>(data);
  while (bytes) {
    const ssize_t n = write(fd, at, bytes);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += n, bytes -= std::size_t(n);
  }
  return true;
}

// Fills `bytes` unless the other ends close first; false then.
bool ReadAll(int fd, void* data, std::size_t bytes) {
  auto* at = static_cast<uint8_t*>(data);
  while (bytes) {
    const ssize_t n = read(fd, at, bytes);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += n, bytes -= std::size_t(n);
  }
  return true;
}

int64_t MonotonicNs(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

// The pipes of one round: children tell they are ready, wait together for the start (the
// parent closes its end: every child's read then ends at once) and send their reports.
struct RoundPipes {
  int ready[2] = {-1, -1}, start[2] = {-1, -1}, report[2] = {-1, -1};
  bool Open() { return pipe(ready) == 0 && pipe(start) == 0 && pipe(report) == 0; }
  static void Close(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
  ~RoundPipes() {
    for (int* fds : {ready, start, report}) Close(fds[0]), Close(fds[1]);
  }
};

// A child's whole life: none of the benchmark library's code runs here, and it ends with _exit.
// The planes it inherited parked are the parent's: it lets them go unwritten, and its untimed
// job commits planes of its own and parks them (unless `fresh`), as a process's earlier jobs
// leave them.
[[noreturn]] void RunChild(RoundPipes& pipes, int pages, bool fresh) {
  RoundPipes::Close(pipes.ready[0]);
  RoundPipes::Close(pipes.start[1]);
  RoundPipes::Close(pipes.report[0]);
  tarn5::ReleaseParkedPlanes();
  tarn5::AllowParkedPlanes(!fresh);
  RunTextJob(1);
  const char ready = 1;
  char go = 0;
  if (!WriteAll(pipes.ready[1], &ready, 1)) _exit(1);
  // Closed at once, so that a child that dies before it is ready ends the parent's wait.
  RoundPipes::Close(pipes.ready[1]);
  (void)ReadAll(pipes.start[0], &go, 1);  // ends at the parent's close
  const Cost before = Cost::Now(RUSAGE_SELF);
  // With every job single-threaded, the thread's processor time is its process's.
  const double cpu = ThreadCpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  RunTextJob(pages);
  const auto end = std::chrono::steady_clock::now();
  const double cpuAfter = ThreadCpuSeconds();
  const Cost after = Cost::Now(RUSAGE_SELF);
  const ChildReport report{MonotonicNs(start), MonotonicNs(end), after.faults - before.faults,
                           after.systemSeconds - before.systemSeconds, cpuAfter - cpu};
  _exit(WriteAll(pipes.report[1], &report, sizeof report) ? 0 : 1);
}

// One round of `jobs` jobs in as many child processes; false, with the children reaped, when one
// of them could not be started or did not report.
bool RoundOfProcesses(int jobs, int pages, bool fresh, std::vector<ChildReport>& reports) {
  RoundPipes pipes;
  if (!pipes.Open()) return false;
  std::vector<pid_t> children;
  for (int j = 0; j < jobs; ++j) {
    const pid_t pid = fork();
    if (pid == 0) RunChild(pipes, pages, fresh);
    if (pid < 0) break;
    children.push_back(pid);
  }
  RoundPipes::Close(pipes.ready[1]);
  RoundPipes::Close(pipes.start[0]);
  RoundPipes::Close(pipes.report[1]);
  bool ok = int(children.size()) == jobs;
  std::vector<char> ready(children.size());
  ok = ok && ReadAll(pipes.ready[0], ready.data(), ready.size());
  RoundPipes::Close(pipes.start[1]);  // the start: every child waiting on it goes now
  reports.assign(children.size(), ChildReport{});
  ok = ok && ReadAll(pipes.report[0], reports.data(), reports.size() * sizeof reports[0]);
  for (pid_t pid : children) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    ok = ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  return ok;
}

// Adds a round of child processes' figures to `r`, as AddJobTimes does a round of threads';
// returns the round's span, from the earliest start to the latest end.
double AddChildTimes(JobRounds& r, const std::vector<ChildReport>& reports) {
  int64_t first = reports[0].startNs, last = reports[0].endNs;
  for (const ChildReport& c : reports) {
    first = std::min(first, c.startNs);
    last = std::max(last, c.endNs);
    r.jobSeconds += double(c.endNs - c.startNs) * 1e-9;
    r.faults += c.faults;
    r.systemSeconds += c.systemSeconds;
    r.cpuSeconds += c.cpuSeconds;
  }
  return double(last - first) * 1e-9;
}

// The same jobs as BM_TextJobsOnThreads, each in a process of its own: what jobs on threads
// should come up to. The children are forked once the glyph and text lists are built; each runs
// one short untimed job, so that it is as warm as the threads' process is, then all start
// together. A round lasts from the earliest start to the latest end.
void TextJobsInProcesses(benchmark::State& state, bool fresh) {
  JobRounds r;
  r.jobs = int(state.range(0));
  r.pages = int(state.range(1));
  (void)Glyphs(), (void)Text();
  const JobTimes oneJob = OneJobFigure(r.pages);
  std::vector<ChildReport> reports;
  for (auto _ : state) {
    if (!RoundOfProcesses(r.jobs, r.pages, fresh, reports)) {
      state.SkipWithError("a child process failed");
      break;
    }
    const double took = AddChildTimes(r, reports);
    state.SetIterationTime(took);
    r.roundSeconds += took;
    r.spanSeconds += took;
  }
  if (!state.error_occurred()) ReportJobRounds(state, r, oneJob);
}

void BM_TextJobsInProcesses(benchmark::State& state) { TextJobsInProcesses(state, false); }
// With no planes parked in the children either: what the fresh jobs on threads come up against.
void BM_FreshTextJobsInProcesses(benchmark::State& state) { TextJobsInProcesses(state, true); }

// A round of jobs on threads and a round of the same jobs in processes, one after the other in
// every iteration, so that both meet the same load on a shared machine, however it changes
// between rows. `processes_over_threads` is the processes' rounds' time over the threads': 1 or
// more when threads scale as processes do; `per_job_processes_over_threads` the same of the
// jobs' own times. The threads' rounds are timed with starting and joining the threads, each
// job on a thread started for it; with `warmThreads`, each thread first runs a short job and
// waits for the others, as each child process does, and the round runs from the first timed
// job's start to the last one's end, as the processes' rounds do.
void ThreadsBesideProcesses(benchmark::State& state, bool warmThreads) {
  JobRounds threads, processes;
  threads.jobs = processes.jobs = int(state.range(0));
  threads.pages = processes.pages = int(state.range(1));
  (void)Glyphs(), (void)Text();
  std::vector<Took> took;
  std::vector<ChildReport> reports;
  (void)RoundOnThreads(threads.jobs, threads.pages, took);
  for (auto _ : state) {
    const double wall = RoundOnThreads(threads.jobs, threads.pages, took, warmThreads);
    const double span = AddJobTimes(threads, took);
    const double onThreads = warmThreads ? span : wall;
    if (!RoundOfProcesses(processes.jobs, processes.pages, false, reports)) {
      state.SkipWithError("a child process failed");
      break;
    }
    const double inProcesses = AddChildTimes(processes, reports);
    threads.roundSeconds += onThreads;
    processes.roundSeconds += inProcesses;
    state.SetIterationTime(onThreads + inProcesses);
  }
  if (state.error_occurred() || threads.roundSeconds <= 0) return;
  const double rounds = double(state.iterations());
  state.counters["thread_round_ms"] = threads.roundSeconds * 1e3 / rounds;
  state.counters["process_round_ms"] = processes.roundSeconds * 1e3 / rounds;
  state.counters["processes_over_threads"] = processes.roundSeconds / threads.roundSeconds;
  state.counters["per_job_processes_over_threads"] = processes.jobSeconds / threads.jobSeconds;
}

void BM_TextJobsThreadsBesideProcesses(benchmark::State& state) {
  ThreadsBesideProcesses(state, false);
}
void BM_TextJobsWarmThreadsBesideProcesses(benchmark::State& state) {
  ThreadsBesideProcesses(state, true);
}

void BM_TextPageColour(benchmark::State& state) { TextPage(state, false); }
void BM_TextPageMono(benchmark::State& state) { TextPage(state, true); }

void BM_BlankPage(benchmark::State& state) {
  const double before = ProcessBaselineMiB();
  Job job(false);
  uint32_t page = 1;
  const std::vector<uint8_t> none;
  const Cost cost = Cost::Now();
  for (auto _ : state) job.Page(page++, none);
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
// One job for every processor but one, left for the rest of the system: beside the 16 jobs,
// what the jobs come to when none has to share a processor with another.
int64_t JobsBesideEachOther() {
  const unsigned processors = std::thread::hardware_concurrency();
  return processors > 2 ? int64_t(processors) - 1 : 2;
}

// A benchmark of whole jobs, in rows of jobs x pages, each round timed by the benchmark itself.
benchmark::internal::Benchmark* JobRows(benchmark::internal::Benchmark* b,
                                        std::initializer_list<std::pair<int64_t, int64_t>> rows) {
  b->ArgNames({"jobs", "pages"});
  for (const auto& [jobs, pages] : rows) b->Args({jobs, pages});
  return b->UseManualTime()->Unit(benchmark::kMillisecond);
}

[[maybe_unused]] benchmark::internal::Benchmark* const kJobRows[] = {
    JobRows(benchmark::RegisterBenchmark("BM_TextJobsOnThreads", BM_TextJobsOnThreads),
            {{1, 5}, {8, 5}, {1, 40}, {8, 40}, {16, 40}, {JobsBesideEachOther(), 40}}),
    JobRows(benchmark::RegisterBenchmark("BM_FreshTextJobsOnThreads", BM_FreshTextJobsOnThreads),
            {{8, 5}}),
    JobRows(
        benchmark::RegisterBenchmark("BM_FreshTextJobsInProcesses", BM_FreshTextJobsInProcesses),
        {{8, 5}}),
    JobRows(benchmark::RegisterBenchmark("BM_TextJobsThreadsBesideProcesses",
                                         BM_TextJobsThreadsBesideProcesses),
            {{8, 5}, {8, 40}, {16, 40}}),
    JobRows(benchmark::RegisterBenchmark("BM_TextJobsWarmThreadsBesideProcesses",
                                         BM_TextJobsWarmThreadsBesideProcesses),
            {{8, 5}, {8, 40}, {16, 40}}),
    JobRows(benchmark::RegisterBenchmark("BM_TextJobsInProcesses", BM_TextJobsInProcesses),
            {{8, 5}, {8, 40}, {16, 40}, {JobsBesideEachOther(), 40}}),
};

}  // namespace
