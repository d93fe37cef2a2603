/*
 * Locks and unlocks a pthread mutex that lives in the raw bytes of a Mutex object.
 */
#include "platform/mutex.h"

#include <pthread.h>

#include <cstring>

namespace tarn5::platform {
namespace {

pthread_mutex_t* Native(unsigned char* storage) {
  // These limits repeat the size and alignment of storage_ in the header, so change both together.
  static_assert(sizeof(pthread_mutex_t) <= 64 && alignof(pthread_mutex_t) <= 16);
  return reinterpret_cast<pthread_mutex_t*>(storage);
}

}  // namespace

void Mutex::lock() noexcept { (void)pthread_mutex_lock(Native(storage_)); }
void Mutex::unlock() noexcept { (void)pthread_mutex_unlock(Native(storage_)); }

bool MutexStartsZeroed() {
  const pthread_mutex_t initial = PTHREAD_MUTEX_INITIALIZER;
  const unsigned char zeros[sizeof initial] = {};
  return std::memcmp(&initial, zeros, sizeof initial) == 0;
}

}  // namespace tarn5::platform
