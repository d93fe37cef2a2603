// A mutex that cannot throw: std::mutex reports a failed lock by an exception, which must not
// cross the module's C functions. The system's mutex lives in the object's storage, which
// starts zeroed, as the system's static initializer leaves it (platform/mutex.cpp checks).
#pragma once

namespace tarn5::platform {

class ConditionVariable;

class Mutex {
 public:
  constexpr Mutex() noexcept = default;
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;
  // A default mutex, never locked twice by one thread, cannot fail to lock.
  void lock() noexcept;
  void unlock() noexcept;

 private:
  friend class ConditionVariable;  // waits with the system's mutex
  alignas(16) unsigned char storage_[64] = {};
};

class MutexLock {
 public:
  explicit MutexLock(Mutex& mutex) noexcept : mutex_(mutex) { mutex_.lock(); }
  ~MutexLock() { mutex_.unlock(); }
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

 private:
  Mutex& mutex_;
};

// Whether the system's static initializer is all zero bytes, as Mutex's storage starts.
bool MutexStartsZeroed();

}  // namespace tarn5::platform
