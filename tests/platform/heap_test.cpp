#include "platform/heap.h"

#include <gtest/gtest.h>

#include <cstring>

#include <cerrno>
#include <cstdint>
#include <memory>

#include "include/job_state.h"
#include "platform/system_calls.h"

namespace tarn5::platform {
namespace {

TEST(Heap, BlocksAreZeroFilledAndZeroBytesStillYieldABlock) {
  for (std::size_t size :
       {std::size_t(0), std::size_t(1), std::size_t(4096), std::size_t(1) << 22}) {
    auto* p = static_cast<uint8_t*>(AllocZeroed(size));
    ASSERT_NE(p, nullptr) << size;
    for (std::size_t i = 0; i < size; ++i) ASSERT_EQ(p[i], 0) << size << " at " << i;
    FreeBlock(p);
  }
  FreeBlock(nullptr);
}

TEST(Heap, FailurePlans) {
  struct Case {
    const char* name;
    AllocationFailurePlan plan;
    std::size_t sizes[4];
    bool expectNull[4];
  };
  // clang-format off
  const Case cases[] = {
      {"all", {.failAll = true}, {1, 2, 3, 4}, {true, true, true, true}},
      {"from the third", {.failFrom = 3}, {1, 2, 3, 4}, {false, false, true, true}},
      {"the second only", {.failOnly = 2}, {1, 2, 3, 4}, {false, true, false, false}},
      {"above 4 MB less one", {.failAbove = 4194303}, {16, 4194304, 4194303, 1}, {false, true, false, false}},
      {"none", {}, {1, 2, 3, 4}, {false, false, false, false}},
  };
  // clang-format on
  // Failed requests are counted against the job being served.
  auto job = std::make_unique<JobState>();
  CurrentJob = job.get();
  for (const Case& c : cases) {
    ScopedAllocationFailure failing(c.plan);
    const uint32_t failedBefore = job->FailedAllocationCount;
    uint32_t nulls = 0;
    for (int i = 0; i < 4; ++i) {
      void* p = AllocZeroed(c.sizes[i]);
      EXPECT_EQ(p == nullptr, c.expectNull[i]) << c.name << " call " << i + 1;
      if (!p) {
        ++nulls;
        EXPECT_EQ(job->LastFailedAllocationBytes, c.sizes[i]) << c.name;
      }
      FreeBlock(p);
    }
    EXPECT_EQ(failing.Calls(), 4u) << c.name;
    // The job's count of failed requests is what an entry point looks at.
    EXPECT_EQ(job->FailedAllocationCount - failedBefore, nulls) << c.name;
  }
  CurrentJob = nullptr;
  // The plan ends with its scope.
  void* p = AllocZeroed(8);
  EXPECT_NE(p, nullptr);
  FreeBlock(p);
}

// Blocks of every size read zero, also when they reuse what an earlier block of the same size
// left behind (large ones are mappings of their own, small ones come from the heap).
TEST(Heap, BlocksReadZeroEvenWhereAnEarlierBlockWrote) {
  for (std::size_t bytes : {std::size_t(1), std::size_t(100), std::size_t(99208),
                            std::size_t(1) << 20, std::size_t(4194304)}) {
    for (int round = 0; round < 3; ++round) {
      auto* p = static_cast<uint8_t*>(AllocZeroed(bytes));
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 16, 0u);
      for (std::size_t i = 0; i < bytes; i += 997) ASSERT_EQ(p[i], 0) << bytes << " " << i;
      ASSERT_EQ(p[bytes - 1], 0);
      std::memset(p, 0xA5, bytes);
      FreeBlock(p);
    }
  }
}

TEST(Heap, SystemRefusalGivesNull) {
  SystemCalls calls = RealSystemCalls();
  calls.calloc = [](std::size_t, std::size_t) -> void* {
    errno = ENOMEM;
    return nullptr;
  };
  ScopedSystemCalls seam(calls);
  EXPECT_EQ(AllocZeroed(100), nullptr);
}

}  // namespace
}  // namespace tarn5::platform
