// Threads for a job's background work: a condition variable to wait on with the module's
// Mutex, and a fixed set of threads that all run one function until it returns, joined when
// the set goes. Nothing here throws: a thread that cannot be started is simply not there.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/mutex.h"

namespace tarn5::platform {

class ConditionVariable {
 public:
  ConditionVariable() noexcept;
  ~ConditionVariable();
  ConditionVariable(const ConditionVariable&) = delete;
  ConditionVariable& operator=(const ConditionVariable&) = delete;
  // `mutex` is locked by the caller; it is released while waiting and locked again after.
  void Wait(Mutex& mutex) noexcept;
  void NotifyOne() noexcept;
  void NotifyAll() noexcept;

 private:
  alignas(16) unsigned char storage_[64] = {};
};

// Tells the processor that the thread is waiting in a loop for another thread's write, so that
// the loop costs little of the core and leaves it quickly once the write comes.
inline void CpuPause() noexcept {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// Microseconds of a clock that only goes forward, for bounding a spin.
uint64_t MonotonicMicroseconds() noexcept;

// Sleeps while `word` holds `expected` (at once back when it no longer does); may also come
// back for no reason, so the caller looks again. WakeWaiters wakes every thread asleep on it.
void SleepWhileEqual(const std::atomic<uint32_t>& word, uint32_t expected) noexcept;
void WakeWaiters(const std::atomic<uint32_t>& word) noexcept;

class WorkerThreads {
 public:
  static constexpr uint32_t kMaxThreads = 64;
  WorkerThreads() noexcept = default;
  // Joins every thread: the caller has told them to return.
  ~WorkerThreads() { Join(); }
  WorkerThreads(const WorkerThreads&) = delete;
  WorkerThreads& operator=(const WorkerThreads&) = delete;
  // Starts up to `count` threads (at most kMaxThreads) running body(context); returns how many
  // started, which may be fewer (none when the system has no thread to give).
  uint32_t Start(uint32_t count, void (*body)(void*), void* context) noexcept;
  // Waits for every started thread to return.
  void Join() noexcept;
  uint32_t Count() const noexcept { return count_; }

 private:
  static void* Run(void* set);
  void (*body_)(void*) = nullptr;
  void* context_ = nullptr;
  unsigned long threads_[kMaxThreads] = {};  // the system's thread ids
  uint32_t count_ = 0;
};

}  // namespace tarn5::platform
