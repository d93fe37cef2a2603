// Create jobs whose file fails them: one that cannot be made (another job holds it), a disk that
// fills, a close that reports lost bytes. Every block that is not recorded answers 0, the old
// file is left whole when the new one cannot be made, and the end of the job answers 0 with the
// reason when the recording is not all in the file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "include/job_settings.h"
#include "include/message_box.h"
#include "platform/files.h"
#include "platform/system_calls.h"
#include "tests/modes/overlay_job_fixture.h"
#include "tests/support/fake_prompt.h"

namespace tarn5 {
namespace {

using testing::Assemble;
using testing::RecordingSpooler;

uintptr_t Addr(const void* p) { return reinterpret_cast<uintptr_t>(p); }

enum class Fault { None, HeldOpen, DiskFull, CloseFails };

// Fails before any byte reaches the file, so the block written through it is lost whole and errno
// tells why.
ssize_t FullDisk(int, const void*, std::size_t) {
  errno = ENOSPC;
  return -1;
}
// The descriptor is really closed first, so nothing leaks and the file does not stay held; errno
// is set afterwards because the real close may change it.
int CloseLosesBytes(int fd) {
  platform::RealSystemCalls().close(fd);
  errno = EIO;
  return -1;
}

// writeResult is what the block's write must answer and endResult what the end of the job must;
// error is compared only when reason is not zero.
struct FaultCase {
  const char* what;
  bool overlay;  // else a watermark
  Fault fault;
  uint32_t writeResult, endResult, reason;
  int error;
};

class CreateFaults : public testing::SideFileTest {};

TEST_F(CreateFaults, FailuresOfTheRecordingFileAreAnswered) {
  // A full disk shows at the block, so both results are 0. A failing close comes after the block
  // was taken, so the write answers 1 and only the end answers 0.
  const FaultCase cases[] = {
      {"watermark, none", false, Fault::None, 1, 1, TARN5_FAILURE_NONE, 0},
      {"overlay, none", true, Fault::None, 1, 1, TARN5_FAILURE_NONE, 0},
      {"watermark held open", false, Fault::HeldOpen, 0, 0, TARN5_FAILURE_SIDE_FILE, EWOULDBLOCK},
      {"watermark, disk full", false, Fault::DiskFull, 0, 0, TARN5_FAILURE_SIDE_FILE, ENOSPC},
      {"watermark, close loses bytes", false, Fault::CloseFails, 1, 0, TARN5_FAILURE_SIDE_FILE,
       EIO},
      {"overlay, close loses bytes", true, Fault::CloseFails, 1, 0, TARN5_FAILURE_SIDE_FILE, EIO},
  };
  const std::vector<uint8_t> block =
      Assemble("rop-colour 0xF0 0x81000000\nrow 1\ncol 1\nrect 2 2\n");
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.what);
    testing::FakePrompt prompt({}, msgbox::kIdOk);
    const std::string path = c.overlay ? dir.File("form.ovl") : dir.File("printhru.wmp");
    if (!c.overlay) testing::WriteBytes(path, "the old watermark");
    platform::UniqueFile holder;
    // An open for reading is enough to keep the job from making its file; the holder has to stay
    // open until the job has ended.
    if (c.fault == Fault::HeldOpen)
      holder = platform::UniqueFile(platform::OpenFile(platform::Utf8ToUtf16(path),
                                                       platform::FileAccess::Read,
                                                       platform::FileDisposition::OpenExisting));
    SettingsRecord s = PlainJobSettings();
    if (c.overlay) {
      const std::u16string name = platform::Utf8ToUtf16(path);
      // Each UTF-16 unit takes two bytes, low byte first: unit 3 goes to OverlayName + 6.
      for (std::size_t i = 0; i < name.size(); ++i)
        StoreLe16(s.data() + settings::OverlayName + 2 * i, name[i]);
      StoreLe32(s.data() + settings::OverlayMode, 1);
    } else {
      StoreLe32(s.data() + settings::WatermarkMode, 1);
    }
    RecordingSpooler spooler;
    const uintptr_t job = DrvFBStartDoc(spooler.Handle(), 0, 0, 0, Addr(u"create"), Addr(s.data()));
    ASSERT_NE(job, 0u);
    EXPECT_EQ(DrvFBStartPage(job, 0, 0, 0, 0, Addr(s.data())), 1u);
    {
      // The replaced write lasts for this block only, so the job's start and its later calls run
      // on the real ones.
      platform::SystemCalls calls = platform::RealSystemCalls();
      if (c.fault == Fault::DiskFull) calls.write = &FullDisk;
      platform::ScopedSystemCalls seam(calls);
      EXPECT_EQ(DrvFBWritePrinter(job, block.size(), 0, 0, 0, Addr(block.data())), c.writeResult);
    }
    EXPECT_EQ(DrvFBEndPage(job, 1, 0, 0, 0, 0), 1u);
    {
      // In the disk-full case these calls are all real, yet the end must still answer 0: the job
      // has to remember the block it lost.
      platform::SystemCalls calls = platform::RealSystemCalls();
      if (c.fault == Fault::CloseFails) calls.close = &CloseLosesBytes;
      platform::ScopedSystemCalls seam(calls);
      EXPECT_EQ(DrvFBEndDoc(job, 0, 0, 0, 0, 0), c.endResult);
    }
    Tarn5Failure failure{};
    EXPECT_EQ(Tarn5PrinterLastFailure(spooler.Handle(), &failure), c.reason);
    if (c.reason) {
      EXPECT_EQ(failure.value, uint32_t(c.error));
    }
    // A create job sends nothing to the spooler, whether its recording succeeds or fails.
    EXPECT_TRUE(spooler.calls.empty());
    if (c.fault == Fault::HeldOpen) {
      // 17 is the length of "the old watermark", written before the job started.
      EXPECT_EQ(testing::ReadBytes(path).size(), 17u) << "the old file is left whole";
    }
    holder.Reset();
    // Cases share their path, so a file left here would be found by a later one.
    std::remove(path.c_str());
  }
}

}  // namespace
}  // namespace tarn5
