#include "platform/mutex.h"

#include <gtest/gtest.h>

#include <thread>

namespace tarn5::platform {
namespace {

// The module's mutexes start as zeroed storage; the system's initializer must be just that.
TEST(Mutex, StartsAsTheSystemsInitializerAndExcludes) {
  EXPECT_TRUE(MutexStartsZeroed());
  static Mutex m;
  static int counter = 0;
  auto add = [] {
    for (int i = 0; i < 10000; ++i) {
      MutexLock lock(m);
      ++counter;
    }
  };
  std::thread other(add);
  add();
  other.join();
  EXPECT_EQ(counter, 20000);
}

}  // namespace
}  // namespace tarn5::platform
