/*
 * Implements waiting, waking and thread start-up on POSIX threads and the Linux futex call. A set
 * stores one body and context before creating threads, and each thread enters through a static
 * function that reads them back from the set. The set must therefore stay in place until Join has
 * brought its count to zero.
 */
#include "platform/worker_threads.h"

#include <linux/futex.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

namespace tarn5::platform {
namespace {

pthread_cond_t* NativeCondition(unsigned char* storage) {
  // The header reserves 64 bytes aligned to 16; a platform needing more fails to build instead of
  // overrunning them.
  static_assert(sizeof(pthread_cond_t) <= 64 && alignof(pthread_cond_t) <= 16);
  return reinterpret_cast<pthread_cond_t*>(storage);
}

static_assert(sizeof(pthread_t) <= sizeof(unsigned long));

// The worker's bounded stack: the band encoders keep their tables on it.
constexpr std::size_t kStackBytes = std::size_t(1) << 20;

}  // namespace

ConditionVariable::ConditionVariable() noexcept {
  (void)pthread_cond_init(NativeCondition(storage_), nullptr);
}
ConditionVariable::~ConditionVariable() { (void)pthread_cond_destroy(NativeCondition(storage_)); }
void ConditionVariable::Wait(Mutex& mutex) noexcept {
  (void)pthread_cond_wait(NativeCondition(storage_),
                          reinterpret_cast<pthread_mutex_t*>(mutex.storage_));
}
void ConditionVariable::NotifyOne() noexcept {
  (void)pthread_cond_signal(NativeCondition(storage_));
}
void ConditionVariable::NotifyAll() noexcept {
  (void)pthread_cond_broadcast(NativeCondition(storage_));
}

uint64_t MonotonicMicroseconds() noexcept {
  struct timespec now {};
  (void)clock_gettime(CLOCK_MONOTONIC, &now);
  // Part microseconds are dropped: 2 s and 1,500,999 ns give 2,001,500.
  return uint64_t(now.tv_sec) * 1000000u + uint64_t(now.tv_nsec) / 1000u;
}

// The futex word is the atomic's own 32 bits.
static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t));

// The kernel compares the word with `expected` as it queues the thread, so a change made just
// before the call is not slept through. There is no timeout: change the word first, then call
// WakeWaiters.
void SleepWhileEqual(const std::atomic<uint32_t>& word, uint32_t expected) noexcept {
  (void)syscall(SYS_futex, reinterpret_cast<const uint32_t*>(&word), FUTEX_WAIT_PRIVATE, expected,
                nullptr, nullptr, 0);
}

void WakeWaiters(const std::atomic<uint32_t>& word) noexcept {
  (void)syscall(SYS_futex, reinterpret_cast<const uint32_t*>(&word), FUTEX_WAKE_PRIVATE, INT32_MAX,
                nullptr, nullptr, 0);
}

void* WorkerThreads::Run(void* set) {
  const auto* self = static_cast<const WorkerThreads*>(set);
  self->body_(self->context_);
  return nullptr;
}

// `count` is a total, not an addition: with 3 threads running, asking for 5 creates 2 and returns
// 5.
uint32_t WorkerThreads::Start(uint32_t count, void (*body)(void*), void* context) noexcept {
  // Threads already running keep the body they were started with.
  if (count_ == 0) body_ = body, context_ = context;
  pthread_attr_t attributes;
  const bool attributed = pthread_attr_init(&attributes) == 0;
  if (attributed) (void)pthread_attr_setstacksize(&attributes, kStackBytes);
  while (count_ < count && count_ < kMaxThreads) {
    pthread_t thread;
    // The first failure ends the loop; threads already created stay counted, so Join still waits
    // for them.
    if (pthread_create(&thread, attributed ? &attributes : nullptr, Run, this) != 0) break;
    threads_[count_++] = static_cast<unsigned long>(thread);
  }
  if (attributed) (void)pthread_attr_destroy(&attributes);
  return count_;
}

// Leaves the count at zero, so a second call does nothing and Start may then take a new body.
void WorkerThreads::Join() noexcept {
  while (count_ > 0) (void)pthread_join(static_cast<pthread_t>(threads_[--count_]), nullptr);
}

}  // namespace tarn5::platform
