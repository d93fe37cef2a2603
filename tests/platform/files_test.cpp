/*
 * Exercises opening, reading, writing, seeking, closing and deleting files against a real
 * temporary directory. UniqueFile owns the handles, while the free functions work on the raw
 * handle it gives out. Failures the disk will not produce on demand come from a SystemCalls table
 * whose write, read or close is replaced for the life of a ScopedSystemCalls. The replacements are
 * plain functions, so they keep their state in static members that a test must set before it uses
 * them.
 */
#include "platform/files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/system_calls.h"
#include "tests/platform/temp_dir.h"

namespace tarn5::platform {
namespace {

using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// Views the text without its terminator. The length comes from strlen, so the data must not
// contain a zero byte.
std::span<const uint8_t> Bytes(const char* s) {
  return {reinterpret_cast<const uint8_t*>(s), std::strlen(s)};
}

// Reads from the start whatever the current position is, up to 256 bytes, and leaves the position
// after the last byte read. ReadWriteAndSeek relies on that for its read at the end.
std::string ReadAllOf(FileHandle f) {
  std::vector<uint8_t> buffer(256);
  uint32_t got = 0;
  EXPECT_EQ(SetFilePointer(f, 0, FileMove::Begin), 0);
  EXPECT_TRUE(ReadFile(f, buffer, &got));
  return std::string(buffer.begin(), buffer.begin() + got);
}

TEST(Files, Dispositions) {
  struct Case {
    const char* name;
    bool exists;
    FileDisposition disposition;
    bool opens;
    const char* contentAfter;  // null: no file afterwards
  };
  const Case cases[] = {
      {"create always, new", false, FileDisposition::CreateAlways, true, ""},
      {"create always truncates", true, FileDisposition::CreateAlways, true, ""},
      {"open always, new", false, FileDisposition::OpenAlways, true, ""},
      {"open always keeps", true, FileDisposition::OpenAlways, true, "old"},
      {"open existing, missing", false, FileDisposition::OpenExisting, false, nullptr},
      {"open existing keeps", true, FileDisposition::OpenExisting, true, "old"},
  };
  for (const Case& c : cases) {
    // Read access runs through the same table, so creating and truncating must work even when the
    // caller asks only to read.
    for (FileAccess access : {FileAccess::Read, FileAccess::ReadWrite}) {
      TempDir dir;
      if (c.exists) WriteBytes(dir.File("f"), "old");
      UniqueFile f(OpenFile(dir.Wide("f"), access, c.disposition));
      EXPECT_EQ(f.Valid(), c.opens) << c.name;
      // The file is closed before its content is inspected. After a refused open there is nothing
      // to close.
      f.Reset();
      EXPECT_EQ(::access(dir.File("f").c_str(), F_OK) == 0, c.contentAfter != nullptr) << c.name;
      if (c.contentAfter) {
        const auto bytes = ReadBytes(dir.File("f"));
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.contentAfter) << c.name;
      }
    }
  }
}

TEST(Files, ReadWriteAndSeek) {
  TempDir dir;
  UniqueFile f(
      OpenFile(dir.Wide("f").c_str(), FileAccess::ReadWrite, FileDisposition::CreateAlways));
  ASSERT_TRUE(f.Valid());
  uint32_t n = 0;
  ASSERT_TRUE(WriteFile(f.Get(), Bytes("0123456789"), &n));
  EXPECT_EQ(n, 10u);
  EXPECT_EQ(SetFilePointer(f.Get(), 0, FileMove::End), 10);
  // From 10 back 4 is 6. Writing "ab" there replaces the digits 6 and 7 and leaves the position at
  // 8.
  EXPECT_EQ(SetFilePointer(f.Get(), -4, FileMove::Current), 6);
  ASSERT_TRUE(WriteFile(f.Get(), Bytes("ab"), nullptr));
  // A refused move returns -1 and must leave the position where it was, which the next line
  // checks.
  EXPECT_EQ(SetFilePointer(f.Get(), -1, FileMove::Begin), -1);  // before the start
  EXPECT_EQ(SetFilePointer(f.Get(), 0, FileMove::Current), 8);  // unchanged
  EXPECT_EQ(ReadAllOf(f.Get()), "012345ab89");
  // Reading at the end succeeds with nothing read.
  uint8_t b[4];
  EXPECT_TRUE(ReadFile(f.Get(), b, &n));
  EXPECT_EQ(n, 0u);

  // Handles that are not open.
  for (FileHandle bad : {FileHandle(0), kInvalidFile}) {
    // Handle 0 is refused just like kInvalidFile, so a zeroed handle field does not reach a
    // descriptor.
    EXPECT_FALSE(ReadFile(bad, b, &n));
    EXPECT_FALSE(WriteFile(bad, Bytes("x"), &n));
    EXPECT_EQ(SetFilePointer(bad, 0, FileMove::Begin), -1);
    EXPECT_FALSE(CloseFile(bad));
  }
}

TEST(Files, NoSharingWhileOpen) {
  TempDir dir;
  const std::u16string path = dir.Wide("printhru.blk");
  UniqueFile first(OpenFile(path, FileAccess::ReadWrite, FileDisposition::CreateAlways));
  ASSERT_TRUE(first.Valid());
  ASSERT_TRUE(WriteFile(first.Get(), Bytes("recorded"), nullptr));

  // Another job: every disposition and access is refused, and nothing is truncated.
  for (auto d :
       {FileDisposition::CreateAlways, FileDisposition::OpenAlways, FileDisposition::OpenExisting})
    for (auto a : {FileAccess::Read, FileAccess::ReadWrite}) {
      const FileHandle second = OpenFile(path, a, d);
      EXPECT_EQ(second, kInvalidFile);
      // errno tells a file in use apart from a missing one. CreateAlways must find this out before
      // it truncates, or the recorded bytes checked below would be lost.
      EXPECT_EQ(errno, EWOULDBLOCK);
    }
  // Deleting is refused too while the first handle is open.
  EXPECT_FALSE(DeleteFile(path));
  EXPECT_EQ(ReadAllOf(first.Get()), "recorded");

  // Closing ends the exclusive hold, and the same path opens again at once.
  ASSERT_TRUE(first.Close());
  UniqueFile again(OpenFile(path, FileAccess::Read, FileDisposition::OpenExisting));
  EXPECT_TRUE(again.Valid());
  // The second handle holds the file just as the first did, so it must go before the delete can
  // succeed.
  again.Reset();
  EXPECT_TRUE(DeleteFile(path.c_str()));
  EXPECT_FALSE(DeleteFile(path));  // already gone
}

TEST(Files, PrivateFilesAreOwnerOnlyAndNeverFollowLinks) {
  TempDir dir;
  // With a zero umask nothing is masked out, so 0600 can only come from the mode OpenFile asks
  // for. The umask belongs to the whole process and is put back right after the open.
  const mode_t oldMask = ::umask(0);  // the mode must not depend on the caller's umask
  UniqueFile f(
      OpenFile(dir.Wide("printhru.dux"), FileAccess::ReadWrite, FileDisposition::CreateAlways));
  ::umask(oldMask);
  ASSERT_TRUE(f.Valid());
  struct stat st {};
  ASSERT_EQ(::stat(dir.File("printhru.dux").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // A link planted where a side file goes, to an existing file and to a missing one.
  WriteBytes(dir.File("target"), "precious");
  ASSERT_EQ(::symlink(dir.File("target").c_str(), dir.File("printhru.odr").c_str()), 0);
  // Following this dangling link with a creating disposition would make the file "nothing", and
  // the access check below shows that it was not made.
  ASSERT_EQ(::symlink(dir.File("nothing").c_str(), dir.File("printhru.wmp").c_str()), 0);
  for (auto d : {FileDisposition::CreateAlways, FileDisposition::OpenAlways,
                 FileDisposition::OpenExisting}) {
    // These calls name no FilePlace, so they get the default, which refuses a link even if its
    // target exists.
    EXPECT_EQ(OpenFile(dir.Wide("printhru.odr"), FileAccess::ReadWrite, d), kInvalidFile);
    EXPECT_EQ(OpenFile(dir.Wide("printhru.wmp"), FileAccess::ReadWrite, d), kInvalidFile);
  }
  const auto kept = ReadBytes(dir.File("target"));
  EXPECT_EQ(std::string(kept.begin(), kept.end()), "precious");
  EXPECT_NE(::access(dir.File("nothing").c_str(), F_OK), 0);

  // A user path (the overlay file) is opened through the link, as the user named it.
  UniqueFile overlay(OpenFile(dir.Wide("printhru.odr"), FileAccess::Read,
                              FileDisposition::OpenExisting, FilePlace::UserPath));
  EXPECT_TRUE(overlay.Valid());
  overlay.Reset();
  // Deleting a link removes the link, not what it points to.
  EXPECT_TRUE(DeleteFile(dir.Wide("printhru.odr")));
  EXPECT_EQ(::access(dir.File("target").c_str(), F_OK), 0);
}

TEST(Files, OnlyRegularFilesOpen) {
  TempDir dir;
  // A plain blocking open of a fifo for reading waits for a writer, and there is none here.
  // OpenFile has to refuse it without hanging.
  ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
  ASSERT_EQ(::mkdir(dir.File("sub").c_str(), 0700), 0);
  for (const char* name : {"fifo", "sub"})
    EXPECT_EQ(OpenFile(dir.Wide(name), FileAccess::Read, FileDisposition::OpenAlways,
                       FilePlace::UserPath),
              kInvalidFile)
        << name;
  EXPECT_EQ(OpenFile(u"", FileAccess::Read, FileDisposition::OpenAlways), kInvalidFile);
  EXPECT_EQ(OpenFile(static_cast<const char16_t*>(nullptr), FileAccess::Read,
                     FileDisposition::OpenAlways),
            kInvalidFile);
  // Cut at the zero, this name would create the file "a", so the whole name is refused instead.
  const std::u16string withZero = dir.Wide("a") + u'\0' + u"b";
  EXPECT_EQ(OpenFile(withZero, FileAccess::ReadWrite, FileDisposition::CreateAlways), kInvalidFile);
}

// The system-call seam: writes and reads go on after EINTR and short counts, and a full disk
// is a failed write.
struct Script {
  // Shared by the three replacements below. Set it to 0 before a seam whose script depends on the
  // call number.
  static inline int calls = 0;
  static ssize_t ChoppyWrite(int fd, const void* p, std::size_t n) {
    // EINTR on every third call, otherwise at most 3 bytes.
    ++calls;
    // Calls 1, 4, 7 and so on are interrupted, so the very first write already has to be retried.
    if (calls % 3 == 1) {
      errno = EINTR;
      return -1;
    }
    return RealSystemCalls().write(fd, p, std::min<std::size_t>(n, 3));
  }
  static ssize_t ChoppyRead(int fd, void* p, std::size_t n) {
    // Interrupted and successful reads alternate, so the count left over from the writes does not
    // matter.
    if (++calls % 2 == 1) {
      errno = EINTR;
      return -1;
    }
    return RealSystemCalls().read(fd, p, std::min<std::size_t>(n, 2));
  }
  static ssize_t FullDisk(int fd, const void* p, std::size_t n) {
    // The first call takes up to 4 bytes and each later one fails.
    if (++calls > 1) {
      errno = ENOSPC;
      return -1;
    }
    return RealSystemCalls().write(fd, p, std::min<std::size_t>(n, 4));
  }
};

TEST(Files, InterruptedAndShortTransfersComplete) {
  TempDir dir;
  UniqueFile f(OpenFile(dir.Wide("f"), FileAccess::ReadWrite, FileDisposition::CreateAlways));
  ASSERT_TRUE(f.Valid());
  SystemCalls calls = RealSystemCalls();
  calls.write = &Script::ChoppyWrite;
  calls.read = &Script::ChoppyRead;
  {
    Script::calls = 0;
    ScopedSystemCalls seam(calls);
    uint32_t n = 0;
    // At 3 bytes a call the 24 bytes need eight successful writes, with interrupted ones in
    // between. The count must be the total, not that of the last call.
    ASSERT_TRUE(WriteFile(f.Get(), Bytes("a longer record of bytes"), &n));
    EXPECT_EQ(n, 24u);
    EXPECT_EQ(ReadAllOf(f.Get()), "a longer record of bytes");
  }
  calls.write = &Script::FullDisk;
  Script::calls = 0;
  ScopedSystemCalls seam(calls);
  uint32_t n = 0;
  EXPECT_FALSE(WriteFile(f.Get(), Bytes("0123456789"), &n));
  // A failed write still reports the 4 bytes that went out before the disk was full.
  EXPECT_EQ(n, 4u);
  EXPECT_EQ(errno, ENOSPC);
}

// A side file whose last bytes the system could not keep reports it where it can: a write
// that takes nothing is a full disk, and a late ENOSPC or EIO at the close fails the close.
struct LateFailure {
  static inline int closeError = 0;
  // Returns 0 without setting errno, so WriteFile itself has to supply ENOSPC and must not keep
  // retrying.
  static ssize_t TakeNothing(int, const void*, std::size_t) { return 0; }
  static int Close(int fd) {
    // The descriptor is really closed, so the test leaks nothing. errno is set afterwards because
    // the real close may change it.
    RealSystemCalls().close(fd);
    errno = closeError;
    return -1;
  }
};

TEST(Files, WriteThatTakesNothingAndFailedCloseAreReported) {
  TempDir dir;
  UniqueFile f(OpenFile(dir.Wide("f"), FileAccess::ReadWrite, FileDisposition::CreateAlways));
  ASSERT_TRUE(f.Valid());
  SystemCalls calls = RealSystemCalls();
  calls.write = &LateFailure::TakeNothing;
  {
    ScopedSystemCalls seam(calls);
    // Starts at 7 so that the 0 below shows the count was written.
    uint32_t n = 7;
    EXPECT_FALSE(WriteFile(f.Get(), Bytes("abc"), &n));
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(errno, ENOSPC);
  }
  for (int error : {ENOSPC, EIO}) {
    UniqueFile g(OpenFile(dir.Wide("g"), FileAccess::ReadWrite, FileDisposition::CreateAlways));
    ASSERT_TRUE(g.Valid());
    // The data is written through the real calls, before the seam, so only the close can fail.
    ASSERT_TRUE(WriteFile(g.Get(), Bytes("side file"), nullptr));
    LateFailure::closeError = error;
    // Starting again from the real table drops the write replaced above.
    calls = RealSystemCalls();
    calls.close = &LateFailure::Close;
    ScopedSystemCalls seam(calls);
    EXPECT_FALSE(g.Close());
    EXPECT_EQ(errno, error);
    EXPECT_FALSE(g.Valid());  // the descriptor is gone all the same: no second close
  }
}

}  // namespace
}  // namespace tarn5::platform
