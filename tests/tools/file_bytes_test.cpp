// The tools' inputs: only regular files (or standard input) are taken, nothing blocks, and
// every kind of input is read only up to its cap, with the cap named past it.
#include "jobfiles/file_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace tarn5::tools {
namespace {

std::string TempDir(const std::string& name) {
  const std::string dir =
      ::testing::TempDir() + "tarn5_file_bytes_" + std::to_string(::getpid()) + "/" + name;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

TEST(FileBytes, OnlyRegularFilesAreTakenAndNothingBlocks) {
  const std::string dir = TempDir("kinds");
  const std::string fifo = dir + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::string path;
    const char* reason;
  };
  const Case cases[] = {
      {fifo, "is a FIFO, not a regular file"},  // no writer: a blocking open would wait
      {"/dev/zero", "is a character device, not a regular file"},
      {dir, "is a directory, not a regular file"},
      {dir + "/missing", "No such file or directory"},
  };
  for (const Case& c : cases)
    for (InputKind kind : {InputKind::JobDescription, InputKind::DisplayList}) {
      std::vector<uint8_t> bytes = {1, 2, 3};
      std::string error;
      EXPECT_FALSE(LoadFileBytes(c.path, kind, bytes, error)) << c.path;
      EXPECT_EQ(error, c.path + ": " + c.reason);
      EXPECT_TRUE(bytes.empty());
    }
}

// An input read in pieces is refused as one read whole, with the same message, and has no cap.
TEST(FileBytes, AnInputStreamOpensAsAWholeReadDoesAndReadsToItsEnd) {
  const std::string dir = TempDir("stream");
  const std::string fifo = dir + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {fifo, std::string("/dev/zero"), dir, dir + "/missing"}) {
    std::vector<uint8_t> bytes;
    std::string whole, pieces;
    EXPECT_FALSE(LoadFileBytes(path, InputKind::JobDescription, bytes, whole));
    InputStream input;
    EXPECT_FALSE(input.Open(path, pieces));
    EXPECT_EQ(pieces, whole);
  }
  const std::string path = dir + "/f";
  std::string sent;
  for (int i = 0; i < 70000; ++i) sent += char('a' + i % 26);
  std::ofstream(path, std::ios::binary) << sent;
  InputStream input;
  std::string error;
  ASSERT_TRUE(input.Open(path, error)) << error;
  std::string got;
  uint8_t piece[777];
  for (int64_t n; (n = input.Pull(piece)) > 0;) got.append(reinterpret_cast<char*>(piece), n);
  EXPECT_TRUE(input.Close()) << input.Failure();
  EXPECT_EQ(got, sent);
}

TEST(FileBytes, EachKindIsReadUpToItsCap) {
  const std::string dir = TempDir("caps");
  const std::string path = dir + "/f";
  std::ofstream(path, std::ios::binary) << std::string(100, 'x');
  std::vector<uint8_t> bytes;
  std::string error;
  EXPECT_TRUE(LoadFileBytes(path, InputCap{100, "a test file"}, bytes, error)) << error;
  EXPECT_EQ(bytes.size(), 100u);
  EXPECT_FALSE(LoadFileBytes(path, InputCap{99, "a test file"}, bytes, error));
  EXPECT_EQ(error, path + ": 100 bytes is more than the 99 bytes a test file may hold");
  EXPECT_TRUE(bytes.empty());

  // A sparse file far past every cap is refused by its size, before a byte is read.
  const std::string huge = dir + "/huge";
  { std::ofstream touch(huge); }
  ASSERT_EQ(truncate(huge.c_str(), off_t(2) << 30), 0);
  for (InputKind kind :
       {InputKind::JobDescription, InputKind::DisplayListText, InputKind::DisplayList}) {
    const InputCap cap = CapOf(kind);
    EXPECT_LT(cap.bytes, uint64_t(2) << 30);
    EXPECT_FALSE(LoadFileBytes(huge, kind, bytes, error));
    EXPECT_EQ(error, huge + ": 2048 MiB is more than the " + std::to_string(cap.bytes >> 20) +
                         " MiB " + cap.what + " may hold");
  }
}

// Standard input is taken whatever it is, and reading stops one byte past the cap.
TEST(FileBytes, StandardInputStopsPastItsCap) {
  for (const std::size_t length : {std::size_t(64), std::size_t(65), std::size_t(3u << 20)}) {
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const std::string sent(std::min<std::size_t>(length, 65536), 'y');
    // A pipe holds 64 KiB: a longer input is refused once the cap is passed, unread.
    ASSERT_EQ(write(pipeEnds[1], sent.data(), sent.size()), ssize_t(sent.size()));
    close(pipeEnds[1]);
    const int saved = dup(STDIN_FILENO);
    ASSERT_GE(dup2(pipeEnds[0], STDIN_FILENO), 0);
    close(pipeEnds[0]);
    std::vector<uint8_t> bytes;
    std::string error;
    const bool ok = LoadFileBytes("-", InputCap{64, "a test input"}, bytes, error);
    dup2(saved, STDIN_FILENO);
    close(saved);
    if (length <= 64) {
      EXPECT_TRUE(ok) << error;
      EXPECT_EQ(bytes.size(), length);
    } else {
      EXPECT_FALSE(ok);
      EXPECT_EQ(error, "(standard input): more than the 64 bytes a test input may hold");
    }
  }
}

TEST(FileBytes, SavingTellsAFullDisk) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  std::string error;
  EXPECT_FALSE(SaveFileBytes("/dev/full", std::vector<uint8_t>(100, 7), error));
  EXPECT_EQ(error, "/dev/full: No space left on device");
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
  const std::string path = TempDir("save") + "/out";
  EXPECT_TRUE(SaveFileBytes(path, std::vector<uint8_t>(100, 7), error)) << error;
  EXPECT_EQ(std::filesystem::file_size(path), 100u);
}

}  // namespace
}  // namespace tarn5::tools
