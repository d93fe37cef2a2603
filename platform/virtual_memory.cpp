#include "platform/virtual_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

#include "platform/system_calls.h"

namespace tarn5::platform {
namespace {

std::uintptr_t RoundDown(std::uintptr_t v, std::size_t page) { return v & ~(page - 1); }
std::uintptr_t RoundUp(std::uintptr_t v, std::size_t page) {
  return (v + page - 1) & ~(std::uintptr_t(page) - 1);
}

// The whole pages lying inside [address, address + bytes): what may be given up without
// touching a page shared with a neighbouring range.
struct PageSpan {
  void* first;
  std::size_t bytes;
  bool valid;  // false when the range wraps the address space
};

PageSpan WholePagesInside(void* address, std::size_t bytes, std::size_t page) {
  const auto start = reinterpret_cast<std::uintptr_t>(address);
  if (bytes > UINTPTR_MAX - start) return {nullptr, 0, false};
  const std::uintptr_t first = RoundUp(start, page);
  const std::uintptr_t end = RoundDown(start + bytes, page);
  return {reinterpret_cast<void*>(first), end > first ? end - first : 0, true};
}

// Maps every page of the range writable now. A page first reached by a read would get the
// shared zero page and then, at the first write, a copy-on-write fault whose TLB flush reaches
// every core the process runs on; drawing reads a plane before it writes it. A locked
// compare-exchange of zero for zero is a write access even when the byte is not zero, so each
// page faults in writable at once, and a page shared with a neighbouring chunk keeps its bytes.
// (An atomic add of zero would do, but compilers turn it into a plain load.) The kernel's
// populate advice would save the traps, but it holds the address-space lock while it clears the
// pages, and with jobs on several threads every other job's commit then waits for it; a write
// fault locks only the range it lies in.
void FaultInWritable(void* first, std::size_t bytes, std::size_t page) {
  auto* bytesAt = static_cast<unsigned char*>(first);
  for (std::size_t i = 0; i < bytes; i += page) {
    unsigned char expected = 0;
    __atomic_compare_exchange_n(bytesAt + i, &expected, static_cast<unsigned char>(0), false,
                                __ATOMIC_RELAXED, __ATOMIC_RELAXED);
  }
}

// Makes every page the range touches readable and writable; `inWritable` also faults them in.
bool MakeUsable(void* address, std::size_t bytes, bool inWritable) {
  if (address == nullptr) return false;
  if (bytes == 0) return true;
  const std::size_t page = PageSize();
  const auto start = reinterpret_cast<std::uintptr_t>(address);
  if (bytes > UINTPTR_MAX - start - page) return false;
  const std::uintptr_t first = RoundDown(start, page);
  const std::uintptr_t end = RoundUp(start + bytes, page);
  void* p = reinterpret_cast<void*>(first);
  if (Sys().mprotect(p, end - first, PROT_READ | PROT_WRITE) != 0) return false;
  if (inWritable) FaultInWritable(p, end - first, page);
  return true;
}

}  // namespace

std::size_t PageSize() {
  static const std::size_t page = [] {
    const long p = ::sysconf(_SC_PAGESIZE);
    return p > 0 ? std::size_t(p) : std::size_t(4096);
  }();
  return page;
}

void* ReserveRegion(std::size_t bytes) {
  if (bytes == 0 || bytes > SIZE_MAX - PageSize()) return nullptr;
  void* p =
      Sys().mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  return p == MAP_FAILED ? nullptr : p;
}

bool CommitRange(void* address, std::size_t bytes) { return MakeUsable(address, bytes, true); }

bool CommitRangeOnTouch(void* address, std::size_t bytes) {
  return MakeUsable(address, bytes, false);
}

bool DecommitRange(void* address, std::size_t bytes) {
  if (address == nullptr) return false;
  const PageSpan pages = WholePagesInside(address, bytes, PageSize());
  if (!pages.valid) return false;
  if (!pages.bytes) return true;  // no whole page inside: kept until its neighbour goes
  // DONTNEED drops the pages now (they read zero when next touched); PROT_NONE makes a stray
  // write into a decommitted range fault instead of silently committing memory again.
  if (Sys().madvise(pages.first, pages.bytes, MADV_DONTNEED) != 0) return false;
  return Sys().mprotect(pages.first, pages.bytes, PROT_NONE) == 0;
}

bool OfferRange(void* address, std::size_t bytes) {
  if (address == nullptr) return false;
  const PageSpan pages = WholePagesInside(address, bytes, PageSize());
  if (!pages.valid) return false;
  return !pages.bytes || Sys().madvise(pages.first, pages.bytes, MADV_FREE) == 0;
}

bool ReleaseRegion(void* address, std::size_t bytes) {
  if (address == nullptr) return true;
  if (bytes == 0) return false;
  return Sys().munmap(address, bytes) == 0;
}

}  // namespace tarn5::platform
