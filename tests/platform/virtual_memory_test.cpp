#include "platform/virtual_memory.h"

#include <sys/mman.h>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/system_calls.h"

namespace tarn5::platform {
namespace {

// Whether each page of [p, p + bytes) is resident.
std::vector<bool> Resident(void* p, std::size_t bytes) {
  const std::size_t pages = (bytes + PageSize() - 1) / PageSize();
  std::vector<unsigned char> v(pages);
  EXPECT_EQ(::mincore(p, bytes, v.data()), 0);
  std::vector<bool> out;
  for (unsigned char c : v) out.push_back(c & 1);
  return out;
}

TEST(VirtualMemory, CommitGivesZeroedMemoryAndDecommitReturnsIt) {
  const std::size_t page = PageSize();
  UniqueRegion region(64 * page);
  ASSERT_TRUE(region);
  auto* base = static_cast<uint8_t*>(region.Get());

  ASSERT_TRUE(CommitRange(base + 4 * page, 8 * page));
  for (std::size_t i = 0; i < 8 * page; ++i) ASSERT_EQ(base[4 * page + i], 0);
  std::memset(base + 4 * page, 0xA5, 8 * page);
  EXPECT_EQ(Resident(base + 4 * page, 8 * page), std::vector<bool>(8, true));

  ASSERT_TRUE(DecommitRange(base + 4 * page, 8 * page));
  EXPECT_EQ(Resident(base + 4 * page, 8 * page), std::vector<bool>(8, false));
  // Committed again, the range reads zero: the old contents went back to the system.
  ASSERT_TRUE(CommitRange(base + 4 * page, 8 * page));
  for (std::size_t i = 0; i < 8 * page; ++i) ASSERT_EQ(base[4 * page + i], 0);
}

// A range committed on touch is usable at once but takes memory only where it is touched: a
// large block of which a job writes a little costs that little.
TEST(VirtualMemory, ARangeCommittedOnTouchHoldsOnlyWhatIsTouched) {
  const std::size_t page = PageSize();
  UniqueRegion region(64 * page);
  ASSERT_TRUE(region);
  auto* base = static_cast<uint8_t*>(region.Get());
  ASSERT_TRUE(CommitRangeOnTouch(base + page, 32 * page));
  EXPECT_EQ(Resident(base + page, 32 * page), std::vector<bool>(32, false));
  base[3 * page + 7] = 0x5A;
  std::vector<bool> expected(32, false);
  expected[2] = true;
  EXPECT_EQ(Resident(base + page, 32 * page), expected);
  for (std::size_t i = 0; i < 32 * page; ++i)
    ASSERT_EQ(base[page + i], i == 2 * page + 7 ? 0x5A : 0) << i;
  EXPECT_FALSE(CommitRangeOnTouch(nullptr, page));
  EXPECT_TRUE(CommitRangeOnTouch(base, 0));
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

long ThreadPageFaults() {
  struct rusage usage {};
  getrusage(RUSAGE_THREAD, &usage);
  return usage.ru_minflt + usage.ru_majflt;
}

// Committed pages are in memory and writable at once: reading them, then writing them, as a
// raster operation does, takes no fault (a read first would map the zero page, and the write
// then a copy-on-write fault), and a page shared with a neighbouring range keeps its bytes.
TEST(VirtualMemory, CommittedPagesTakeNoFaultWhenReadThenWritten) {
  const std::size_t page = PageSize();
  UniqueRegion region(64 * page);
  ASSERT_TRUE(region);
  auto* base = static_cast<uint8_t*>(region.Get());
  ASSERT_TRUE(CommitRange(base, 2 * page + 100));
  base[2 * page + 50] = 0x77;  // the shared page's bytes before the neighbour's commit
  ASSERT_TRUE(CommitRange(base + 2 * page + 100, 16 * page));
  const long before = ThreadPageFaults();
  unsigned sum = 0;
  for (std::size_t i = 0; i < 18 * page; i += 64) sum += base[i];
  for (std::size_t i = 0; i < 18 * page; i += 64) base[i] = uint8_t(i);
  // The address sanitizer's shadow of the range faults in at the first checks of it.
  if (!kSanitized) EXPECT_EQ(ThreadPageFaults() - before, 0);
  EXPECT_EQ(sum, 0u);
  EXPECT_EQ(base[2 * page + 50], 0x77);
}

// Offering a whole region, committed pages and reserved ones alike, keeps the committed pages
// usable: what is written after the offer is what is read.
TEST(VirtualMemory, AnOfferedRangeStaysCommitted) {
  const std::size_t page = PageSize();
  UniqueRegion region(16 * page);
  ASSERT_TRUE(region);
  auto* base = static_cast<uint8_t*>(region.Get());
  ASSERT_TRUE(CommitRange(base + 2 * page, 8 * page));
  std::memset(base + 2 * page, 0xA5, 8 * page);
  ASSERT_TRUE(OfferRange(base, 16 * page));
  std::memset(base + 2 * page, 0x3C, 8 * page);
  for (std::size_t i = 0; i < 8 * page; ++i) ASSERT_EQ(base[2 * page + i], 0x3C) << i;
  EXPECT_FALSE(OfferRange(nullptr, page));
}

TEST(VirtualMemory, UnalignedRangesShareTheirBoundaryPage) {
  // Two chunks of 1.5 pages share page 1; decommitting the first must not lose the second's
  // bytes in it.
  const std::size_t page = PageSize();
  const std::size_t chunk = page + page / 2;
  UniqueRegion region(4 * page);
  ASSERT_TRUE(region);
  auto* base = static_cast<uint8_t*>(region.Get());
  ASSERT_TRUE(CommitRange(base, chunk));
  ASSERT_TRUE(CommitRange(base + chunk, chunk));
  std::memset(base, 1, chunk);
  std::memset(base + chunk, 2, chunk);

  ASSERT_TRUE(DecommitRange(base, chunk));
  for (std::size_t i = 0; i < chunk; ++i) ASSERT_EQ(base[chunk + i], 2) << i;
  EXPECT_EQ(Resident(base, page), std::vector<bool>{false});
  ASSERT_TRUE(DecommitRange(base + chunk, chunk));
  EXPECT_EQ(Resident(base + 2 * page, page), std::vector<bool>{false});
}

TEST(VirtualMemory, DecommittedPagesFault) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::size_t page = PageSize();
  UniqueRegion region(2 * page);
  ASSERT_TRUE(region);
  volatile uint8_t* base = static_cast<uint8_t*>(region.Get());
  EXPECT_DEATH(base[0] = 1, "");  // reserved, never committed
  ASSERT_TRUE(CommitRange(region.Get(), page));
  base[0] = 1;
  ASSERT_TRUE(DecommitRange(region.Get(), page));
  EXPECT_DEATH(base[0] = 1, "");
}

// A huge region is aligned to its huge pages and reserved to the end of its last one; one
// shorter than a huge page is an ordinary region. Releasing gives back all of it.
TEST(HugeRegion, IsAlignedAndReleasedWhole) {
  const std::size_t huge = HugePageSize();
  if (!huge) GTEST_SKIP() << "the system gives no huge pages";
  const std::size_t bytes = 2 * huge + huge / 4;
  auto* base = static_cast<uint8_t*>(ReserveHugeRegion(bytes));
  ASSERT_NE(base, nullptr);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(base) % huge, 0u);
  // Every page of the three huge pages is reserved (mincore fails on unmapped addresses).
  std::vector<unsigned char> v(3 * huge / PageSize());
  EXPECT_EQ(::mincore(base, 3 * huge, v.data()), 0);
  ASSERT_TRUE(CommitRange(base + 3 * huge - PageSize(), PageSize()));
  ASSERT_TRUE(ReleaseHugeRegion(base, bytes));
  errno = 0;
  EXPECT_EQ(::mincore(base, 3 * huge, v.data()), -1);
  EXPECT_EQ(errno, ENOMEM);

  void* small = ReserveHugeRegion(huge / 2);
  ASSERT_NE(small, nullptr);
  ASSERT_TRUE(CommitRangeInFreshSpan(small, small, PageSize()));  // no span: a plain commit
  EXPECT_EQ(static_cast<uint8_t*>(small)[0], 0);
  EXPECT_TRUE(ReleaseHugeRegion(small, huge / 2));
  EXPECT_TRUE(ReleaseHugeRegion(nullptr, bytes));
}

// Places the first reservation of `whole` bytes one page off a huge page's boundary.
struct Misplacing {
  static inline std::size_t whole = 0;
  static inline uint8_t* first = nullptr;  // the real mapping behind the misplaced one
  static void* Mmap(void* a, std::size_t n, int prot, int flags, int fd, off_t off) {
    if (n == whole && !first) {
      first = static_cast<uint8_t*>(RealSystemCalls().mmap(a, n + huge(), prot, flags, fd, off));
      if (first == MAP_FAILED) return first;
      uint8_t* p = first + PageSize();
      if (reinterpret_cast<std::uintptr_t>(p) % huge() == 0) p += PageSize();
      return p;
    }
    return RealSystemCalls().mmap(a, n, prot, flags, fd, off);
  }
  static std::size_t huge() { return HugePageSize(); }
};

// Where the system places a reservation off a huge page's boundary, a larger one is cut down
// to an aligned region, and nothing of the cut is left reserved.
TEST(HugeRegion, AnUnalignedReservationIsCutToAlignment) {
  const std::size_t huge = HugePageSize();
  if (!huge) GTEST_SKIP() << "the system gives no huge pages";
  Misplacing::whole = 2 * huge;
  SystemCalls calls = RealSystemCalls();
  calls.mmap = &Misplacing::Mmap;
  uint8_t* base = nullptr;
  {
    ScopedSystemCalls seam(calls);
    base = static_cast<uint8_t*>(ReserveHugeRegion(2 * huge - PageSize()));
  }
  ASSERT_NE(Misplacing::first, nullptr);
  ASSERT_NE(base, nullptr);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(base) % huge, 0u);
  ASSERT_TRUE(CommitRangeInFreshSpan(base, base + 100, 1000));
  EXPECT_EQ(base[100], 0);
  // Only the aligned region is left of the larger reservation.
  std::vector<unsigned char> v(1);
  EXPECT_EQ(::mincore(base, PageSize(), v.data()), 0);
  if (base > Misplacing::first) {
    EXPECT_EQ(::mincore(base - PageSize(), PageSize(), v.data()), -1);
  }
  EXPECT_EQ(::mincore(base + 2 * huge, PageSize(), v.data()), -1);
  EXPECT_TRUE(ReleaseHugeRegion(base, 2 * huge - PageSize()));
  // The misplaced first try was given back by the reservation; what the test mapped beyond it
  // goes now.
  (void)::munmap(Misplacing::first, 3 * huge);
}

// A range committed in a fresh span is usable and zero; the rest of the span still faults when
// written, yet its memory came with the range's: committing it later finds it there, zeroed,
// and takes no fault.
TEST(HugeRegion, AFreshSpanComesInWholeButOnlyTheRangeIsUsable) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::size_t huge = HugePageSize();
  if (!huge) GTEST_SKIP() << "the system gives no huge pages";
  const std::size_t page = PageSize();
  const std::size_t bytes = 2 * huge;
  auto* base = static_cast<uint8_t*>(ReserveHugeRegion(bytes));
  ASSERT_NE(base, nullptr);
  // A range that begins and ends inside pages: its partly covered pages are usable too.
  uint8_t* span = base + huge;
  uint8_t* from = span + 5 * page + 100;
  const std::size_t length = 19 * page;
  ASSERT_TRUE(CommitRangeInFreshSpan(span, from, length));
  for (std::size_t i = 0; i < length; ++i) ASSERT_EQ(from[i], 0) << i;
  std::memset(from - 100, 0xA5, length + 100);
  const bool whole = Resident(span, huge) == std::vector<bool>(huge / page, true);
  const long before = ThreadPageFaults();
  ASSERT_TRUE(CommitRange(span + 30 * page, 40 * page));
  unsigned sum = 0;
  for (std::size_t i = 0; i < 40 * page; i += 64) sum += span[30 * page + i];
  for (std::size_t i = 0; i < 40 * page; i += 64) span[30 * page + i] = 1;
  if (whole && !kSanitized) EXPECT_EQ(ThreadPageFaults() - before, 0);
  EXPECT_EQ(sum, 0u);
  EXPECT_EQ(from[length - 1], 0xA5);
  // Forking for the death tests comes last: it marks the pages for copying on write.
  volatile uint8_t* fence = span;
  EXPECT_DEATH(fence[5 * page - 1] = 1, "");                    // the page before the range
  EXPECT_DEATH(fence[25 * page] = 1, "");                       // the page after it
  EXPECT_DEATH(fence[huge - 1] = 1, "");                        // the span's end
  EXPECT_DEATH(*static_cast<volatile uint8_t*>(base) = 1, "");  // the other span
  EXPECT_TRUE(ReleaseHugeRegion(base, bytes));
}

TEST(HugeRegion, RefusalsAreReported) {
  const std::size_t huge = HugePageSize();
  if (!huge) GTEST_SKIP() << "the system gives no huge pages";
  SystemCalls calls = RealSystemCalls();
  calls.mmap = [](void*, std::size_t, int, int, int, off_t) -> void* {
    errno = ENOMEM;
    return MAP_FAILED;
  };
  {
    ScopedSystemCalls seam(calls);
    EXPECT_EQ(ReserveHugeRegion(4 * huge), nullptr);
  }
  auto* base = static_cast<uint8_t*>(ReserveHugeRegion(huge));
  ASSERT_NE(base, nullptr);
  calls = RealSystemCalls();
  calls.mprotect = [](void*, std::size_t, int) {
    errno = ENOMEM;
    return -1;
  };
  {
    ScopedSystemCalls seam(calls);
    EXPECT_FALSE(CommitRangeInFreshSpan(base, base, PageSize()));
    EXPECT_FALSE(CommitRangeInFreshSpan(base, nullptr, PageSize()));
  }
  EXPECT_TRUE(ReleaseHugeRegion(base, huge));
}

TEST(VirtualMemory, RefusalsAreReported) {
  SystemCalls calls = RealSystemCalls();
  calls.mmap = [](void*, std::size_t, int, int, int, off_t) -> void* {
    errno = ENOMEM;
    return MAP_FAILED;
  };
  {
    ScopedSystemCalls seam(calls);
    EXPECT_EQ(ReserveRegion(1 << 20), nullptr);
    EXPECT_FALSE(UniqueRegion(1 << 20));
  }
  EXPECT_EQ(ReserveRegion(0), nullptr);

  UniqueRegion region(4 * PageSize());
  ASSERT_TRUE(region);
  calls = RealSystemCalls();
  calls.mprotect = [](void*, std::size_t, int) {
    errno = ENOMEM;
    return -1;
  };
  calls.madvise = [](void*, std::size_t, int) {
    errno = EINVAL;
    return -1;
  };
  ScopedSystemCalls seam(calls);
  EXPECT_FALSE(CommitRange(region.Get(), PageSize()));
  EXPECT_FALSE(DecommitRange(region.Get(), PageSize()));
  EXPECT_FALSE(CommitRange(nullptr, PageSize()));
  EXPECT_TRUE(ReleaseRegion(nullptr, 0));
}

}  // namespace
}  // namespace tarn5::platform
