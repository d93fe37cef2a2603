// Zero-filled heap blocks: what the job's blocks (job state, settings copy, display-list
// buffer, glyphs, tiles) are allocated from. Null when the memory is not there.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tarn5::platform {

void* AllocZeroed(std::size_t bytes);
void FreeBlock(void* block);  // null is allowed

// A request that fails is counted against the job being served (its FailedAllocationCount and
// LastFailedAllocationBytes); with no job being served it is only refused.

// Owns one heap block; frees it on destruction.
template <typename T>
class HeapBlock {
 public:
  HeapBlock() noexcept = default;
  explicit HeapBlock(std::size_t count) noexcept
      : block_(static_cast<T*>(AllocZeroed(count * sizeof(T)))), count_(block_ ? count : 0) {}
  HeapBlock(const HeapBlock&) = delete;
  HeapBlock& operator=(const HeapBlock&) = delete;
  HeapBlock(HeapBlock&& other) noexcept : block_(other.block_), count_(other.count_) {
    other.block_ = nullptr;
    other.count_ = 0;
  }
  HeapBlock& operator=(HeapBlock&& other) noexcept {
    if (this != &other) {
      FreeBlock(block_);
      block_ = other.block_;
      count_ = other.count_;
      other.block_ = nullptr;
      other.count_ = 0;
    }
    return *this;
  }
  ~HeapBlock() { FreeBlock(block_); }
  T* get() const noexcept { return block_; }
  std::size_t size() const noexcept { return count_; }
  explicit operator bool() const noexcept { return block_ != nullptr; }

 private:
  T* block_ = nullptr;
  std::size_t count_ = 0;
};

// Test seam: while one of these lives, AllocZeroed fails (returns null) as planned. Counting
// starts when the object is made; calls that fail still count. Overrides do not nest.
// A large zero-filled block straight from the system, between two inaccessible guard pages:
// its pages cost nothing until first touched, so a block that is mostly never used (the
// display-list buffer of a short page) is neither cleared nor faulted in as a whole. Freed
// with FreePages and the same size; null is allowed there. Fails as AllocZeroed does.
void* AllocZeroedPages(std::size_t bytes);
void FreePages(void* block, std::size_t bytes);

// Test seam: while one of these lives, AllocZeroed and AllocZeroedPages fail (returns null) as
// planned. Counting starts when the object is made; calls that fail still count. Overrides do not
// nest.
struct AllocationFailurePlan {
  bool failAll = false;
  uint32_t failFrom = 0;             // 1-based: this call and every later one fail; 0 = off
  uint32_t failOnly = 0;             // 1-based: this call alone fails; 0 = off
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
