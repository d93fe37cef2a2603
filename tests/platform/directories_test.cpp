#include "platform/directories.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "include/tarn5um.h"
#include "tests/platform/temp_dir.h"

namespace tarn5::platform {
namespace {

using testing::TempDir;

// Sets (or, with null, unsets) environment variables for one test and puts them back after.
class ScopedEnvironment {
 public:
  ~ScopedEnvironment() {
    for (auto& [name, value] : saved_)
      value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
    // Drops the directory resolved from the test's own values, which would otherwise outlive them.
    Tarn5SetSystemDirectory(nullptr);
  }
  void Set(const char* name, const char* value) {
    // The old value is copied into a string before setenv runs, because setenv may invalidate the
    // pointer getenv returned.
    const char* old = std::getenv(name);
    saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
    value ? ::setenv(name, value, 1) : ::unsetenv(name);
    Tarn5SetSystemDirectory(nullptr);  // resolve the default afresh
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

mode_t ModeOf(const std::string& path) {
  // lstat reports a link as a link, so a directory check on the result cannot pass through one. If
  // the call fails, the zeroed struct gives mode 0.
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode;
}

TEST(Directories, TheHostNamesTheSystemDirectory) {
  Tarn5SetSystemDirectory("/srv/tarn5/system//");
  EXPECT_EQ(SystemDirectory(), u"/srv/tarn5/system");
  EXPECT_EQ(DriverDirectory(), u"/srv/tarn5/system/spool/drivers/w32x86/3");

  char16_t buffer[260];
  // On success the count leaves out the terminator: 17 units here, and 17 + 23 = 40 for the driver
  // directory.
  EXPECT_EQ(GetSystemDirectory(buffer), 17u);
  EXPECT_EQ(std::u16string(buffer), u"/srv/tarn5/system");
  EXPECT_EQ(GetDriverDirectory(buffer), 40u);
  // Too small: the size needed, terminator counted, and nothing usable in the buffer.
  buffer[0] = u'#';
  // The name needs 17 units and a terminator, so a span of 17 is one short and a span of 18 just
  // fits.
  EXPECT_EQ(GetSystemDirectory(std::span<char16_t>(buffer, 17)), 18u);
  EXPECT_EQ(buffer[0], 0);
  EXPECT_EQ(GetSystemDirectory(std::span<char16_t>(buffer, 18)), 17u);
  Tarn5SetSystemDirectory(nullptr);
}

TEST(Directories, AnUnusableNameLeavesNoDirectory) {
  const std::string longest(kMaxSystemDirectoryUnits, 'd');
  // The slash makes the first name one unit longer than the limit, and the byte 0xFF can never
  // occur in UTF-8.
  for (const std::string& bad : {"/" + longest, std::string("/srv/\xFF")}) {
    Tarn5SetSystemDirectory(bad.c_str());
    char16_t buffer[260];
    buffer[0] = u'#';
    EXPECT_EQ(GetSystemDirectory(buffer), 0u);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(GetDriverDirectory(buffer), 0u);
    EXPECT_EQ(SystemDirectory(), u"");
    EXPECT_EQ(DriverDirectory(), u"");
  }
  // With one letter fewer the name is exactly at the limit and is accepted.
  Tarn5SetSystemDirectory(("/" + longest.substr(1)).c_str());
  EXPECT_EQ(SystemDirectory().size(), kMaxSystemDirectoryUnits);
  Tarn5SetSystemDirectory(nullptr);
}

TEST(Directories, TheDefaultIsAPrivateDirectoryOfTheUser) {
  TempDir dir;
  ScopedEnvironment env;
  env.Set("XDG_DATA_HOME", dir.File("data").c_str());  // missing: it is made
  const std::string expected = dir.File("data/tarn5um");
  // This query creates the directory, so it has to come before the mode checks.
  EXPECT_EQ(SystemDirectory(), Utf8ToUtf16(expected));
  EXPECT_EQ(ModeOf(expected) & 07777, 0700u);
  EXPECT_TRUE(S_ISDIR(ModeOf(expected + "/spool/drivers/w32x86/3")));
  EXPECT_EQ(DriverDirectory(), Utf8ToUtf16(expected + "/spool/drivers/w32x86/3"));
}

TEST(Directories, TheDefaultPassesOverLinksAndSharedDirectories) {
  TempDir dir;
  ScopedEnvironment env;
  std::filesystem::create_directories(dir.File("data"));
  std::filesystem::create_directories(dir.File("elsewhere"));
  ASSERT_EQ(::symlink(dir.File("elsewhere").c_str(), dir.File("data/tarn5um").c_str()), 0);
  std::filesystem::create_directories(dir.File("run/tarn5um"));
  // The mode is set explicitly because the umask would normally strip the write bits at creation.
  ASSERT_EQ(::chmod(dir.File("run/tarn5um").c_str(), 0777), 0);
  env.Set("XDG_DATA_HOME", dir.File("data").c_str());
  env.Set("HOME", "relative/home");
  env.Set("XDG_RUNTIME_DIR", dir.File("run").c_str());
  // Neither the link, nor the relative home, nor the world-writable directory: /tmp.
  const std::string tmp = "/tmp/tarn5um-" + std::to_string(::geteuid());
  // Noted before the query, which may create the directory, so that the test removes only what it
  // made itself.
  const bool existed = std::filesystem::exists(tmp);
  EXPECT_EQ(SystemDirectory(), Utf8ToUtf16(tmp));
  EXPECT_EQ(ModeOf(tmp) & 022, 0u);
  std::error_code ec;
  if (!existed) std::filesystem::remove_all(tmp, ec);

  // XDG_DATA_HOME still leads to the link, so an absolute HOME is what now wins over /tmp.
  env.Set("HOME", dir.File("home").c_str());
  EXPECT_EQ(SystemDirectory(), Utf8ToUtf16(dir.File("home/.local/share/tarn5um")));
}

// The driver's files: the user's driver directory first, the installed copies where the user
// has none (or an empty one), and only the host's own directory when the host named one.
TEST(Directories, DriverFilesFallBackOnTheInstalledCopies) {
  TempDir dir;
  ScopedEnvironment env;
  env.Set("XDG_DATA_HOME", dir.File("data").c_str());
  std::filesystem::create_directories(dir.File("installed"));
  testing::WriteBytes(dir.File("installed/tarn5su.dat"), "[COLORFB]\n");
  SetInstalledDriverDirectory(dir.File("installed/").c_str());
  EXPECT_EQ(InstalledDriverDirectory().View(), Utf8ToUtf16(dir.File("installed")));
  const std::string own = dir.File("data/tarn5um/spool/drivers/w32x86/3/tarn5su.dat");
  const std::u16string installed = Utf8ToUtf16(dir.File("installed/tarn5su.dat"));

  EXPECT_EQ(DriverFile(u"tarn5su.dat").View(), installed);  // none of the user's
  EXPECT_EQ(DriverFile(u"tarn5le.hlp").View(),
            Utf8ToUtf16(dir.File(  // none anywhere
                "data/tarn5um/spool/drivers/w32x86/3/tarn5le.hlp")));
  testing::WriteBytes(own, "");
  EXPECT_EQ(DriverFile(u"tarn5su.dat").View(), installed);  // an empty one is passed over
  testing::WriteBytes(own, "[COLORFB]\nOVERLAYLOAD_STR=mine\n");
  EXPECT_EQ(DriverFile(u"tarn5su.dat").View(), Utf8ToUtf16(own));
  const DriverFilePath path = DriverFile(u"tarn5su.dat");
  EXPECT_EQ(path.units[path.length], 0);

  // Names that would leave the directory, and paths too long for 260 units, give nothing.
  EXPECT_EQ(DriverFile(u"../tarn5su.dat").length, 0u);
  EXPECT_EQ(DriverFile(u"").length, 0u);
  EXPECT_EQ(DriverFile(std::u16string(300, u'n')).length, 0u);

  // The host named the system directory: its driver directory alone.
  std::filesystem::remove(own);
  Tarn5SetSystemDirectory(dir.File("named").c_str());
  EXPECT_EQ(DriverFile(u"tarn5su.dat").View(),
            Utf8ToUtf16(dir.File("named/spool/drivers/w32x86/3/tarn5su.dat")));
  SetInstalledDriverDirectory(nullptr);
}

}  // namespace
}  // namespace tarn5::platform
