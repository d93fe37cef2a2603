#include "platform/virtual_memory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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

// What a huge-page control file of the system selects: the word it shows in brackets.
enum class HugeMode { kAbsent, kAlways, kAdvised, kInherit, kNever };

// Reads a small text file of the system into `text`: the real call, not the table in force,
// since what it finds is kept for the life of the process. False when it cannot be read.
bool ReadSystemText(const char* path, char (&text)[128]) {
  const SystemCalls& sys = RealSystemCalls();
  const int fd = sys.openat(AT_FDCWD, path, O_RDONLY | O_CLOEXEC, 0);
  if (fd < 0) return false;
  const ssize_t n = sys.read(fd, text, sizeof text - 1);
  sys.close(fd);
  if (n <= 0) return false;
  text[n] = 0;
  return true;
}

HugeMode ReadHugeMode(const char* path) {
  char text[128];
  if (!ReadSystemText(path, text)) return HugeMode::kAbsent;
  if (std::strstr(text, "[always]")) return HugeMode::kAlways;
  if (std::strstr(text, "[madvise]")) return HugeMode::kAdvised;
  if (std::strstr(text, "[inherit]")) return HugeMode::kInherit;
  return HugeMode::kNever;
}

// The size of the huge pages a region marked for them gets, or 0. A region is only marked,
// never forced, so the system's setting "always" or "madvise" both give them.
std::size_t FindHugePageSize() {
  constexpr const char* kControls = "/sys/kernel/mm/transparent_hugepage/";
  char path[160];
  std::snprintf(path, sizeof path, "%shpage_pmd_size", kControls);
  char text[128];
  if (!ReadSystemText(path, text)) return 0;
  const unsigned long long size = std::strtoull(text, nullptr, 10);
  const std::size_t page = PageSize();
  if (size <= page || size > (std::size_t(1) << 30) || (size & (size - 1)) || size % page) return 0;
  std::snprintf(path, sizeof path, "%senabled", kControls);
  const HugeMode all = ReadHugeMode(path);
  // Systems that set each size of huge page on its own may keep this one from the rest.
  std::snprintf(path, sizeof path, "%shugepages-%llukB/enabled", kControls, size >> 10);
  HugeMode mode = ReadHugeMode(path);
  if (mode == HugeMode::kAbsent || mode == HugeMode::kInherit) mode = all;
  return mode == HugeMode::kAlways || mode == HugeMode::kAdvised ? std::size_t(size) : 0;
}

// The address space a region of `bytes` from ReserveHugeRegion takes: whole huge pages, so
// that its last span ends on a huge page's boundary as the system's alignment of large
// reservations expects. 0 when it is an ordinary region.
std::size_t HugeReservation(std::size_t bytes, std::size_t huge) {
  if (!huge || bytes < huge || bytes > SIZE_MAX - 2 * huge) return 0;
  return std::size_t(RoundUp(bytes, huge));
}

}  // namespace

std::size_t HugePageSize() {
  static const std::size_t huge = FindHugePageSize();
  return huge;
}

void* ReserveHugeRegion(std::size_t bytes) {
  const std::size_t huge = HugePageSize();
  const std::size_t whole = HugeReservation(bytes, huge);
  if (!whole) return ReserveRegion(bytes);
  const int flags = MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE;
  // The system aligns a reservation of whole huge pages by itself; where it does not, a larger
  // one is cut down to the aligned part.
  void* p = Sys().mmap(nullptr, whole, PROT_NONE, flags, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  auto start = reinterpret_cast<std::uintptr_t>(p);
  if (start % huge) {
    (void)Sys().munmap(p, whole);
    p = Sys().mmap(nullptr, whole + huge, PROT_NONE, flags, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    const auto raw = reinterpret_cast<std::uintptr_t>(p);
    start = RoundUp(raw, huge);
    if (start > raw) (void)Sys().munmap(p, start - raw);
    if (raw + huge > start)
      (void)Sys().munmap(reinterpret_cast<void*>(start + whole), raw + huge - start);
    p = reinterpret_cast<void*>(start);
  }
  // Without the mark the region still works, in small pages.
  (void)Sys().madvise(p, whole, MADV_HUGEPAGE);
  return p;
}

bool ReleaseHugeRegion(void* address, std::size_t bytes) {
  const std::size_t whole = HugeReservation(bytes, HugePageSize());
  const std::size_t reserved = whole ? whole : bytes;
  if (ReleaseRegion(address, reserved)) return true;
  // The memory still goes back, all of the reservation's, the parts of huge pages that no
  // commit asked for included.
  if (address && reserved) (void)DecommitRange(address, reserved);
  return false;
}

bool CommitRangeInFreshSpan(void* span, void* address, std::size_t bytes) {
  const std::size_t huge = HugePageSize();
  const auto s = reinterpret_cast<std::uintptr_t>(span);
  const auto a = reinterpret_cast<std::uintptr_t>(address);
  if (!huge || !span || s % huge || !address || a < s || bytes > s + huge - a)
    return CommitRange(address, bytes);
  if (bytes == 0) return true;
  const std::size_t page = PageSize();
  const std::uintptr_t first = RoundDown(a, page);
  const std::uintptr_t end = RoundUp(a + bytes, page);
  // The first write into the span, while all of it is usable, brings in a huge page; the rest
  // of the span is then fenced off again, its memory kept, so that a stray write into a part
  // not committed still faults.
  if (Sys().mprotect(span, huge, PROT_READ | PROT_WRITE) != 0) return false;
  FaultInWritable(reinterpret_cast<void*>(first), end - first, page);
  // Should a fence fail to go up again, that part stays usable: it holds zeroed memory that
  // its own commit will find, so nothing is lost but the fault on a stray write.
  if (first > s) (void)Sys().mprotect(span, first - s, PROT_NONE);
  if (end < s + huge) (void)Sys().mprotect(reinterpret_cast<void*>(end), s + huge - end, PROT_NONE);
  return true;
}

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
