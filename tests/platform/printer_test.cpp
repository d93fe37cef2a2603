// Printer handles: the host's spooler behind Tarn5OpenPrinter and the built-in file printer.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "include/tarn5um.h"
#include "platform/file_printer.h"
#include "platform/spooler.h"
#include "platform/system_calls.h"
#include "tests/platform/temp_dir.h"
#include "tests/support/recording_spooler.h"

namespace tarn5::platform {
namespace {

using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// The integer handle carries the printer's address, so it can be passed straight to the spooler
// functions.
Printer* AsPrinter(uintptr_t handle) { return reinterpret_cast<Printer*>(handle); }

bool Write(Printer* p, const std::string& s) {
  // The odd start value shows up if a successful write forgets to set the count. An empty string
  // must set it to 0.
  uint32_t written = 12345;
  const int ok = WritePrinter(p, s.data(), uint32_t(s.size()), &written);
  if (ok) {
    EXPECT_EQ(written, s.size());
  }
  return ok;
}

// Built from a range, so zero bytes in the file are kept.
std::string Contents(const std::string& path) {
  const auto b = ReadBytes(path);
  return {b.begin(), b.end()};
}

TEST(Printer, HostSpoolerCallsAreForwarded) {
  testing::RecordingSpooler spooler;
  Printer* p = AsPrinter(spooler.Handle());
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(Write(p, "abc"));
  EXPECT_EQ(StartDocPrinter(p, u"doc", u"USB001", u"RAW"), 1);
  EXPECT_EQ(EndPagePrinter(p), 1);
  EXPECT_EQ(EndDocPrinter(p), 1);
  EXPECT_EQ(ClosePrinter(p), 1);
  // One letter for each call, in the order made: write, start of document, end of page, end of
  // document, close.
  EXPECT_EQ(spooler.Trace(), "W S P D C");
  EXPECT_EQ(spooler.calls[1].outputFile, u"USB001");
  // The write of "abc" above was the first, so the next one is the second and fails.
  spooler.failWriteNumber = 2;
  EXPECT_FALSE(Write(p, "def"));
}

TEST(Printer, MissingCallbacksFail) {
  // Zero-initialised, so its callbacks are null. Opening still gives a handle, and it is the
  // single calls that fail.
  const Tarn5Spooler none{};
  const uintptr_t handle = Tarn5OpenPrinter(&none);
  ASSERT_NE(handle, 0u);
  Printer* p = AsPrinter(handle);
  uint32_t written = 7;
  EXPECT_EQ(WritePrinter(p, "x", 1, &written), 0);
  // The failed write sets the count to 0 and does not leave the caller's 7 in place.
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(StartDocPrinter(p, u"d", u"f", u"RAW"), 0);
  EXPECT_EQ(EndPagePrinter(p), 0);
  EXPECT_EQ(EndDocPrinter(p), 0);
  EXPECT_EQ(ClosePrinter(p), 0);
  EXPECT_EQ(WritePrinter(nullptr, "x", 1, nullptr), 0);
  // ClosePrinter does not give up the handle, whether it succeeds or fails. This call does, and it
  // accepts 0 as well.
  Tarn5ClosePrinterHandle(handle);
  Tarn5ClosePrinterHandle(0);
  EXPECT_EQ(Tarn5OpenPrinter(nullptr), 0u);
}

// Document 1 keeps the path as given. Later numbers go before the last extension of the file name,
// so x.tar.prn becomes x.tar.2.prn. A dot in a directory name or at the start of a file name does
// not begin an extension, and the number is then added at the end.
TEST(Printer, FileDocumentsAreNumbered) {
  struct Case {
    const char* path;
    uint32_t n;
    const char* expected;
  };
  // clang-format off
  const Case cases[] = {
      {"out.prn", 1, "out.prn"},        {"out.prn", 2, "out.2.prn"},
      {"out.prn", 3, "out.3.prn"},      {"/a/out", 2, "/a/out.2"},
      {"/a.d/out", 2, "/a.d/out.2"},    {"/a/.hidden", 2, "/a/.hidden.2"},
      {"/a/x.tar.prn", 2, "/a/x.tar.2.prn"},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(NumberedDocumentPath(c.path, c.n), c.expected);
}

TEST(Printer, FilePrinterWritesRawBytesAndStartsASecondFile) {
  TempDir dir;
  const std::string path = dir.File("out.prn");
  WriteBytes(path, "old contents that must go");
  const uintptr_t handle = Tarn5OpenPrinterFile(path.c_str());
  ASSERT_NE(handle, 0u);
  EXPECT_EQ(Contents(path), "");  // truncated at open
  Printer* p = AsPrinter(handle);
  // The length is given because the literal contains a zero byte, where the string would otherwise
  // end.
  std::string binary("\x1B%-12345X\0\xFF", 11);
  // The first document is open as soon as the handle is, without a StartDocPrinter.
  EXPECT_TRUE(Write(p, binary));
  EXPECT_TRUE(Write(p, ""));
  EXPECT_EQ(EndPagePrinter(p), 1);
  EXPECT_EQ(EndDocPrinter(p), 1);
  EXPECT_FALSE(Write(p, "after end"));  // no document open

  // The port name given here does not choose the file. The second document goes to out.2.prn, next
  // to the first.
  EXPECT_EQ(StartDocPrinter(p, u"doc", u"LPT1:", u"RAW"), 1);
  EXPECT_TRUE(Write(p, "second pass"));
  EXPECT_EQ(EndDocPrinter(p), 1);
  EXPECT_EQ(StartDocPrinter(p, u"doc", u"LPT1:", u"RAW"), 1);
  EXPECT_TRUE(Write(p, "third"));
  // Closes with the third document still open, and its bytes must be in the file all the same.
  EXPECT_EQ(ClosePrinter(p), 1);
  Tarn5ClosePrinterHandle(handle);

  // Exactly the bytes written: the end of the page and of the document add nothing.
  EXPECT_EQ(Contents(path), binary);
  EXPECT_EQ(Contents(dir.File("out.2.prn")), "second pass");
  EXPECT_EQ(Contents(dir.File("out.3.prn")), "third");
}

TEST(Printer, FilePrinterThatCannotCreateItsFileIsRefused) {
  TempDir dir;
  // The parent directory does not exist, and it is not created for the caller.
  EXPECT_EQ(Tarn5OpenPrinterFile(dir.File("missing/out.prn").c_str()), 0u);
  EXPECT_EQ(Tarn5OpenPrinterFile(""), 0u);
  EXPECT_EQ(Tarn5OpenPrinterFile(nullptr), 0u);
}

struct Disk {
  static inline int writes = 0;
  static inline bool interrupt = false;
  // The first write takes 5 bytes (after an EINTR when asked), then the disk is full.
  static ssize_t Write(int fd, const void* p, std::size_t n) {
    // Interrupts once and then clears itself. The interrupted call is not counted in writes, so
    // the retry is still the first write.
    if (interrupt) {
      interrupt = false;
      errno = EINTR;
      return -1;
    }
    if (++writes > 1) {
      errno = ENOSPC;
      return -1;
    }
    return RealSystemCalls().write(fd, p, std::min<std::size_t>(n, 5));
  }
};

TEST(Printer, FullDiskIsAFailedWrite) {
  TempDir dir;
  const std::string path = dir.File("out.prn");
  const uintptr_t handle = Tarn5OpenPrinterFile(path.c_str());
  ASSERT_NE(handle, 0u);
  SystemCalls calls = RealSystemCalls();
  calls.write = &Disk::Write;
  {
    Disk::writes = 0;
    Disk::interrupt = true;
    ScopedSystemCalls seam(calls);
    uint32_t written = 0;
    // The first call is interrupted, the retry takes "01234", and the next call finds the disk
    // full. The write fails as a whole but still reports the 5 bytes.
    EXPECT_EQ(WritePrinter(AsPrinter(handle), "0123456789", 10, &written), 0);
    EXPECT_EQ(written, 5u);
  }
  // The seam has ended by now, so the handle is closed through the real calls before the file is
  // read.
  Tarn5ClosePrinterHandle(handle);
  EXPECT_EQ(Contents(path), "01234");
}

}  // namespace
}  // namespace tarn5::platform
