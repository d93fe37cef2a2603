#include "platform/heap.h"

#include <sys/mman.h>

#include <atomic>

#include "include/job_state.h"
#include "platform/system_calls.h"
#include "platform/virtual_memory.h"

namespace tarn5::platform {
namespace {

struct FailureState {
  std::atomic<bool> active{false};
  AllocationFailurePlan plan;
  std::atomic<uint32_t> calls{0};
  std::atomic<uint32_t> failures{0};
};

FailureState gFailure;
// Counts a failed request against the job being served, whose entry point looks at the count.
void CountFailure(std::size_t bytes) {
  if (JobState* job = CurrentJob) {
    ++job->FailedAllocationCount;
    job->LastFailedAllocationBytes = bytes;
  }
}

bool PlannedToFail(std::size_t bytes) {
  if (!gFailure.active.load(std::memory_order_acquire)) return false;
  const uint32_t n = gFailure.calls.fetch_add(1, std::memory_order_relaxed) + 1;
  const AllocationFailurePlan& plan = gFailure.plan;
  const bool fail = plan.failAll || (plan.failFrom != 0 && n >= plan.failFrom) ||
                    plan.failOnly == n || bytes > plan.failAbove;
  if (fail) gFailure.failures.fetch_add(1, std::memory_order_relaxed);
  return fail;
}

// Every block starts with its own size, so that FreeBlock knows how it was taken. Large blocks
// (the display-list buffer) are mapped on their own: their pages stay untouched, and free,
// until written. From the heap, a block that reuses memory an earlier job gave back has to be
// cleared in full by calloc, so from a process's third job on every job would touch and hold
// all 4 MB of its display-list buffer however little of it the job used. Under the sanitizers
// every block comes from the heap, so that their leak check sees them all.
struct BlockHeader {
  std::size_t bytes;   // what the caller asked for
  std::size_t mapped;  // 1 when the block is a mapping of its own
};
constexpr std::size_t kHeader = 16;  // keeps the heap's 16-byte alignment
static_assert(sizeof(BlockHeader) <= kHeader);
constexpr std::size_t kMappedFrom = std::size_t(1) << 20;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kMapLargeBlocks = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer)
constexpr bool kMapLargeBlocks = false;
#else
constexpr bool kMapLargeBlocks = true;
#endif
#else
constexpr bool kMapLargeBlocks = true;
#endif

void* TakeBlock(std::size_t bytes) {
  if (bytes > SIZE_MAX - 2 * kHeader - 4096) return nullptr;
  void* base = nullptr;
  bool mapped = false;
  if (kMapLargeBlocks && bytes >= kMappedFrom) {
    void* p = Sys().mmap(nullptr, bytes + kHeader, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p != MAP_FAILED) base = p, mapped = true;
  } else {
    base = Sys().calloc(1, bytes + kHeader);
  }
  if (!base) return nullptr;
  auto* header = static_cast<BlockHeader*>(base);
  header->bytes = bytes;
  header->mapped = mapped ? 1 : 0;
  return static_cast<uint8_t*>(base) + kHeader;
}

}  // namespace

void* AllocZeroed(std::size_t bytes) {
  // A zero-byte request still yields a block, so that null always means failure.
  void* block = PlannedToFail(bytes) ? nullptr : TakeBlock(bytes == 0 ? 1 : bytes);
  if (block == nullptr) CountFailure(bytes);
  return block;
}

void FreeBlock(void* block) {
  if (block == nullptr) return;
  void* base = static_cast<uint8_t*>(block) - kHeader;
  const auto* header = static_cast<const BlockHeader*>(base);
  if (header->mapped)
    (void)Sys().munmap(base, header->bytes + kHeader);
  else
    Sys().free(base);
}

namespace {

void* MapZeroedPages(std::size_t bytes) {
  if (PlannedToFail(bytes)) return nullptr;
  if (bytes == 0) bytes = 1;  // still a block, so that null always means failure
  const std::size_t page = PageSize();
  if (bytes > SIZE_MAX - 3 * page) return nullptr;
  const std::size_t inside = (bytes + page - 1) / page * page;
  auto* region = static_cast<uint8_t*>(ReserveRegion(inside + 2 * page));
  if (!region) return nullptr;
  // Touched as used: a short page writes a few pages of the display-list buffer.
  if (!CommitRangeOnTouch(region + page, bytes)) {
    ReleaseRegion(region, inside + 2 * page);
    return nullptr;
  }
  return region + page;
}

}  // namespace

void* AllocZeroedPages(std::size_t bytes) {
  // Counted as a failed allocation like any other, so the entry point tells of no memory.
  void* block = MapZeroedPages(bytes);
  if (block == nullptr) CountFailure(bytes);
  return block;
}

void FreePages(void* block, std::size_t bytes) {
  if (block == nullptr) return;
  if (bytes == 0) bytes = 1;
  const std::size_t page = PageSize();
  const std::size_t inside = (bytes + page - 1) / page * page;
  ReleaseRegion(static_cast<uint8_t*>(block) - page, inside + 2 * page);
}

ScopedAllocationFailure::ScopedAllocationFailure(const AllocationFailurePlan& plan) {
  gFailure.plan = plan;
  gFailure.calls.store(0, std::memory_order_relaxed);
  gFailure.failures.store(0, std::memory_order_relaxed);
  gFailure.active.store(true, std::memory_order_release);
}

ScopedAllocationFailure::~ScopedAllocationFailure() {
  gFailure.active.store(false, std::memory_order_release);
}

uint32_t ScopedAllocationFailure::Calls() const { return gFailure.calls.load(); }
uint32_t ScopedAllocationFailure::Failures() const { return gFailure.failures.load(); }

}  // namespace tarn5::platform
