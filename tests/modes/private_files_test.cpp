// The page-indexed files are the job's own: two jobs of the same mode at once, side by side in
// one thread, on two threads or in two processes, each print all their pages; nothing of the
// files is left in the system directory while or after a job runs, however it ends; a file of
// the old name does not stand in the way; a job whose file cannot be made is refused.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/system_calls.h"
#include "tests/modes/modes_fixture.h"

namespace tarn5 {
namespace {

using testing::DirectJob;
using testing::MonoSettings;
using testing::MonoText;
using testing::PlayDescription;

class PrivateFiles : public testing::SideFileTest {
 protected:
  std::vector<std::string> DirectoryEntries() {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
      if (e.path().filename() != "spool") names.push_back(e.path().filename().string());
    return names;
  }
  static int OpenDescriptors() {
    int n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
    return n;
  }
  // The stream of a reversed three-page job marked `first` .. `first + 2`.
  static std::vector<uint8_t> Expected(int first) {
    return PlayDescription(testing::JobText(MonoText(0), {first + 2, first + 1, first})).stream;
  }
};

TEST_F(PrivateFiles, TwoJobsSideBySideEachPrintAllTheirPages) {
  DirectJob a(MonoSettings(1)), b(MonoSettings(1));
  ASSERT_TRUE(a.Start());
  ASSERT_TRUE(b.Start());
  for (int p = 0; p < 3; ++p) {
    EXPECT_EQ(a.Page(1 + p, p + 1), 1u);
    EXPECT_EQ(b.Page(5 + p, p + 1), 1u);
  }
  EXPECT_TRUE(DirectoryEntries().empty());
  // Each file is the job's own: owner-only, with no name, and not the other job's.
  struct stat files[2]{};
  ASSERT_EQ(fstat(int(a.State()->OrderFile - 1), &files[0]), 0);
  ASSERT_EQ(fstat(int(b.State()->OrderFile - 1), &files[1]), 0);
  for (const struct stat& f : files) {
    EXPECT_EQ(f.st_mode & 0777, 0600u);
    EXPECT_EQ(f.st_nlink, 0u);
    EXPECT_EQ(f.st_uid, getuid());
  }
  EXPECT_NE(files[0].st_ino, files[1].st_ino);
  EXPECT_EQ(a.EndDoc(), 1u);
  EXPECT_EQ(b.EndDoc(), 1u);
  EXPECT_EQ(a.spooler.Stream(), Expected(1));
  EXPECT_EQ(b.spooler.Stream(), Expected(5));
}

TEST_F(PrivateFiles, TwoJobsOnTwoThreadsEachPrintAllTheirPages) {
  std::vector<uint8_t> streams[2];
  auto run = [&](int which) {
    DirectJob job(MonoSettings(1));
    if (!job.Start()) return;
    for (int p = 0; p < 3; ++p) job.Page(1 + 4 * which + p, p + 1);
    job.EndDoc();
    streams[which] = job.spooler.Stream();
  };
  std::thread one(run, 0), two(run, 1);
  one.join();
  two.join();
  EXPECT_EQ(streams[0], Expected(1));
  EXPECT_EQ(streams[1], Expected(5));
}

// The child records while the parent's job holds its own file, and both print.
TEST_F(PrivateFiles, TwoJobsInTwoProcessesEachPrintAllTheirPages) {
  DirectJob parent(MonoSettings(1));
  ASSERT_TRUE(parent.Start());
  parent.Page(1, 1);
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(pipeEnds[0]);
    DirectJob job(MonoSettings(1));
    bool ok = job.Start();
    for (int p = 0; ok && p < 3; ++p) ok = job.Page(5 + p, p + 1) == 1;
    ok = ok && job.EndDoc() == 1;
    const std::vector<uint8_t> stream = job.spooler.Stream();
    if (!ok || write(pipeEnds[1], stream.data(), stream.size()) != ssize_t(stream.size())) _exit(1);
    _exit(0);
  }
  close(pipeEnds[1]);
  std::vector<uint8_t> childStream;
  uint8_t chunk[4096];
  for (ssize_t n; (n = read(pipeEnds[0], chunk, sizeof chunk)) > 0;)
    childStream.insert(childStream.end(), chunk, chunk + n);
  close(pipeEnds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  parent.Page(2, 2);
  parent.Page(3, 3);
  EXPECT_EQ(parent.EndDoc(), 1u);
  EXPECT_EQ(parent.spooler.Stream(), Expected(1));
  EXPECT_EQ(childStream, Expected(5));
}

// A file of the old fixed name, left by a crash or put there by someone else (a link to
// another file), is neither used nor touched.
TEST_F(PrivateFiles, AFileOfTheOldNameStaysOutOfTheWay) {
  testing::WriteBytes(dir.File("target"), "keep");
  std::filesystem::create_symlink(dir.File("target"), dir.File("printhru.odr"));
  const testing::PlayedJob played = PlayDescription(testing::JobText(MonoText(1), {1, 2, 3}));
  EXPECT_EQ(played.stream, Expected(1));
  EXPECT_EQ(testing::ReadBytes(dir.File("target")), std::vector<uint8_t>({'k', 'e', 'e', 'p'}));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.File("printhru.odr")));
}

// An abort, at any point of the recording, leaves neither a file nor an open descriptor.
TEST_F(PrivateFiles, AnAbortLeavesNothingBehind) {
  for (int pages = 0; pages <= 2; ++pages) {
    const int before = OpenDescriptors();
    DirectJob job(MonoSettings(1));
    ASSERT_TRUE(job.Start());
    EXPECT_EQ(OpenDescriptors(), before + 1) << pages;
    for (int p = 1; p <= pages; ++p) job.Page(p, p);
    EXPECT_EQ(job.Abort(), 1u);
    EXPECT_EQ(OpenDescriptors(), before) << pages;
    EXPECT_TRUE(DirectoryEntries().empty()) << pages;
    // No page was printed: the recorded job never reached its end.
    EXPECT_TRUE(job.spooler.Stream().empty()) << pages;
  }
}

// Where the file system has no unnamed files, a name of the job's own is made and removed at
// once: nothing shows in the directory, and the job prints as before.
TEST_F(PrivateFiles, WithoutUnnamedFilesTheFileIsMadeAndRemovedAtOnce) {
  platform::SystemCalls calls = platform::RealSystemCalls();
  calls.openat = [](int directory, const char* path, int flags, mode_t mode) {
    if ((flags & O_TMPFILE) == O_TMPFILE) {
      errno = EOPNOTSUPP;
      return -1;
    }
    return platform::RealSystemCalls().openat(directory, path, flags, mode);
  };
  platform::ScopedSystemCalls noUnnamedFiles(calls);
  DirectJob job(MonoSettings(1));
  ASSERT_TRUE(job.Start());
  for (int p = 0; p < 3; ++p) job.Page(1 + p, p + 1);
  EXPECT_TRUE(DirectoryEntries().empty());
  EXPECT_EQ(job.EndDoc(), 1u);
  EXPECT_EQ(job.spooler.Stream(), Expected(1));
}

TEST_F(PrivateFiles, AJobWhoseFileCannotBeMadeIsRefused) {
  Tarn5SetSystemDirectory((dir.path() + "/missing").c_str());
  DirectJob job(MonoSettings(2));
  EXPECT_FALSE(job.Start());
  Tarn5Failure failure{};
  Tarn5PrinterLastFailure(job.spooler.Handle(), &failure);
  EXPECT_EQ(failure.reason, uint32_t(TARN5_FAILURE_SIDE_FILE));
  EXPECT_EQ(failure.field, uint32_t(settings::PageOrderMode));
  EXPECT_EQ(failure.value, uint32_t(ENOENT));
  EXPECT_TRUE(job.spooler.Stream().empty());
}

}  // namespace
}  // namespace tarn5
