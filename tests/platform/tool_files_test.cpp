// The tools' files: interrupted and short reads go on, a failed read or close is told, and an
// input that is no regular file is refused at its open.
#include "platform/tool_files.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/system_calls.h"
#include "tests/platform/temp_dir.h"

namespace tarn5::platform {
namespace {

using testing::TempDir;

// Replacements for single system calls. They are static so that plain function pointers can hold
// them, which is why the call count is static too.
struct Script {
  static inline int calls = 0;
  static ssize_t InterruptedRead(int fd, void* p, std::size_t n) {
    // Odd calls are interrupted and even ones read, so a caller that tries again gets through at
    // its second attempt.
    if (++calls % 2 == 1) {
      errno = EINTR;
      return -1;
    }
    return RealSystemCalls().read(fd, p, std::min<std::size_t>(n, 3));
  }
  static ssize_t FailingRead(int, void*, std::size_t) {
    errno = EIO;
    return -1;
  }
  static int FailingClose(int fd) {
    // Closes the descriptor for real before reporting failure, so that the test does not leak it.
    RealSystemCalls().close(fd);
    errno = ENOSPC;
    return -1;
  }
};

TEST(ToolFiles, ReadsGoOnAfterInterruptsAndFailuresAreTold) {
  TempDir dir;
  const std::string path = dir.File("in");
  testing::WriteBytes(path, "0123456789");
  SystemCalls calls = RealSystemCalls();
  calls.read = &Script::InterruptedRead;
  {
    // Lives only in this block, so the second half of the test can install other calls.
    ScopedSystemCalls seam(calls);
    ToolFileOpened in = OpenToolInput(path);
    ASSERT_TRUE(in.file.Valid());
    EXPECT_EQ(in.file.Size(), 10);
    std::vector<uint8_t> got(16);
    // Sixteen bytes are asked for. The first call fails with EINTR, the second gives three, and
    // Read returns those three without filling the buffer.
    EXPECT_EQ(in.file.Read(got), 3);  // an interrupt, then a short read
    EXPECT_TRUE(in.file.Close());
  }
  calls.read = &Script::FailingRead;
  calls.close = &Script::FailingClose;
  ScopedSystemCalls seam(calls);
  ToolFileOpened in = OpenToolInput(path);
  ASSERT_TRUE(in.file.Valid());
  std::vector<uint8_t> got(16);
  EXPECT_EQ(in.file.Read(got), -1);
  // Checked before Close, whose replacement sets errno to ENOSPC.
  EXPECT_EQ(errno, EIO);
  EXPECT_FALSE(in.file.Close());  // a late failure of close is not lost
  // The file counts as closed even though close failed.
  EXPECT_FALSE(in.file.Valid());
}

TEST(ToolFiles, OnlyRegularFilesOpenAndNoneBlocks) {
  TempDir dir;
  const std::string fifo = dir.File("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Nobody writes to this FIFO, so a plain blocking open for reading would wait here forever.
  EXPECT_STREQ(OpenToolInput(fifo).kind, "a FIFO");
  EXPECT_STREQ(OpenToolInput("/dev/null").kind, "a character device");
  EXPECT_STREQ(OpenToolInput(dir.path()).kind, "a directory");
  const ToolFileOpened missing = OpenToolInput(dir.File("missing"));
  EXPECT_FALSE(missing.file.Valid());
  EXPECT_EQ(missing.error, ENOENT);
  // Standard input is taken as it comes; its size is not known.
  const ToolFileOpened in = OpenToolInput("-");
  EXPECT_TRUE(in.file.Valid());
  EXPECT_EQ(in.file.Size(), -1);
}

TEST(ToolFiles, DirectoriesAreMadeWithTheirParentsAndOutputsRemoved) {
  TempDir dir;
  // The result is 0 or an errno value, not -1.
  EXPECT_EQ(CreateToolDirectories(dir.File("a/b/c")), 0);
  EXPECT_EQ(CreateToolDirectories(dir.File("a/b/c/")), 0);  // already there
  EXPECT_EQ(CreateToolDirectories(dir.File("a//b")), 0);
  testing::WriteBytes(dir.File("a/file"), "x");
  // A regular file in the way gives ENOTDIR, both as the last name and, below, as a parent.
  EXPECT_EQ(CreateToolDirectories(dir.File("a/file")), ENOTDIR);
  EXPECT_EQ(CreateToolDirectories(dir.File("a/file/d")), ENOTDIR);
  EXPECT_EQ(CreateToolDirectories(""), ENOENT);

  ToolFileOpened out = CreateToolOutput(dir.File("a/b/c/out"));
  ASSERT_TRUE(out.file.Valid());
  EXPECT_TRUE(out.file.Write(std::vector<uint8_t>{1, 2, 3}));
  EXPECT_TRUE(out.file.Close());
  EXPECT_EQ(testing::ReadBytes(dir.File("a/b/c/out")), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_TRUE(RemoveToolOutput(dir.File("a/b/c/out")));
  // The file is already gone, so a second removal reports failure.
  EXPECT_FALSE(RemoveToolOutput(dir.File("a/b/c/out")));
  EXPECT_FALSE(RemoveToolOutput("-"));
}

}  // namespace
}  // namespace tarn5::platform
