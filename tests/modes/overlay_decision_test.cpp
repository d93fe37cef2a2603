// The overlay decision at start-doc: what is at OverlayName and what the caller asked give the
// mode written back into the caller's record; a name that is no path, or a file that is there
// but cannot be read now, gives no overlay with its reason and is never created anew.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <string>

#include "include/job_settings.h"
#include "include/tarn5um.h"
#include "modes/job_modes.h"
#include "modes/mode_hooks.h"
#include "platform/files.h"
#include "tests/platform/temp_dir.h"
#include "tests/support/recording_spooler.h"
#include "tests/support/test_job.h"

namespace tarn5 {
namespace {

using testing::TempDir;
using testing::TestJob;

using Record = std::array<uint8_t, kSettingsSize>;

void PutName(Record& s, const std::u16string& name) {
  for (std::size_t i = 0; i < name.size(); ++i)
    StoreLe16(s.data() + settings::OverlayName + 2 * i, name[i]);
}

enum class Setup { None, File, ReadOnlyFile, HeldOpen, Directory, Fifo };

struct DecisionCase {
  const char* what;
  Setup setup;
  bool named;
  uint32_t asked;
  uint32_t decided;
  uint32_t reason;  // kept with the job
  int error;        // the reason's value, an errno
};

const DecisionCase kDecisionCases[] = {
    {"empty name, asked", Setup::File, false, 1, 0, TARN5_FAILURE_NONE, 0},
    {"missing, asked", Setup::None, true, 1, 1, TARN5_FAILURE_NONE, 0},
    {"missing, asked by a high bit", Setup::None, true, 0x80000000u, 1, TARN5_FAILURE_NONE, 0},
    {"missing, not asked", Setup::None, true, 0, 0, TARN5_FAILURE_NONE, 0},
    {"present, not asked", Setup::File, true, 0, 2, TARN5_FAILURE_NONE, 0},
    {"present, asked", Setup::File, true, 1, 2, TARN5_FAILURE_NONE, 0},
    {"read-only, asked", Setup::ReadOnlyFile, true, 1, 2, TARN5_FAILURE_NONE, 0},
    {"held open by another job, asked", Setup::HeldOpen, true, 1, 0, TARN5_FAILURE_OVERLAY_UNUSABLE,
     EWOULDBLOCK},
    {"held open by another job, not asked", Setup::HeldOpen, true, 0, 0,
     TARN5_FAILURE_OVERLAY_UNUSABLE, EWOULDBLOCK},
    {"a directory, asked", Setup::Directory, true, 1, 0, TARN5_FAILURE_OVERLAY_UNUSABLE, EISDIR},
    {"a FIFO, asked", Setup::Fifo, true, 1, 0, TARN5_FAILURE_OVERLAY_UNUSABLE, EINVAL},
};

TEST(OverlayDecision, TableOfWhatIsThereAndWhatWasAsked) {
  for (const DecisionCase& c : kDecisionCases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string path = dir.File("form.ovl");
    const std::string before = "the old overlay";
    platform::UniqueFile holder;
    if (c.setup == Setup::File || c.setup == Setup::ReadOnlyFile || c.setup == Setup::HeldOpen)
      testing::WriteBytes(path, before);
    if (c.setup == Setup::ReadOnlyFile) ::chmod(path.c_str(), 0444);
    if (c.setup == Setup::HeldOpen)
      holder = platform::UniqueFile(platform::OpenFile(
          dir.Wide("form.ovl"), platform::FileAccess::Read, platform::FileDisposition::OpenExisting,
          platform::FilePlace::UserPath));
    if (c.setup == Setup::Directory) ::mkdir(path.c_str(), 0700);
    if (c.setup == Setup::Fifo) ::mkfifo(path.c_str(), 0600);

    TestJob job;
    Record s{};
    if (c.named) PutName(s, dir.Wide("form.ovl"));
    StoreLe32(s.data() + settings::OverlayMode, c.asked);
    EXPECT_EQ(ModesDecideOverlay(s.data()), c.decided);
    EXPECT_EQ(LoadLe32(s.data() + settings::OverlayMode), c.decided);
    EXPECT_EQ(job->LastFailure.reason, c.reason);
    if (c.reason) {
      EXPECT_EQ(job->LastFailure.field, uint32_t(settings::OverlayName));
      EXPECT_EQ(job->LastFailure.value, uint32_t(c.error));
    }
    // Nothing there is touched by the decision.
    if (c.setup != Setup::None && c.setup != Setup::Directory && c.setup != Setup::Fifo) {
      EXPECT_EQ(testing::ReadBytes(path), std::vector<uint8_t>(before.begin(), before.end()));
    }
  }
}

// A name that fills its 512 units without a terminator would be cut to a name of another file:
// no overlay, whatever is at the cut name, and the reason says so. One unit shorter it is a
// name like any other.
TEST(OverlayDecision, NameWithoutTerminatorIsNoPath) {
  TempDir dir;
  // Directories of 100-unit names, so that no part of the path is longer than a file name may be.
  std::u16string base = dir.Wide("");
  while (base.size() + 110 < 511) {
    base += std::u16string(100, u'd');
    ASSERT_EQ(::mkdir(platform::Utf16ToUtf8(base).c_str(), 0700), 0);
    base += u'/';
  }
  for (const std::size_t units : {std::size_t(511), std::size_t(512)}) {
    SCOPED_TRACE(units);
    std::u16string name = base;
    name.resize(units, u'a');
    // The name cut to 511 units names a file that is there.
    std::u16string cut = name.substr(0, 511);
    ASSERT_TRUE(platform::UniqueFile(platform::OpenFile(cut, platform::FileAccess::ReadWrite,
                                                        platform::FileDisposition::CreateAlways,
                                                        platform::FilePlace::UserPath))
                    .Valid());
    TestJob job;
    Record s{};
    PutName(s, name);
    StoreLe32(s.data() + settings::OverlayMode, 1);
    if (units == 511) {
      EXPECT_EQ(ModesDecideOverlay(s.data()), 2u);
      EXPECT_EQ(job->LastFailure.reason, uint32_t(TARN5_FAILURE_NONE));
    } else {
      EXPECT_EQ(ModesDecideOverlay(s.data()), 0u);
      EXPECT_EQ(LoadLe32(s.data() + settings::OverlayMode), 0u);
      EXPECT_EQ(job->LastFailure.reason, uint32_t(TARN5_FAILURE_OVERLAY_UNUSABLE));
      EXPECT_EQ(job->LastFailure.value, 512u);
    }
    (void)platform::DeleteFile(cut);
  }
}

// Through the entry points: the job runs and prints as one without an overlay, keeps the
// reason, and the caller's record says there is no overlay.
TEST(OverlayDecision, UnusableOverlayLeavesItsReasonWithAJobThatRuns) {
  testing::RecordingSpooler plain, hostile;
  auto run = [](testing::RecordingSpooler& spooler, Record s, uint32_t* reason) {
    const auto addr = [](const void* p) { return reinterpret_cast<uintptr_t>(p); };
    const uintptr_t job =
        DrvFBStartDoc(spooler.Handle(), 0, 0, 0, addr(u"overlay"), addr(s.data()));
    ASSERT_NE(job, 0u);
    *reason = Tarn5LastFailure(job, nullptr);
    EXPECT_EQ(LoadLe32(s.data() + settings::OverlayMode), 0u);
    EXPECT_EQ(DrvFBStartPage(job, 0, 0, 0, 0, addr(s.data())), 1u);
    EXPECT_EQ(DrvFBEndPage(job, 1, 0, 0, 0, 0), 1u);
    EXPECT_EQ(DrvFBEndDoc(job, 0, 0, 0, 0, 0), 1u);
  };
  Record s = PlainJobSettings();
  uint32_t reason = 0;
  run(plain, s, &reason);
  EXPECT_EQ(reason, uint32_t(TARN5_FAILURE_NONE));
  PutName(s, std::u16string(settings::OverlayNameUnits, u'x'));
  StoreLe32(s.data() + settings::OverlayMode, 1);
  run(hostile, s, &reason);
  EXPECT_EQ(reason, uint32_t(TARN5_FAILURE_OVERLAY_UNUSABLE));
  EXPECT_EQ(Tarn5PrinterLastFailure(hostile.Handle(), nullptr),
            uint32_t(TARN5_FAILURE_OVERLAY_UNUSABLE));
  EXPECT_EQ(hostile.Stream(), plain.Stream());
}

}  // namespace
}  // namespace tarn5
