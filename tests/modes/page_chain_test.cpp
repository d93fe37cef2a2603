// The page chain of a page-indexed side file, byte for byte, and its offset table; damaged
// files as a table: the replay stops before anything it could not read, every page before
// the damage is handed over whole, and no page twice.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "include/byte_order.h"
#include "include/job_state.h"
#include "include/tarn5um.h"
#include "modes/side_files.h"
#include "platform/files.h"
#include "platform/heap.h"
#include "platform/system_calls.h"
#include "tests/platform/temp_dir.h"
#include "tests/support/test_job.h"

namespace tarn5 {
namespace {

using platform::FileAccess;
using platform::FileDisposition;

std::vector<uint8_t> Block(std::size_t n, uint8_t fill) { return std::vector<uint8_t>(n, fill); }

std::vector<uint8_t> FileBytes(FileHandle file) {
  const int64_t end = platform::SetFilePointer(file, 0, platform::FileMove::End);
  std::vector<uint8_t> bytes(std::size_t(end > 0 ? end : 0));
  platform::SetFilePointer(file, 0, platform::FileMove::Begin);
  uint32_t read = 0;
  platform::ReadFile(file, bytes, &read);
  bytes.resize(read);
  return bytes;
}

// A job with an order file of its own in a temporary directory.
struct OrderJob {
  testing::TempDir dir;
  testing::TestJob job;
  platform::UniqueFile file;
  OrderJob() {
    file = platform::UniqueFile(platform::OpenFile(dir.Wide("order"), FileAccess::ReadWrite,
                                                   FileDisposition::CreateAlways));
    job->PageOrderMode = 1;
    job->OrderFile = file.Get();
  }
  // The file is the test's own; what the job kept of it goes with the job's side files.
  ~OrderJob() {
    job->OrderFile = 0;
    CloseSideFiles();
  }
  void BeginPage() {
    EXPECT_EQ(BeginPageBlock(PageFile::Order), 1u);
    ++job->OrderChain.PageCount;
  }
  void Write(std::size_t n, uint32_t tag = 0) {
    uint16_t result = 9;
    const std::vector<uint8_t> data = Block(n, uint8_t(n));
    EXPECT_TRUE(DivertBlock(data, tag, &result));
    EXPECT_EQ(result, 1u);
  }
};

// Three pages of one block each, of 10, 0 and 20 bytes.
TEST(PageChain, ThreePagesOfTenNoneAndTwentyBytes) {
  OrderJob o;
  o.BeginPage();
  o.Write(10, 0x11223344);
  // The first block's length field is a placeholder of 0 until the next page begins.
  std::vector<uint8_t> bytes = FileBytes(o.file.Get());
  ASSERT_GE(bytes.size(), 4u);
  EXPECT_EQ(LoadLe32(bytes.data()), 0u);
  o.BeginPage();
  o.Write(0);
  o.BeginPage();
  o.Write(20);
  FinishPageChain(PageFile::Order);

  std::vector<uint8_t> want;
  auto put32 = [&](uint32_t v) {
    uint8_t b[4];
    StoreLe32(b, v);
    want.insert(want.end(), b, b + 4);
  };
  put32(22), put32(10), put32(0x11223344), want.resize(want.size() + 10, 10);
  put32(12), put32(0), put32(0);
  put32(32), put32(20), put32(0), want.resize(want.size() + 20, 20);
  EXPECT_EQ(FileBytes(o.file.Get()), want);

  BlockOffsets table = BuildBlockOffsets(PageFile::Order);
  ASSERT_EQ(table.count, 3u);
  EXPECT_EQ(table.offsets[0], 0u);
  EXPECT_EQ(table.offsets[1], 22u);
  EXPECT_EQ(table.offsets[2], 34u);
  // Replayed in any order, each page hands over its own bytes.
  const uint32_t bytesOf[3] = {10, 0, 20};
  for (uint32_t k : {2u, 0u, 1u}) {
    o.job->FillCount = 0;
    EXPECT_EQ(ReplayPageBlock(PageFile::Order, table, k, 0, 0), 1u);
    EXPECT_EQ(o.job->FillCount, bytesOf[k]) << k;
  }
  ReleaseBlockOffsets(table);
  EXPECT_EQ(table.offsets, nullptr);

  // The second block's length field damaged in the file: the pages are still found by the
  // lengths written, the damaged one fails, and the others replay whole.
  const uint8_t wrong[4] = {99, 0, 0, 0};
  ASSERT_EQ(platform::SetFilePointer(o.file.Get(), 22, platform::FileMove::Begin), 22);
  ASSERT_TRUE(platform::WriteFile(o.file.Get(), wrong, nullptr));
  table = BuildBlockOffsets(PageFile::Order);
  ASSERT_EQ(table.count, 3u);
  for (uint32_t k = 0; k < 3; ++k) {
    o.job->FillCount = 0;
    EXPECT_EQ(ReplayPageBlock(PageFile::Order, table, k, 0, 0), k == 1 ? 0u : 1u) << k;
    EXPECT_EQ(o.job->FillCount, k == 1 ? 0u : bytesOf[k]) << k;
  }
  ReleaseBlockOffsets(table);
}

// Only the low 16 bits of a block's length are kept.
TEST(PageChain, ABlockLengthPast65535KeepsItsLow16Bits) {
  OrderJob o;
  o.BeginPage();
  const std::vector<uint8_t> data(70000, 7);
  EXPECT_EQ(DrvFBWritePrinter(0, 0, 0, 0, 0, 0), 0u);  // no job: nothing recorded
  uint16_t result = 0;
  EXPECT_TRUE(DivertBlock(std::span(data).first(uint16_t(65536 + 5)), 0, &result));
  FinishPageChain(PageFile::Order);
  const std::vector<uint8_t> bytes = FileBytes(o.file.Get());
  ASSERT_EQ(bytes.size(), 4u + 8 + 5);
  EXPECT_EQ(LoadLe32(bytes.data() + 4), 5u);
}

// Offsets in the file are 32-bit: a block that would take the file past them is refused, and
// so is a page that would begin there; what was recorded stays as it was.
TEST(PageChain, NoRecordTakesTheFilePast32BitOffsets) {
  OrderJob o;
  o.BeginPage();
  o.Write(10);
  const uint64_t nearTheLimit = uint64_t(UINT32_MAX) - 20;
  ASSERT_EQ(ftruncate(int(o.file.Get() - 1), off_t(nearTheLimit)), 0);  // sparse
  const std::vector<uint8_t> block = Block(16, 1);
  uint16_t result = 9;
  EXPECT_TRUE(DivertBlock(block, 0, &result));
  EXPECT_EQ(result, 0u);
  EXPECT_EQ(o.job->LastFailure.reason, uint32_t(TARN5_FAILURE_SIDE_FILE));
  EXPECT_EQ(platform::SetFilePointer(o.file.Get(), 0, platform::FileMove::End),
            int64_t(nearTheLimit));
  EXPECT_TRUE(DivertBlock(Block(9, 2), 0, &result));  // 8 + 9 still fit
  EXPECT_EQ(result, 1u);
  EXPECT_EQ(BeginPageBlock(PageFile::Order), 0u);
  EXPECT_EQ(platform::SetFilePointer(o.file.Get(), 0, platform::FileMove::End),
            int64_t(nearTheLimit + 17));
}

std::vector<uint8_t> Le32(uint32_t v) {
  std::vector<uint8_t> b(4);
  StoreLe32(b.data(), v);
  return b;
}
std::vector<uint8_t> Cat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The three pages of the worked example, as the file holds them.
std::vector<uint8_t> GoodFile() {
  return Cat({Le32(22), Le32(10), Le32(0), Block(10, 1), Le32(12), Le32(0), Le32(0), Le32(32),
              Le32(20), Le32(0), Block(20, 3)});
}
std::vector<uint8_t> Cut(std::size_t n) {
  std::vector<uint8_t> f = GoodFile();
  f.resize(n);
  return f;
}
std::vector<uint8_t> With(std::size_t at, uint32_t value) {
  std::vector<uint8_t> f = GoodFile();
  StoreLe32(f.data() + at, value);
  return f;
}

struct Damage {
  const char* what;
  std::vector<uint8_t> file;
  uint32_t pagesRecorded;
  uint32_t pagesFound;          // the table's count
  std::vector<int> handedOver;  // bytes per found page; -1: that replay failed
};

TEST(PageChain, DamagedFilesStopBeforeWhatCouldNotBeRead) {
  const std::vector<Damage> cases = {
      {"whole", GoodFile(), 3, 3, {10, 0, 20}},
      {"empty file", {}, 3, 0, {}},
      {"no page recorded", GoodFile(), 0, 0, {}},
      {"three bytes", Cut(3), 3, 0, {}},
      {"last record cut short", Cut(60), 3, 3, {10, 0, -1}},
      {"last block's length past the end", Cut(40), 3, 3, {10, 0, -1}},
      {"only the last length field", Cut(38), 3, 3, {10, 0, -1}},
      {"second block's length past the end", Cut(30), 3, 2, {10, -1}},
      {"second block's length field cut", Cut(24), 3, 1, {10}},
      {"first length 0", With(0, 0), 3, 1, {-1}},
      {"first length 3", With(0, 3), 3, 1, {-1}},
      {"first length past the end", With(0, 0x7FFFFFF0), 3, 1, {-1}},
      {"second length 0 (the page would come twice)", With(22, 0), 3, 2, {10, -1}},
      {"a record's length past its block", With(4, 11), 3, 3, {-1, 0, 20}},
      {"a record's length of 4 GB", With(38, 0xFFFFFFFF), 3, 3, {10, 0, -1}},
      {"a record shorter than its block", With(4, 9), 3, 3, {-1, 0, 20}},
      {"more pages counted than recorded", GoodFile(), 5, 3, {10, 0, 20}},
  };
  for (const Damage& c : cases) {
    OrderJob o;
    if (!c.file.empty()) ASSERT_TRUE(platform::WriteFile(o.file.Get(), c.file, nullptr));
    o.job->OrderChain.PageCount = c.pagesRecorded;
    o.job->LastFailure = {};
    BlockOffsets table = BuildBlockOffsets(PageFile::Order);
    EXPECT_EQ(table.count, c.pagesFound) << c.what;
    std::vector<int> got;
    for (uint32_t k = 0; k < table.count; ++k) {
      o.job->FillCount = 0;
      const uint16_t result = ReplayPageBlock(PageFile::Order, table, k, 0, 0);
      got.push_back(result ? int(o.job->FillCount) : -1);
      // A failed page hands over only the whole records before its damage.
      if (!result)
        EXPECT_EQ(o.job->LastFailure.reason, uint32_t(TARN5_FAILURE_SIDE_FILE)) << c.what;
    }
    EXPECT_EQ(got, c.handedOver) << c.what;
    // A page past the table is not there.
    EXPECT_EQ(ReplayPageBlock(PageFile::Order, table, table.count, 0, 0), 0u) << c.what;
    ReleaseBlockOffsets(table);
  }
}

// A read that fails, at the table or at the page: nothing that was not read is used.
TEST(PageChain, AFailingReadEndsTheReplay) {
  OrderJob o;
  ASSERT_TRUE(platform::WriteFile(o.file.Get(), GoodFile(), nullptr));
  o.job->OrderChain.PageCount = 3;
  BlockOffsets table = BuildBlockOffsets(PageFile::Order);
  ASSERT_EQ(table.count, 3u);
  platform::SystemCalls calls = platform::RealSystemCalls();
  calls.read = [](int, void*, std::size_t) -> ssize_t {
    errno = EIO;
    return -1;
  };
  calls.pread = [](int, void*, std::size_t, off_t) -> ssize_t {
    errno = EIO;
    return -1;
  };
  {
    platform::ScopedSystemCalls failing(calls);
    for (uint32_t k = 0; k < 3; ++k) {
      o.job->FillCount = 0;
      EXPECT_EQ(ReplayPageBlock(PageFile::Order, table, k, 0, 0), 0u) << k;
      EXPECT_EQ(o.job->FillCount, 0u) << k;
    }
    // Written straight into the file, the pages' lengths were not kept: they must be read.
    BlockOffsets none = BuildBlockOffsets(PageFile::Order);
    EXPECT_EQ(none.count, 1u);  // the first page's place needs no read
    ReleaseBlockOffsets(none);
  }
  ReleaseBlockOffsets(table);
}

// The offset table that cannot be had: no page is reached, the reason says why.
TEST(PageChain, AnOffsetTableWithoutMemoryFailsTheReplay) {
  OrderJob o;
  ASSERT_TRUE(platform::WriteFile(o.file.Get(), GoodFile(), nullptr));
  o.job->OrderChain.PageCount = 3;
  platform::ScopedAllocationFailure noMemory({.failAll = true});
  BlockOffsets table = BuildBlockOffsets(PageFile::Order);
  EXPECT_EQ(table.count, 0u);
  EXPECT_EQ(o.job->LastFailure.reason, uint32_t(TARN5_FAILURE_NO_MEMORY));
}

// A page's read buffer that cannot be had: the page hands over nothing and fails.
TEST(PageChain, AReadBufferWithoutMemoryFailsThePage) {
  OrderJob o;
  ASSERT_TRUE(platform::WriteFile(o.file.Get(), GoodFile(), nullptr));
  o.job->OrderChain.PageCount = 3;
  BlockOffsets table = BuildBlockOffsets(PageFile::Order);
  ASSERT_EQ(table.count, 3u);
  {
    platform::ScopedAllocationFailure noMemory({.failAll = true});
    o.job->FillCount = 0;
    EXPECT_EQ(ReplayPageBlock(PageFile::Order, table, 0, 0, 0), 0u);
    EXPECT_EQ(o.job->FillCount, 0u);
    EXPECT_EQ(o.job->LastFailure.reason, uint32_t(TARN5_FAILURE_NO_MEMORY));
  }
  EXPECT_EQ(ReplayPageBlock(PageFile::Order, table, 0, 0, 0), 1u);
  ReleaseBlockOffsets(table);
}

}  // namespace
}  // namespace tarn5
