// The colour-matching module's loader, against stand-in modules that record their calls:
// which jobs load it, the six names it looks up, the parameter record byte for byte, the
// create and delete arguments, the release at each end of a set-up, and the failures that
// leave the job printing exactly as without colour matching.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "colour/colour_module.h"
#include "include/colour_match_record.h"
#include "include/job_settings.h"
#include "include/tarn5um.h"
#include "platform/system_calls.h"
#include "tests/colour/fake_module/fake_colour_module.h"
#include "tests/platform/temp_dir.h"
#include "tests/support/recording_spooler.h"
#include "tests/support/test_job.h"

namespace tarn5 {
namespace {

using testing::RecordingSpooler;
using testing::Set32;

// The path is absolute because the loader refuses a relative one, as the last case of
// EveryFailureLeavesTheStreamAsWithoutMatching shows.
std::string FakeModule(const char* variant) {
  return std::string(TARN5_BINARY_DIR) + "/lib/fake/fake_colour_module_" + variant + ".so";
}
const std::string kRealModule = std::string(TARN5_BINARY_DIR) + "/lib/libtarn5icm.so";

// What the loader asks of the system: every library opened and closed, every name looked up.
struct SystemLog {
  std::vector<std::string> tried;   // every library asked for
  std::vector<std::string> opened;  // those that loaded
  std::vector<std::string> lookedUp;
  // Compared with opened.size() to show that each library loaded was also let go.
  int closed = 0;
};
SystemLog gSystem;

// Starts from the real calls and replaces three with versions that note the request and then
// forward it, so modules are really loaded and run.
platform::SystemCalls RecordingCalls() {
  platform::SystemCalls calls = platform::RealSystemCalls();
  calls.dlopen = [](const char* file, int flags) -> void* {
    // A null name is legal for dlopen, but building a std::string from null is not.
    gSystem.tried.push_back(file ? file : "(null)");
    void* library = platform::RealSystemCalls().dlopen(file, flags);
    // Failed loads stay out of this list, since they leave nothing to close and would upset the
    // balance with `closed`.
    if (library) gSystem.opened.push_back(gSystem.tried.back());
    return library;
  };
  calls.dlsym = [](void* library, const char* name) -> void* {
    gSystem.lookedUp.push_back(name);
    return platform::RealSystemCalls().dlsym(library, name);
  };
  calls.dlclose = [](void* library) -> int {
    ++gSystem.closed;
    return platform::RealSystemCalls().dlclose(library);
  };
  return calls;
}

// Keeps a stand-in module loaded for the test, so that its log outlives the job's use of it.
class FakeModuleHold {
 public:
  // Calls dlopen directly, not through the recording calls, so this load never shows in gSystem.
  // Opening the same file again yields the same library with its count raised, so the job's calls
  // land in the log read here.
  explicit FakeModuleHold(const std::string& path) : library_(::dlopen(path.c_str(), RTLD_NOW)) {
    if (library_) {
      auto get =
          reinterpret_cast<FakeColourModuleGetLogFn>(::dlsym(library_, "FakeColourModuleGetLog"));
      log_ = get ? get() : nullptr;
      // The library may still be loaded from earlier use, with old entries in its log; clearing it
      // makes each test count from zero.
      if (log_) *log_ = {};
    }
  }
  ~FakeModuleHold() {
    if (library_) ::dlclose(library_);
  }
  // Valid only when the hold tests true, and only during its lifetime: the log lives inside the
  // library that the destructor lets go.
  const FakeColourModuleLog& log() const { return *log_; }
  explicit operator bool() const { return log_ != nullptr; }

 private:
  void* library_;
  FakeColourModuleLog* log_ = nullptr;
};

class ColourModuleLoader : public ::testing::Test {
 protected:
  void SetUp() override {
    gSystem = {};
    Tarn5SetSystemDirectory(dir_.path().c_str());
  }
  void TearDown() override {
    SetColourModulePath(nullptr);
    Tarn5SetSystemDirectory(nullptr);
  }
  testing::TempDir dir_;
  // As a member it is in place before SetUp runs and goes only after TearDown, so it spans every
  // load and release a test makes.
  platform::ScopedSystemCalls seam_{RecordingCalls()};
};

// A colour rectangle: raster operation F0 with colour 0x87204080, 40 rows of 300 dots.
const std::vector<uint8_t> kColourRectangle = {117, 0xF0, 0x80, 0x40, 0x20, 0x87,
                                               84,  40,   0,    0x2C, 0x01};

SettingsRecord ColourMatchSettings(uint32_t mode = 2) {
  auto s = PlainJobSettings();
  Set32(s, settings::ColourMatchMode, mode);
  return s;
}

// The document name is a local array, so its address is good only during the call. A result of 0
// means that no job was started.
uintptr_t Start(RecordingSpooler& spooler, const SettingsRecord& s) {
  const char16_t name[] = u"colour match";
  return DrvFBStartDoc(spooler.Handle(), 0, 0, 0, reinterpret_cast<uintptr_t>(name),
                       reinterpret_cast<uintptr_t>(s.data()));
}

// Needs a started job. The 11 bytes written hold little-endian values: 0x87204080 as 80 40 20 87,
// and the width 300 (0x012C) as 2C 01.
void PrintPage(uintptr_t job, const SettingsRecord& s) {
  EXPECT_EQ(DrvFBStartPage(job, 0, 0, 0, 0, reinterpret_cast<uintptr_t>(s.data())), 1u);
  EXPECT_EQ(DrvFBWritePrinter(job, kColourRectangle.size(), 0, 0, 0,
                              reinterpret_cast<uintptr_t>(kColourRectangle.data())),
            1u);
  EXPECT_EQ(DrvFBEndPage(job, 1, 0, 0, 0, 0), 1u);
}

// Returns the stream only after the end of the document, so that two results compare as whole
// jobs.
std::string PlayColourPage(const SettingsRecord& s) {
  RecordingSpooler spooler;
  const uintptr_t job = Start(spooler, s);
  EXPECT_NE(job, 0u);
  PrintPage(job, s);
  EXPECT_EQ(DrvFBEndDoc(job, 0, 0, 0, 0, 0), 1u);
  return spooler.StreamText();
}

// Good for up to kFakeMaxCalls calls: the module wraps its slots after 16, but `count` goes on
// rising and would index past the array.
std::vector<FakeColourModuleCall::Kind> Kinds(const FakeColourModuleLog& log) {
  std::vector<FakeColourModuleCall::Kind> kinds;
  for (int i = 0; i < log.count; ++i) kinds.push_back(log.calls[i].kind);
  return kinds;
}

TEST_F(ColourModuleLoader, OnlyAColourJobInModeTwoLoadsTheModule) {
  SetColourModulePath(FakeModule("full").c_str());
  struct Case {
    uint32_t mono, mode;
    bool loads;
  } const cases[] = {{0, 2, true},  {0, 0, false},      {0, 1, false},
                     {0, 3, false}, {0, 0x10002, true},  // only the low 16 bits count
                     {1, 2, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "mono " << c.mono << " mode " << c.mode);
    gSystem = {};
    auto s = ColourMatchSettings(c.mode);
    Set32(s, settings::MonoMode, c.mono);
    (void)PlayColourPage(s);
    // Counts attempts, not successes, so a load that was tried and failed would also be caught in
    // the cases that expect none.
    EXPECT_EQ(gSystem.tried.size(), c.loads ? 1u : 0u);
    if (c.loads) {
      EXPECT_EQ(gSystem.opened[0], FakeModule("full"));
      EXPECT_EQ(gSystem.closed, 1);
    }
  }
}

// The record as the module must see it, built here field by field from the table of its
// layout, independently of the loader.
std::array<uint8_t, 1084> ExpectedRecord(const std::string& systemDir, uint32_t resolution) {
  // Starts as all zeros, and the test compares every byte, so the unused tail of each path must be
  // zero too. The paths have 512 bytes each: 60 + 512 = 572 and 572 + 512 = 1084.
  std::array<uint8_t, 1084> r{};
  auto put = [&](std::size_t at, uint32_t v) { StoreLe32(r.data() + at, v); };
  put(0, resolution);
  put(4, 0xFFFFFFFE);  // paper type 0xFFFE, sign-extended
  put(8, 0xFFFF8001);  // input 20
  put(12, 3);
  put(16, 0);
  put(20, 7);           // input 28
  put(24, 0xFFFFFFFF);  // input 32
  // Seven words at offsets 28 to 52. The first six are 0x100 to 0x105; the last was set as 0x8000,
  // whose top bit is spread through the upper half.
  for (uint32_t i = 0; i < 7; ++i) put(28 + 4 * i, i == 6 ? 0xFFFF8000 : 0x100 + i);
  put(56, 50);
  auto path = [&](std::size_t at, const std::string& name) {
    const std::string full = systemDir + "/color/" + name;
    // One 16-bit unit for each byte of the path. The cast to uint8_t keeps a byte above 0x7F from
    // being sign-extended, and the zeros already in the record end the string.
    for (std::size_t i = 0; i < full.size(); ++i)
      StoreLe16(r.data() + at + 2 * i, uint8_t(full[i]));
  };
  path(60, "qvicc.icm");
  path(572, "sRGB Color Space Profile.icm");
  return r;
}

// The inputs that ExpectedRecord expects; change the two together. Values with bit 15 set, such as
// 0x8001, show the sign extension to 0xFFFF8001, while 7 must pass unchanged.
SettingsRecord RecordSettings() {
  auto s = ColourMatchSettings();
  Set32(s, settings::PaperType, 0xABCDFFFE);  // only the low 16 bits are kept
  Set32(s, settings::ColourMatchInput20, 0x8001);
  Set32(s, settings::ColourMatchInput28, 7);
  Set32(s, settings::ColourMatchInput32, 0xFFFF);
  for (uint32_t i = 0; i < 7; ++i)
    Set32(s, settings::ColourMatchInputs60 + 4 * i, i == 6 ? 0x8000 : 0x100 + i);
  return s;
}

TEST_F(ColourModuleLoader, LooksUpSixNamesAndCreatesFromTheRecord) {
  FakeModuleHold fake(FakeModule("full"));
  ASSERT_TRUE(fake);
  SetColourModulePath(FakeModule("full").c_str());
  const auto s = RecordSettings();
  RecordingSpooler spooler;
  const uintptr_t job = Start(spooler, s);
  ASSERT_NE(job, 0u);

  // The order counts as well as the names. The hold's own lookup of FakeColourModuleGetLog is
  // absent because it bypasses the recording calls.
  EXPECT_EQ(
      gSystem.lookedUp,
      (std::vector<std::string>{"QvIcmCreateTransform", "QvIcmDeleteTransform", "QvIcmTranslateRGB",
                                "QvIcmTranslateRGBs", "QvIcmCheckColorsInGamut", "QvIcmGetInfo"}));
  ASSERT_EQ(Kinds(fake.log()), std::vector{FakeColourModuleCall::kCreate});
  const FakeColourModuleCall& create = fake.log().calls[0];
  for (int i = 0; i < 5; ++i) EXPECT_EQ(create.args[i], 0u) << "argument " << i + 1;
  EXPECT_NE(create.args[5], 0u);
  const auto expected = ExpectedRecord(dir_.path(), 600);
  // Stops at the first differing byte, as one shifted field could otherwise report hundreds.
  for (std::size_t i = 0; i < expected.size(); ++i)
    ASSERT_EQ(create.record[i], expected[i]) << "record byte " << i;

  PrintPage(job, s);
  EXPECT_EQ(DrvFBEndDoc(job, 0, 0, 0, 0, 0), 1u);
  // Exactly two calls for the whole job: a kOther entry here would mean that printing the page had
  // called one of the other entry points.
  ASSERT_EQ(Kinds(fake.log()),
            (std::vector{FakeColourModuleCall::kCreate, FakeColourModuleCall::kDelete}));
  const FakeColourModuleCall& remove = fake.log().calls[1];
  EXPECT_EQ(remove.args[0], create.result);
  for (int i = 1; i < 6; ++i) EXPECT_EQ(remove.args[i], 0u) << "argument " << i + 1;
  EXPECT_EQ(gSystem.closed, 1);
}

TEST_F(ColourModuleLoader, ReleaseReturnsTheDeleteResultAndUnloads) {
  FakeModuleHold fake(FakeModule("full"));
  SetColourModulePath(FakeModule("full").c_str());
  testing::TestJob job;
  // No document is started here: the field is set by hand and the loader's two functions are
  // called directly, so their results can be checked.
  job->ColourMatchMode = 2;
  EXPECT_EQ(ColourMatchInit(), 1);
  EXPECT_NE(job->ColourLibrary, nullptr);
  for (void* f : job->ColourFunctions) EXPECT_NE(f, nullptr);
  EXPECT_EQ(ColourMatchRelease(), 1);  // the low 16 bits of 0x10001
  EXPECT_EQ(job->ColourLibrary, nullptr);
  EXPECT_EQ(job->ColourTransform, nullptr);
  EXPECT_EQ(ColourMatchRelease(), 0);  // nothing left to release
  // Still one after two releases, so the second did not close the library again.
  EXPECT_EQ(gSystem.closed, 1);
}

TEST_F(ColourModuleLoader, ReleasedAtEveryEndOfASetUp) {
  // One hold serves all the cases, so the log grows from case to case: 10 calls in all, within its
  // 16 slots.
  FakeModuleHold fake(FakeModule("full"));
  SetColourModulePath(FakeModule("full").c_str());
  using K = FakeColourModuleCall::Kind;
  constexpr K C = FakeColourModuleCall::kCreate, D = FakeColourModuleCall::kDelete;
  struct Case {
    const char* name;
    void (*play)(uintptr_t job, SettingsRecord& s);
    std::vector<K> calls;
  } const cases[] = {
      {"end of job",
       [](uintptr_t job, SettingsRecord&) { DrvFBEndDoc(job, 0, 0, 0, 0, 0); },
       {C, D}},
      {"abort", [](uintptr_t job, SettingsRecord&) { DrvFBAbort(job, 0, 0, 0, 0, 0); }, {C, D}},
      {"new resolution",
       [](uintptr_t job, SettingsRecord& s) {
         Set32(s, settings::Resolution, 1200);
         DrvFBUpdatePInfo(job, 0, 0, 0, 0, reinterpret_cast<uintptr_t>(s.data()));
         DrvFBEndDoc(job, 0, 0, 0, 0, 0);
       },
       {C, D, C, D}},
      {"new orientation only",
       [](uintptr_t job, SettingsRecord& s) {
         Set32(s, settings::Orientation, 1);
         DrvFBUpdatePInfo(job, 0, 0, 0, 0, reinterpret_cast<uintptr_t>(s.data()));
         DrvFBEndDoc(job, 0, 0, 0, 0, 0);
       },
       {C, D}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gSystem = {};
    auto s = RecordSettings();
    RecordingSpooler spooler;
    const uintptr_t job = Start(spooler, s);
    ASSERT_NE(job, 0u);
    // Taken after the start, so this job's create is already logged at before - 1. In the third
    // case the earlier two left 4 calls, `before` is 5, and entries 4 to 7 are create, delete,
    // create, delete.
    const int before = fake.log().count;
    c.play(job, s);
    std::vector<K> kinds;
    for (int i = before - 1; i < fake.log().count; ++i) kinds.push_back(fake.log().calls[i].kind);
    EXPECT_EQ(kinds, c.calls);
    EXPECT_EQ(gSystem.opened.size(), std::size_t(gSystem.closed));
    if (c.calls.size() == 4) {
      // The new set-up's record carries the new resolution, and the old handle was deleted.
      const FakeColourModuleCall& again = fake.log().calls[before + 1];
      EXPECT_EQ(LoadLe32(again.record), 1200u);
      EXPECT_EQ(fake.log().calls[before].args[0], fake.log().calls[before - 1].result);
    }
  }
}

// The reference stream comes from mode 0, which loads nothing. Two of the cases do create a
// transform, and even then the stream must equal the reference.
TEST_F(ColourModuleLoader, EveryFailureLeavesTheStreamAsWithoutMatching) {
  const std::string plain = PlayColourPage(ColourMatchSettings(0));
  struct Case {
    std::string module;
    bool creates;
  } const cases[] = {
      {"", false},  // the installed module, which this build has not installed
      {dir_.File("missing.so"), false},
      {FakeModule("no_create"), false},
      {FakeModule("create_fails"), false},
      {FakeModule("no_get_info"), true},
      {FakeModule("full"), true},
      {kRealModule, false},                            // no profiles in the system directory
      {"lib/fake/fake_colour_module_full.so", false},  // relative: refused, nothing loaded
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.module);
    gSystem = {};
    SetColourModulePath(c.module.c_str());
    testing::TestJob job;
    job->ColourMatchMode = 2;
    // A module without QvIcmGetInfo still counts as set up, whereas one without the create entry
    // point does not.
    EXPECT_EQ(ColourMatchInit(), c.creates ? 1 : 0);
    EXPECT_EQ(job->ColourTransform != nullptr, c.creates);
    (void)ColourMatchRelease();
    // Covers libraries that loaded but could not be used, such as "no_create": they must be closed
    // as well. Checked before the full job below adds its own entries.
    EXPECT_EQ(gSystem.opened.size(), std::size_t(gSystem.closed));
    // Looks at `tried`, because a relative path might fail to open anyway; an empty list proves it
    // was refused before dlopen.
    if (c.module.starts_with("lib/")) EXPECT_TRUE(gSystem.tried.empty());
    EXPECT_EQ(PlayColourPage(ColourMatchSettings(2)), plain);
  }
}

TEST_F(ColourModuleLoader, NoSystemDirectoryLoadsNothing) {
  SetColourModulePath(FakeModule("full").c_str());
  Tarn5SetSystemDirectory(std::string(200, 'x').insert(0, "/").c_str());  // too long to use
  testing::TestJob job;
  job->ColourMatchMode = 2;
  EXPECT_EQ(ColourMatchInit(), 0);
  // The module path is a good one, so only the 201-character directory can be the reason, and it
  // is found before any library is asked for.
  EXPECT_TRUE(gSystem.tried.empty());
}

}  // namespace
}  // namespace tarn5
