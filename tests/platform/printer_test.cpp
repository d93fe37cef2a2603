// Printer handles: the host's spooler behind Tarn5OpenPrinter and the built-in file printer.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "include/tarn5um.h"
#include "platform/file_printer.h"
#include "platform/spooler.h"
#include "platform/system_calls.h"
#include "tests/platform/temp_dir.h"
#include "tests/support/case_rng.h"
#include "tests/support/recording_spooler.h"
#include "tests/support/test_job.h"

namespace tarn5::platform {
namespace {

using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

Printer* AsPrinter(uintptr_t handle) { return reinterpret_cast<Printer*>(handle); }

bool Write(Printer* p, const std::string& s) {
  uint32_t written = 12345;
  const int ok = WritePrinter(p, s.data(), uint32_t(s.size()), &written);
  if (ok) {
    EXPECT_EQ(written, s.size());
  }
  return ok;
}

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
  EXPECT_EQ(spooler.Trace(), "W S P D C");
  EXPECT_EQ(spooler.calls[1].outputFile, u"USB001");
  spooler.failWriteNumber = 2;
  EXPECT_FALSE(Write(p, "def"));
}

TEST(Printer, MissingCallbacksFail) {
  const Tarn5Spooler none{};
  const uintptr_t handle = Tarn5OpenPrinter(&none);
  ASSERT_NE(handle, 0u);
  Printer* p = AsPrinter(handle);
  uint32_t written = 7;
  EXPECT_EQ(WritePrinter(p, "x", 1, &written), 0);
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(StartDocPrinter(p, u"d", u"f", u"RAW"), 0);
  EXPECT_EQ(EndPagePrinter(p), 0);
  EXPECT_EQ(EndDocPrinter(p), 0);
  EXPECT_EQ(ClosePrinter(p), 0);
  EXPECT_EQ(WritePrinter(nullptr, "x", 1, nullptr), 0);
  Tarn5ClosePrinterHandle(handle);
  Tarn5ClosePrinterHandle(0);
  EXPECT_EQ(Tarn5OpenPrinter(nullptr), 0u);
}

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
  std::string binary("\x1B%-12345X\0\xFF", 11);
  EXPECT_TRUE(Write(p, binary));
  EXPECT_TRUE(Write(p, ""));
  EXPECT_EQ(EndPagePrinter(p), 1);
  EXPECT_EQ(EndDocPrinter(p), 1);
  EXPECT_FALSE(Write(p, "after end"));  // no document open

  EXPECT_EQ(StartDocPrinter(p, u"doc", u"LPT1:", u"RAW"), 1);
  EXPECT_TRUE(Write(p, "second pass"));
  EXPECT_EQ(EndDocPrinter(p), 1);
  EXPECT_EQ(StartDocPrinter(p, u"doc", u"LPT1:", u"RAW"), 1);
  EXPECT_TRUE(Write(p, "third"));
  EXPECT_EQ(ClosePrinter(p), 1);
  Tarn5ClosePrinterHandle(handle);

  EXPECT_EQ(Contents(path), binary);
  EXPECT_EQ(Contents(dir.File("out.2.prn")), "second pass");
  EXPECT_EQ(Contents(dir.File("out.3.prn")), "third");
}

TEST(Printer, FilePrinterThatCannotCreateItsFileIsRefused) {
  TempDir dir;
  EXPECT_EQ(Tarn5OpenPrinterFile(dir.File("missing/out.prn").c_str()), 0u);
  EXPECT_EQ(Tarn5OpenPrinterFile(""), 0u);
  EXPECT_EQ(Tarn5OpenPrinterFile(nullptr), 0u);
}

// A disk behind the system-call seam that misbehaves for the printer's files only (every other
// descriptor goes to the system): writes that take part of what they are given, are
// interrupted, take nothing or fail once some bytes are on the disk, and a close that fails.
struct FaultyDisk {
  std::size_t most = SIZE_MAX;  // bytes one write takes at most
  bool interrupt = false;       // every write is first interrupted once
  bool takeNothing = false;     // a write that would fail takes nothing instead
  int writeError = 0;           // errno of writes once `writeAfter` bytes are on the disk
  std::size_t writeAfter = 0;
  int closeError = 0;   // errno of the close of the printer's file
  int closeErrors = 0;  // closes that reported an error
  std::size_t onDisk = 0;

  static inline FaultyDisk* current = nullptr;
  static inline std::string prefix;  // the printer's files start so
  static inline int fd = -1;         // the printer's open file
  static inline bool interrupted = false;

  static int OpenAt(int dir, const char* path, int flags, mode_t mode) {
    const int r = RealSystemCalls().openat(dir, path, flags, mode);
    if (r >= 0 && std::string(path).rfind(prefix, 0) == 0) fd = r;
    return r;
  }
  static ssize_t Write(int f, const void* p, std::size_t n) {
    FaultyDisk& d = *current;
    if (f != fd) return RealSystemCalls().write(f, p, n);
    if (d.interrupt && !std::exchange(interrupted, true)) {
      errno = EINTR;
      return -1;
    }
    interrupted = false;
    std::size_t take = std::min(n, d.most);
    if (d.writeError != 0) {
      if (d.onDisk >= d.writeAfter) {
        if (d.takeNothing) return 0;
        errno = d.writeError;
        return -1;
      }
      take = std::min(take, d.writeAfter - d.onDisk);
    }
    const ssize_t r = RealSystemCalls().write(f, p, take);
    if (r > 0) d.onDisk += std::size_t(r);
    return r;
  }
  static int Close(int f) {
    const int r = RealSystemCalls().close(f);
    if (f != fd || current->closeError == 0) return r;
    fd = -1;
    ++current->closeErrors;
    errno = current->closeError;
    return -1;
  }
};

class FaultyDiskTest : public ::testing::Test {
 protected:
  // Installs `disk` for the printer's files under the test's directory.
  void Use(FaultyDisk& disk) {
    FaultyDisk::current = &disk;
    FaultyDisk::prefix = dir.path();
    FaultyDisk::fd = -1;
    FaultyDisk::interrupted = false;
    SystemCalls calls = RealSystemCalls();
    calls.openat = &FaultyDisk::OpenAt;
    calls.write = &FaultyDisk::Write;
    calls.close = &FaultyDisk::Close;
    seam.emplace(calls);
  }
  void TearDown() override { seam.reset(); }

  TempDir dir;
  std::optional<ScopedSystemCalls> seam;
};

std::string RandomText(std::size_t n, uint32_t seed) {
  testing::CaseRng rng{seed};
  std::string s(n, '\0');
  for (char& c : s) c = char(rng.Next());
  return s;
}

struct DiskCase {
  const char* name;
  FaultyDisk disk;
  bool endDocument;    // EndDocPrinter before the handle is closed
  int writeResult;     // WritePrinter of 10000 bytes
  int endDocResult;    // EndDocPrinter (when called)
  int closeResult;     // Tarn5ClosePrinterHandle
  int error;           // errno after a failed close of the handle
  std::size_t onDisk;  // bytes of the write that are in the file
};

// clang-format off
const DiskCase kDiskCases[] = {
    {"a working disk", {}, true, 1, 1, 1, 0, 10000},
    {"one byte per write", {.most = 1}, true, 1, 1, 1, 0, 10000},
    {"777 bytes per write, each interrupted first", {.most = 777, .interrupt = true}, false, 1, 0,
     1, 0, 10000},
    {"the disk fills", {.writeError = ENOSPC, .writeAfter = 4000}, false, 0, 0, 0, ENOSPC, 4000},
    {"an I/O error", {.most = 1000, .writeError = EIO, .writeAfter = 2500}, true, 0, 1, 0, EIO,
     2500},
    {"a write that takes nothing", {.takeNothing = true, .writeError = EIO, .writeAfter = 5},
     false, 0, 0, 0, ENOSPC, 5},
    {"a late ENOSPC at the document's end", {.closeError = ENOSPC}, true, 1, 0, 0, ENOSPC, 10000},
    {"a late EIO at the handle's close", {.closeError = EIO}, false, 1, 0, 0, EIO, 10000},
};
// clang-format on

TEST_F(FaultyDiskTest, FilePrinterCompletesShortWritesAndReportsEveryFailure) {
  const std::string text = RandomText(10000, 1);
  for (const DiskCase& c : kDiskCases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.File("out.prn");
    FaultyDisk disk = c.disk;
    Use(disk);
    const uintptr_t handle = Tarn5OpenPrinterFile(path.c_str());
    ASSERT_NE(handle, 0u);
    uint32_t written = 0;
    EXPECT_EQ(WritePrinter(AsPrinter(handle), text.data(), 10000, &written), c.writeResult);
    EXPECT_EQ(written, c.onDisk);
    if (c.endDocument) {
      EXPECT_EQ(EndDocPrinter(AsPrinter(handle)), c.endDocResult);
    }
    errno = 0;
    EXPECT_EQ(Tarn5ClosePrinterHandle(handle), c.closeResult);
    if (c.closeResult == 0) {
      EXPECT_EQ(errno, c.error);
    }
    EXPECT_EQ(disk.closeErrors, c.disk.closeError ? 1 : 0);
    seam.reset();
    EXPECT_EQ(Contents(path), text.substr(0, c.onDisk));
  }
}

// A failure stays with the printer: a later good document does not make the output whole.
TEST_F(FaultyDiskTest, FailedCloseOfAnEarlierDocumentIsStillReported) {
  FaultyDisk disk{.closeError = EIO};
  Use(disk);
  const uintptr_t handle = Tarn5OpenPrinterFile(dir.File("out.prn").c_str());
  ASSERT_NE(handle, 0u);
  Printer* p = AsPrinter(handle);
  EXPECT_TRUE(Write(p, "first"));
  EXPECT_EQ(EndDocPrinter(p), 0);
  disk.closeError = 0;
  EXPECT_EQ(StartDocPrinter(p, u"doc", u"LPT1:", u"RAW"), 1);
  EXPECT_TRUE(Write(p, "second"));
  EXPECT_EQ(EndDocPrinter(p), 1);
  EXPECT_EQ(Tarn5ClosePrinterHandle(handle), 0);
  EXPECT_EQ(errno, EIO);
}

// Bytes written when no document is open have nowhere to go: the output is incomplete.
TEST_F(FaultyDiskTest, WriteWithoutADocumentIsLostOutput) {
  const uintptr_t handle = Tarn5OpenPrinterFile(dir.File("out.prn").c_str());
  ASSERT_NE(handle, 0u);
  EXPECT_EQ(EndDocPrinter(AsPrinter(handle)), 1);
  EXPECT_FALSE(Write(AsPrinter(handle), "late"));
  EXPECT_EQ(Tarn5ClosePrinterHandle(handle), 0);
}

// A whole job into the file printer. The module never ends an ordinary job's document, so a
// failed close shows where the host closes the printer; a failed write shows at once, at the
// end of the sheet that lost it. Short and interrupted writes leave the stream unchanged.
TEST_F(FaultyDiskTest, JobIntoAFileThatFailsIsReported) {
  struct Case {
    const char* name;
    FaultyDisk disk;
    std::vector<uintptr_t> results;  // DrvFBEndPage of two pages, then DrvFBEndDoc
    int closeResult;
    bool whole;  // the file holds the stream of a working spooler
  };
  // clang-format off
  const Case cases[] = {
      {"a working disk", {}, {1, 1, 1}, 1, true},
      {"short, interrupted writes", {.most = 13, .interrupt = true}, {1, 1, 1}, 1, true},
      {"a late ENOSPC at the close", {.closeError = ENOSPC}, {1, 1, 1}, 0, true},
      {"the disk fills in the second sheet", {.writeError = ENOSPC, .writeAfter = 700}, {1, 0, 0},
       0, false},
  };
  // clang-format on
  const std::vector<uint8_t> rectangle = {117, 0xF0, 0x00, 0x00, 0x00, 0x81,
                                          84,  0x20, 0x00, 0x40, 0x00};
  auto play = [&](uintptr_t printer) {
    auto settings = tarn5::PlainJobSettings();
    const auto record = reinterpret_cast<uintptr_t>(settings.data());
    const char16_t name[] = u"file job";
    const uintptr_t job =
        DrvFBStartDoc(printer, 0, 0, 0, reinterpret_cast<uintptr_t>(name), record);
    EXPECT_NE(job, 0u);
    std::vector<uintptr_t> results;
    for (uintptr_t page = 1; page <= 2; ++page) {
      DrvFBStartPage(job, 0, 0, 0, 0, record);
      DrvFBWritePrinter(job, rectangle.size(), 0, 0, 0,
                        reinterpret_cast<uintptr_t>(rectangle.data()));
      results.push_back(DrvFBEndPage(job, page, 0, 0, 0, 0));
    }
    results.push_back(DrvFBEndDoc(job, 0, 0, 0, 0, 0));
    return results;
  };
  testing::RecordingSpooler spooler;
  play(spooler.Handle());
  const std::string stream = spooler.StreamText();
  ASSERT_GT(stream.size(), 900u);  // a first sheet of 522 bytes
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.File("job.prn");
    FaultyDisk disk = c.disk;
    Use(disk);
    const uintptr_t printer = Tarn5OpenPrinterFile(path.c_str());
    ASSERT_NE(printer, 0u);
    EXPECT_EQ(play(printer), c.results);
    EXPECT_EQ(Tarn5ClosePrinterHandle(printer), c.closeResult);
    seam.reset();
    if (c.whole)
      EXPECT_EQ(Contents(path), stream);
    else
      EXPECT_EQ(Contents(path), stream.substr(0, c.disk.writeAfter));
  }
}

}  // namespace
}  // namespace tarn5::platform
