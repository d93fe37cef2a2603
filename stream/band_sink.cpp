// The bands of a sheet on the plain path or through the job's workers. The pipeline is a ring
// of slots, each with its own work area (and staging band for posters): the job's thread fills
// the slot at the tail and hands it over; a worker takes the oldest slot not yet taken,
// knocks a colour band out and compresses it into the slot's area (clearing the band after,
// when asked); the job's thread
// writes the slot at the head once it is done, so blocks leave in the order they came. At most
// one ring of bands is in flight, so memory does not grow with the sheet. The workers touch
// nothing of the job but the slots they take: the printer stream, the planes' bookkeeping and
// the failure counts stay with the job's thread.
#include "stream/band_sink.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <new>

#include "include/job_state.h"
#include "platform/heap.h"
#include "platform/worker_threads.h"
#include "stream/emit_page.h"
#include "stream/knock_out.h"

namespace tarn5 {

namespace {

std::atomic<uint32_t> gWorkerThreads{0};
std::atomic<uint64_t> gBandsOnJobThreads{0};
std::atomic<uint64_t> gChunksOnWorkers{0};
std::atomic<bool> gCopiesLeftToWorkers{false};

// Two slots a worker, so that every worker has the next band ready when it finishes one while
// the job's thread writes or gathers.
constexpr uint32_t kSlotsPerWorker = 2;
constexpr uint32_t kMaxSlots = kSlotsPerWorker * kMaxWorkerThreads;

// Blocks of at least this many bytes are copied with the workers' help.
constexpr std::size_t kSharedCopyBytes = std::size_t(32) << 10;

// A thread with nothing to do spins this long for the next piece of work before it sleeps:
// during a page that piece mostly comes within it (the next bands, the next run of columns),
// and a thread that sleeps takes tens of microseconds to wake. A longer spin would take cores
// from the threads that do the work on a busy host.
constexpr uint64_t kSpinMicroseconds = 60;
constexpr uint32_t kPausesPerLook = 64;  // pauses between looks at the clock

// Spins until ready() holds or the spin is over; whether it holds.
template <typename Ready>
bool SpinUntil(Ready ready) {
  const uint64_t start = platform::MonotonicMicroseconds();
  for (;;) {
    for (uint32_t i = 0; i < kPausesPerLook; ++i) {
      if (ready()) return true;
      platform::CpuPause();
    }
    if (platform::MonotonicMicroseconds() - start >= kSpinMicroseconds) return ready();
  }
}

// A sent band's work, on whichever thread takes it: the knock-out, the compression into `work`,
// the clearing. A colour band the knock-out leaves white is all zero: it is dropped as its
// compression would drop it, and needs no clearing.
CompressedBand CompressSentBand(uint8_t* work, const SentBand& b) {
  const bool ink = !b.black || KnockOutRows(b.dots, b.black, b.rows, b.bytesPerRow, b.inkRows) ||
                   uint32_t(b.rows) * b.bytesPerRow <= 4;
  const CompressedBand result =
      ink ? CompressBand(work, b.dots, b.rows, b.bytesPerRow, b.inkRows) : CompressedBand{};
  if (b.clearAfter && ink) ClearRowGroups(b.dots, b.rows, b.bytesPerRow, b.inkRows);
  if (b.clearBlack) ClearRowGroups(b.black, b.rows, b.bytesPerRow, b.blackInkRows);
  return result;
}

struct BandSlot {
  // Filled by the job's thread before the slot is handed over.
  SentBand band;
  // The slot's own areas.
  uint8_t* work;
  uint8_t* staging;
  // Filled by the worker.
  CompressedBand result;
  std::atomic<bool> done;  // written under the mutex; read without it only to spin on
};

}  // namespace

struct BandPipeline {
  platform::Mutex mutex;
  platform::ConditionVariable bandReady;  // workers wait for a slot to take
  platform::ConditionVariable bandDone;   // the job's thread waits for the head slot
  uint32_t slotCount = 0;
  // Counters of slots, never wrapping in a job's life: written <= taken <= handed.
  uint64_t written = 0, taken = 0, handed = 0;
  bool stopping = false;
  // Counts every task handed out, band handed over and stop: a thread spinning for work
  // watches it change. Written under the mutex.
  unsigned char apartFromTheMutex[64] = {};  // the spinners' lines apart from the others
  std::atomic<uint64_t> workEpoch{0};
  // A task the job's thread shares out while no band is in flight: body(context, i) for every
  // i below taskCount, each taken once. The parts are taken without the mutex, from a ticket of
  // the task's generation (high half) and the next part (low half): the job's thread writes
  // the task, then the ticket; a thread that read the task and then takes a part from the
  // ticket it read before has read that ticket's task, since a task is replaced only once all
  // of its parts are done. The parts done are counted in taskDone.
  std::atomic<void (*)(void*, uint32_t)> taskBody{nullptr};
  std::atomic<void*> taskContext{nullptr};
  std::atomic<uint32_t> taskCount{0};
  uint32_t taskGeneration = 0;  // the job's thread's own
  std::atomic<uint32_t> taskDone{0};
  std::atomic<uint64_t> taskTicket{0};
  // The job's thread has handed out a task and not yet waited for it (its own, not shared).
  bool taskOut = false;
  // A block copy the job's thread shares with the workers that are spinning for work: the
  // ticket holds the copy's generation (high 24 bits), its chunks (20 bits) and the next chunk
  // to take (low 20 bits), so that one load tells a thread whether a chunk is left and of which
  // copy; the places are written before the ticket and read after it.
  unsigned char apartFromTheEpoch[64] = {};
  std::atomic<uint64_t> copyTicket{0};
  std::atomic<uint8_t*> copyTo{nullptr};
  std::atomic<const uint8_t*> copyFrom{nullptr};
  std::atomic<std::size_t> copyBytes{0};
  std::atomic<std::size_t> copyFirstChunk{0};  // the first chunk's end, on a line of the target
  unsigned char apartFromTheTicket[64] = {};
  std::atomic<uint32_t> copyDone{0};      // chunks copied
  std::atomic<uint32_t> copySleepers{0};  // the job's thread asleep on copyDone, or about to be
  uint32_t copyGeneration = 0;            // the job's thread's own
  unsigned char apartFromTheCopy[64] = {};
  std::size_t bandBytes = 0;
  bool staging = false;
  // Working memory for the tasks, kept from task to task, freed with the pipeline.
  uint8_t* scratch = nullptr;
  std::size_t scratchBytes = 0;
  BandSlot slots[kMaxSlots] = {};
  platform::WorkerThreads threads;

  BandSlot& Slot(uint64_t n) { return slots[n % slotCount]; }
};

namespace {

// Takes the oldest band no thread has taken and compresses it into its slot: the mutex is held
// on entry and on return, not meanwhile.
void CompressNextBand(BandPipeline& pipe) {
  BandSlot& slot = pipe.Slot(pipe.taken++);
  pipe.mutex.unlock();
  const CompressedBand result = CompressSentBand(slot.work, slot.band);
  pipe.mutex.lock();
  slot.result = result;
  slot.done = true;
}

// What `take` returns, for memory the job can do without: when it comes back null, the requests
// it refused are not counted as the job's failures.
template <typename Take>
auto TakeSpareMemory(JobState& job, Take take) {
  const uint32_t failures = job.FailedAllocationCount;
  const std::size_t lastFailure = job.LastFailedAllocationBytes;
  auto taken = take();
  if (!taken) {
    job.FailedAllocationCount = failures;
    job.LastFailedAllocationBytes = lastFailure;
  }
  return taken;
}

bool TaskLeft(const BandPipeline& pipe) {
  const uint64_t ticket = pipe.taskTicket.load(std::memory_order_acquire);
  return pipe.taskBody.load(std::memory_order_relaxed) &&
         uint32_t(ticket) < pipe.taskCount.load(std::memory_order_relaxed);
}

// Takes and runs parts of the task until none is left (or none below `below`), without the
// mutex. The hand-out wakes every sleeping worker; the first part a thread takes wakes one more
// while parts are left, for a worker that fell asleep just after that.
void TakeTaskParts(BandPipeline& pipe, uint32_t below = UINT32_MAX) {
  uint32_t done = 0, count = 0;
  for (;;) {
    uint64_t ticket = pipe.taskTicket.load(std::memory_order_acquire);
    void (*const body)(void*, uint32_t) = pipe.taskBody.load(std::memory_order_relaxed);
    void* const context = pipe.taskContext.load(std::memory_order_relaxed);
    count = pipe.taskCount.load(std::memory_order_relaxed);
    if (!body || uint32_t(ticket) >= count || uint32_t(ticket) >= below) break;
    if (!pipe.taskTicket.compare_exchange_weak(ticket, ticket + 1, std::memory_order_acq_rel,
                                               std::memory_order_relaxed))
      continue;
    const uint32_t i = uint32_t(ticket);
    if (done == 0 && i + 1 < count) pipe.bandReady.NotifyOne();
    body(context, i);
    ++done;
  }
  // The parts done belong to the task still out: it is not replaced before they are counted.
  if (done && pipe.taskDone.fetch_add(done, std::memory_order_acq_rel) + done == count) {
    platform::MutexLock lock(pipe.mutex);
    pipe.bandDone.NotifyAll();
  }
}

constexpr std::size_t kCopyChunkBytes = std::size_t(16) << 10;
constexpr uint64_t kChunkMask = (uint64_t(1) << 20) - 1;

// Takes and copies chunks of the shared block copy until none is left; how many it copied.
uint32_t TakeCopyChunks(BandPipeline& pipe) {
  uint32_t done = 0, chunks = 0;
  for (;;) {
    uint64_t ticket = pipe.copyTicket.load(std::memory_order_acquire);
    chunks = uint32_t((ticket >> 20) & kChunkMask);
    const uint32_t chunk = uint32_t(ticket & kChunkMask);
    if (chunk >= chunks) break;
    uint8_t* const to = pipe.copyTo.load(std::memory_order_relaxed);
    const uint8_t* const from = pipe.copyFrom.load(std::memory_order_relaxed);
    const std::size_t bytes = pipe.copyBytes.load(std::memory_order_relaxed);
    const std::size_t first = pipe.copyFirstChunk.load(std::memory_order_relaxed);
    // The places read are this ticket's: they change only once every chunk of it is copied,
    // and then the ticket has changed too, so that the exchange fails.
    if (!pipe.copyTicket.compare_exchange_weak(ticket, ticket + 1, std::memory_order_acq_rel,
                                               std::memory_order_relaxed))
      continue;
    const std::size_t begin = chunk == 0 ? 0 : first + (chunk - 1) * kCopyChunkBytes;
    const std::size_t end = first + chunk * kCopyChunkBytes;
    std::memcpy(to + begin, from + begin, (end < bytes ? end : bytes) - begin);
    ++done;
  }
  if (done && pipe.copyDone.fetch_add(done, std::memory_order_seq_cst) + done == chunks &&
      pipe.copySleepers.load(std::memory_order_seq_cst) != 0)
    platform::WakeWaiters(pipe.copyDone);
  return done;
}

bool CopyLeft(const BandPipeline& pipe) {
  const uint64_t ticket = pipe.copyTicket.load(std::memory_order_acquire);
  return (ticket & kChunkMask) < ((ticket >> 20) & kChunkMask);
}

// A spin for work from a worker that found none; called and returning with the mutex held.
// Parts of a task and chunks of a copy that come meanwhile are taken at once, before the
// mutex. Whether any came.
bool SpinForWork(BandPipeline& pipe) {
  const uint64_t seen = pipe.workEpoch.load(std::memory_order_relaxed);
  pipe.mutex.unlock();
  const bool came =
      SpinUntil([&] { return pipe.workEpoch.load(std::memory_order_relaxed) != seen; });
  if (came) {
    gChunksOnWorkers.fetch_add(TakeCopyChunks(pipe), std::memory_order_relaxed);
    TakeTaskParts(pipe);
  }
  pipe.mutex.lock();
  return came;
}

void WorkerLoop(void* context) {
  BandPipeline& pipe = *static_cast<BandPipeline*>(context);
  pipe.mutex.lock();
  bool spun = false;  // the last look found nothing after a spin: sleep
  for (;;) {
    if (CopyLeft(pipe)) {
      pipe.mutex.unlock();
      gChunksOnWorkers.fetch_add(TakeCopyChunks(pipe), std::memory_order_relaxed);
      pipe.mutex.lock();
      spun = false;
      continue;
    }
    if (TaskLeft(pipe)) {
      pipe.mutex.unlock();
      TakeTaskParts(pipe);
      pipe.mutex.lock();
      spun = false;
      continue;
    }
    if (pipe.taken < pipe.handed) {
      spun = false;
      CompressNextBand(pipe);
      pipe.bandDone.NotifyAll();
      continue;
    }
    if (pipe.stopping) break;  // with nothing left to take
    if (!spun) {
      // After work found in the spin, the next look spins again.
      spun = !SpinForWork(pipe);
      continue;
    }
    spun = false;
    pipe.bandReady.Wait(pipe.mutex);
  }
  pipe.mutex.unlock();
}

void DestroyPipeline(BandPipeline* pipe) {
  if (!pipe) return;
  {
    platform::MutexLock lock(pipe->mutex);
    pipe->stopping = true;
    pipe->workEpoch.fetch_add(1, std::memory_order_relaxed);
  }
  pipe->bandReady.NotifyAll();
  pipe->threads.Join();
  for (uint32_t i = 0; i < pipe->slotCount; ++i) {
    platform::FreeBlock(pipe->slots[i].work);
    platform::FreeBlock(pipe->slots[i].staging);
  }
  platform::FreeBlock(pipe->scratch);
  pipe->~BandPipeline();
  platform::FreeBlock(pipe);
}

// A pipeline of `workers` threads for bands of `bandBytes`; null when its memory or not one
// thread could be had.
BandPipeline* CreatePipeline(uint32_t workers, std::size_t bandBytes, bool staging) {
  void* block = platform::AllocZeroed(sizeof(BandPipeline));
  if (!block) return nullptr;
  auto* pipe = new (block) BandPipeline;
  pipe->bandBytes = bandBytes;
  pipe->staging = staging;
  pipe->slotCount = kSlotsPerWorker * workers;
  for (uint32_t i = 0; i < pipe->slotCount; ++i) {
    BandSlot& slot = pipe->slots[i];
    slot.work = static_cast<uint8_t*>(platform::AllocZeroed(BandWorkAreaBytes(bandBytes)));
    slot.staging = staging ? static_cast<uint8_t*>(platform::AllocZeroed(bandBytes)) : nullptr;
    if (!slot.work || (staging && !slot.staging)) {
      DestroyPipeline(pipe);
      return nullptr;
    }
  }
  if (pipe->threads.Start(workers, WorkerLoop, pipe) == 0) {
    DestroyPipeline(pipe);
    return nullptr;
  }
  return pipe;
}

// The job's pipeline for bands of `bandBytes`, started or set up anew when the bands outgrew
// it; null on the plain path. The workers are something the job may do without: when their
// memory or threads cannot be had, the plain path prints the sheet, the job does not count
// that as a failure, and it does not ask again.
BandPipeline* JobPipeline(JobState& job, std::size_t bandBytes, bool staging) {
  if (job.WorkerThreads == 0 || bandBytes == 0) return nullptr;
  AwaitJobWorkers(job);
  BandPipeline* pipe = job.BandWorkers;
  if (pipe && (pipe->bandBytes < bandBytes || (staging && !pipe->staging))) {
    DestroyPipeline(pipe);
    pipe = job.BandWorkers = nullptr;
  }
  if (pipe) return pipe;
  pipe =
      TakeSpareMemory(job, [&] { return CreatePipeline(job.WorkerThreads, bandBytes, staging); });
  if (!pipe) job.WorkerThreads = 0;
  job.BandWorkers = pipe;
  return pipe;
}

// Waits for the head slot and writes its block.
void WriteHead(BandPipeline& pipe) {
  BandSlot& slot = pipe.Slot(pipe.written);
  {
    platform::MutexLock lock(pipe.mutex);
    // Rather than wait, the job's thread compresses the bands no worker has taken yet, the
    // head first when it is one of them: at a sheet's end that is one compressor more.
    while (!slot.done && pipe.taken < pipe.handed) {
      CompressNextBand(pipe);
      gBandsOnJobThreads.fetch_add(1, std::memory_order_relaxed);
    }
    if (!slot.done) {
      pipe.mutex.unlock();
      (void)SpinUntil([&] { return slot.done.load(std::memory_order_relaxed); });
      pipe.mutex.lock();
    }
    while (!slot.done) pipe.bandDone.Wait(pipe.mutex);
  }
  WriteCompressedBand(slot.work, slot.result, slot.band.rows, slot.band.bytesPerRow,
                      slot.band.index);
  ++pipe.written;
}

}  // namespace

void SetWorkerThreads(uint32_t count) {
  gWorkerThreads.store(count < kMaxWorkerThreads ? count : kMaxWorkerThreads,
                       std::memory_order_relaxed);
}
uint32_t WorkerThreadsSetting() { return gWorkerThreads.load(std::memory_order_relaxed); }
void LeaveBlockCopiesToWorkers(bool leave) {
  gCopiesLeftToWorkers.store(leave, std::memory_order_relaxed);
}
uint64_t BlockChunksCopiedOnWorkers() { return gChunksOnWorkers.load(std::memory_order_relaxed); }
uint64_t BandsCompressedOnJobThreads() {
  return gBandsOnJobThreads.load(std::memory_order_relaxed);
}

BandSink::BandSink(JobState& job, std::size_t bandBytes, bool staging)
    : job_(job), bandBytes_(bandBytes) {
  // The planes are the sheet's as drawn: nothing is still being drawn into them.
  AwaitJobWorkers(job);
  pipeline_ = JobPipeline(job, bandBytes, staging);
  if (pipeline_ || bandBytes == 0) return;
  work_ = JobBandWorkArea(job, BandWorkAreaBytes(bandBytes));
  if (staging) {
    staging_ = static_cast<uint8_t*>(platform::AllocZeroed(bandBytes));
    if (!staging_) work_ = nullptr;
  }
}

BandSink::~BandSink() {
  Flush();
  platform::FreeBlock(staging_);
}

uint8_t* BandSink::Staging() {
  if (!pipeline_) return staging_;
  // The tail slot's staging band is all zero once the slot was written: the worker cleared it.
  if (pipeline_->handed - pipeline_->written == pipeline_->slotCount) WriteHead(*pipeline_);
  return pipeline_->Slot(pipeline_->handed).staging;
}

void BandSink::Send(const SentBand& band) {
  if (!pipeline_) {
    if (!work_) return;
    WriteCompressedBand(work_, CompressSentBand(work_, band), band.rows, band.bytesPerRow,
                        band.index);
    return;
  }
  BandPipeline& pipe = *pipeline_;
  if (pipe.handed - pipe.written == pipe.slotCount) WriteHead(pipe);
  BandSlot& slot = pipe.Slot(pipe.handed);
  slot.band = band;
  slot.done = false;
  {
    platform::MutexLock lock(pipe.mutex);
    ++pipe.handed;
    pipe.workEpoch.fetch_add(1, std::memory_order_relaxed);
  }
  pipe.bandReady.NotifyOne();
}

void BandSink::Flush() {
  if (!pipeline_) return;
  while (pipeline_->written < pipeline_->handed) WriteHead(*pipeline_);
}

bool StartJobWorkers(JobState& job) {
  // Any pipeline of the job serves; a new one gets the areas of the job's bands (a poster's
  // staging bands are no larger than its chunks).
  if (!job.BandWorkers) JobPipeline(job, job.Planes[0].ChunkSize, job.PosterTiles != 0);
  return job.BandWorkers != nullptr;
}

void RunOnJobWorkers(JobState& job, uint32_t count, void (*body)(void*, uint32_t), void* context) {
  AwaitJobWorkers(job);
  if (count > 1 && StartJobWorkers(job)) {
    HandOutToJobWorkers(job, count, body, context);
    AwaitJobWorkers(job);
    return;
  }
  for (uint32_t i = 0; i < count; ++i) body(context, i);
}

bool HandOutToJobWorkers(JobState& job, uint32_t count, void (*body)(void*, uint32_t),
                         void* context) {
  AwaitJobWorkers(job);
  BandPipeline* pipe = job.BandWorkers;
  if (!pipe || count == 0) return false;
  {
    platform::MutexLock lock(pipe->mutex);
    pipe->taskBody.store(body, std::memory_order_relaxed);
    pipe->taskContext.store(context, std::memory_order_relaxed);
    pipe->taskCount.store(count, std::memory_order_relaxed);
    pipe->taskDone.store(0, std::memory_order_relaxed);
    ++pipe->taskGeneration;
    pipe->taskTicket.store(uint64_t(pipe->taskGeneration) << 32, std::memory_order_release);
    pipe->workEpoch.fetch_add(1, std::memory_order_relaxed);
  }
  pipe->taskOut = true;
  // Every sleeping worker at once when there are parts for them, rather than one waking the
  // next: a chain of wakes costs a wake's time for each link.
  if (count > 1)
    pipe->bandReady.NotifyAll();
  else
    pipe->bandReady.NotifyOne();
  return true;
}

void CopyBlockWithWorkers(JobState& job, uint8_t* to, std::span<const uint8_t> block) {
  BandPipeline* pipe = job.BandWorkers;
  if (!pipe || block.size() < kSharedCopyBytes || block.size() > kChunkMask * kCopyChunkBytes) {
    std::memcpy(to, block.data(), block.size());
    return;
  }
  // Chunks start on lines of the target, so that no two threads write one line.
  const std::size_t first =
      kCopyChunkBytes + (64 - reinterpret_cast<uintptr_t>(to + kCopyChunkBytes) % 64) % 64;
  const uint32_t chunks =
      first >= block.size()
          ? 1u
          : 1u + uint32_t((block.size() - first + kCopyChunkBytes - 1) / kCopyChunkBytes);
  pipe->copyTo.store(to, std::memory_order_relaxed);
  pipe->copyFrom.store(block.data(), std::memory_order_relaxed);
  pipe->copyBytes.store(block.size(), std::memory_order_relaxed);
  pipe->copyFirstChunk.store(first, std::memory_order_relaxed);
  pipe->copyDone.store(0, std::memory_order_relaxed);
  pipe->copyGeneration = (pipe->copyGeneration + 1) & 0xFFFFFFu;
  pipe->copyTicket.store((uint64_t(pipe->copyGeneration) << 40) | (uint64_t(chunks) << 20),
                         std::memory_order_release);
  if (gCopiesLeftToWorkers.load(std::memory_order_relaxed)) {
    // Every chunk to the workers, woken for it: a worker looks for chunks under the mutex
    // before it sleeps.
    {
      platform::MutexLock lock(pipe->mutex);
      pipe->workEpoch.fetch_add(1, std::memory_order_relaxed);
    }
    pipe->bandReady.NotifyAll();
  } else {
    // Seen by the workers that spin for work; none is woken for it.
    pipe->workEpoch.fetch_add(1, std::memory_order_relaxed);
    TakeCopyChunks(*pipe);
  }
  if (SpinUntil([&] { return pipe->copyDone.load(std::memory_order_acquire) >= chunks; })) return;
  pipe->copySleepers.fetch_add(1, std::memory_order_seq_cst);
  for (uint32_t seen; (seen = pipe->copyDone.load(std::memory_order_seq_cst)) < chunks;)
    platform::SleepWhileEqual(pipe->copyDone, seen);
  pipe->copySleepers.fetch_sub(1, std::memory_order_relaxed);
}

void TakeJobTaskParts(JobState& job, uint32_t below) {
  BandPipeline* pipe = job.BandWorkers;
  if (pipe && pipe->taskOut) TakeTaskParts(*pipe, below);
}

void AwaitJobTask(JobState& job) {
  BandPipeline* pipe = job.BandWorkers;
  if (!pipe || !pipe->taskOut) return;
  // The job's thread takes the parts still left, and then waits for the ones running.
  TakeTaskParts(*pipe);
  const uint32_t count = pipe->taskCount.load(std::memory_order_relaxed);
  (void)SpinUntil([&] { return pipe->taskDone.load(std::memory_order_acquire) >= count; });
  pipe->mutex.lock();
  while (pipe->taskDone.load(std::memory_order_acquire) < count) pipe->bandDone.Wait(pipe->mutex);
  pipe->taskBody.store(nullptr, std::memory_order_relaxed);
  pipe->mutex.unlock();
  pipe->taskOut = false;
}

uint8_t* JobWorkerScratch(JobState& job, std::size_t bytes) {
  BandPipeline* pipe = job.BandWorkers;
  if (!pipe) return nullptr;
  AwaitJobWorkers(job);
  if (pipe->scratchBytes >= bytes) return pipe->scratch;
  platform::FreeBlock(pipe->scratch);
  pipe->scratch =
      TakeSpareMemory(job, [bytes] { return static_cast<uint8_t*>(platform::AllocZeroed(bytes)); });
  pipe->scratchBytes = pipe->scratch ? bytes : 0;
  return pipe->scratch;
}

void ReleaseBandPipeline(JobState& job) {
  AwaitJobWorkers(job);
  DestroyPipeline(job.BandWorkers);
  job.BandWorkers = nullptr;
}

}  // namespace tarn5
