// Zero-filled heap blocks: what the job's blocks (job state, settings copy, display-list
// buffer, glyphs, tiles) are allocated from. Null when the memory is not there.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tarn5::platform {

void* AllocZeroed(std::size_t bytes);
void FreeBlock(void* block);  // null is allowed

// Test seam: while one of these lives, AllocZeroed fails (returns null) as planned. Counting
// starts when the object is made; calls that fail still count. Overrides do not nest.
struct AllocationFailurePlan {
  bool failAll = false;
  uint32_t failFrom = 0;             // 1-based: this call and every later one fail; 0 = off
  std::size_t failAbove = SIZE_MAX;  // requests larger than this many bytes fail
};

class ScopedAllocationFailure {
 public:
  explicit ScopedAllocationFailure(const AllocationFailurePlan& plan);
  ~ScopedAllocationFailure();
  ScopedAllocationFailure(const ScopedAllocationFailure&) = delete;
  ScopedAllocationFailure& operator=(const ScopedAllocationFailure&) = delete;
  // Calls made (successful or not) since the object was made.
  uint32_t Calls() const;
  uint32_t Failures() const;
};

}  // namespace tarn5::platform
