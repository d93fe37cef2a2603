// Where a sheet's bands go. On the plain path each band is compressed and written at once, on
// the job's thread. When the host gives jobs worker threads, the job's bands are compressed on
// its workers, a bounded window of bands at a time, and the job's thread writes their blocks in
// the order it handed the bands over: the stream is byte for byte the same.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "include/job_state.h"
#include "include/row_groups.h"

namespace tarn5 {

struct BandPipeline;

// The host's setting for the jobs started after it: how many worker threads each one
// compresses its bands on (0, the default: none, every band on the job's own thread).
void SetWorkerThreads(uint32_t count);
uint32_t WorkerThreadsSetting();
inline constexpr uint32_t kMaxWorkerThreads = 64;
// Bands of jobs with workers that the job's own thread compressed, as it does when it would
// otherwise wait for the oldest band: the thread tests make sure theirs take that path too.
uint64_t BandsCompressedOnJobThreads();

// A band handed to a sink, and what is done with it besides its compression.
struct SentBand {
  uint8_t* dots;
  uint16_t rows, bytesPerRow, index;
  // The rows of the row groups clear here (include/row_groups.h) are white: they are neither
  // read nor cleared.
  uint64_t inkRows = kEveryRowGroup;
  // Left all zero once compressed; the caller does not touch it again before Flush.
  bool clearAfter = false;
  // A colour band's black band of the same rows, whose dots are taken out of it first (the
  // knock-out); with clearBlack, nothing reads the black band after this, and it is cleared too.
  uint8_t* black = nullptr;
  uint64_t blackInkRows = kEveryRowGroup;
  bool clearBlack = false;
};

class BandSink {
 public:
  // A sink for bands of `bandBytes` bytes on the job's pipeline when it has workers (started
  // now if need be), or on the plain path. `staging`: the caller gathers its bands into the
  // areas SinkStaging gives (posters). Usable() is false when not even the plain path's areas
  // could be had.
  BandSink(JobState& job, std::size_t bandBytes, bool staging);
  ~BandSink();
  BandSink(const BandSink&) = delete;
  BandSink& operator=(const BandSink&) = delete;

  bool Usable() const { return work_ != nullptr || pipeline_ != nullptr; }
  // An area of bandBytes, all zero, to gather the next band in; it stays the caller's until
  // the band is handed over with Send (or is left all zero).
  uint8_t* Staging();
  // Hands a band over: it is compressed, after its knock-out when it is a colour band, and then
  // cleared as the band says.
  void Send(const SentBand& band);
  // Writes every band handed over that is not written yet: before any text piece, and before
  // the caller touches memory of a band it handed over.
  void Flush();

 private:
  JobState& job_;
  std::size_t bandBytes_;
  BandPipeline* pipeline_ = nullptr;
  uint8_t* work_ = nullptr;     // plain path: the job's work area
  uint8_t* staging_ = nullptr;  // plain path: the staging band, the sink's own
};

// Starts the job's workers, when it has any and they are not running yet; whether they run.
bool StartJobWorkers(JobState& job);

// Runs body(context, i) for every i below `count`, shared out between the job's workers and
// the calling thread, and returns once all are done; on the calling thread alone, in order, when
// the job has no workers. Each body may touch only what its i names and what no one writes
// meanwhile, and must not call Job(). Not while bands are in flight (the sinks are flushed).
void RunOnJobWorkers(JobState& job, uint32_t count, void (*body)(void*, uint32_t), void* context);

// Hands body(context, i) for every i below `count` to the job's workers and returns at once;
// false, with nothing done, when the job has no workers started. Until AwaitJobWorkers the task
// may still be running: the job's thread leaves alone whatever it touches. The same rules for
// the body as above.
bool HandOutToJobWorkers(JobState& job, uint32_t count, void (*body)(void*, uint32_t),
                         void* context);
// Copies `block` to `to`, a large block of a job with workers started with the help of those
// that are spinning for work (none is woken for it): one thread's copy does not reach the
// memory's speed. Returns once every byte is copied.
void CopyBlockWithWorkers(JobState& job, uint8_t* to, std::span<const uint8_t> block);
// Chunks of such copies that workers copied, in this process: the thread tests make sure
// theirs take that path.
uint64_t BlockChunksCopiedOnWorkers();
// For the thread tests: the job's thread leaves every chunk of such copies to its workers, and
// wakes them for it, so that their copies are what the tests see.
void LeaveBlockCopiesToWorkers(bool leave);

// Takes and runs, on the calling thread, the parts of the task handed out last that no one has
// taken yet, as long as they are below `below`; returns when the next part is not (parts other
// threads took may still be running).
void TakeJobTaskParts(JobState& job, uint32_t below);
// Waits for the task handed out last, taking the parts of it still left on this thread; at once
// when there is none. Everything that touches what such a task may touch (the planes, the
// drawing state, the job's worker memory) waits here first.
void AwaitJobTask(JobState& job);
inline void AwaitJobWorkers(JobState& job) {
  if (job.BandWorkers) AwaitJobTask(job);  // a job without workers has nothing out
}

// Working memory of at least `bytes` for the job's tasks, kept while the job's workers live
// (its contents are what the last task left); null when the job has no workers started or the
// memory cannot be had.
uint8_t* JobWorkerScratch(JobState& job, std::size_t bytes);

// Stops and joins the job's workers and frees their areas. At the job's end and before a new
// set-up.
void ReleaseBandPipeline(JobState& job);

}  // namespace tarn5
