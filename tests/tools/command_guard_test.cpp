// A command's own status passes through; anything it throws becomes status 1 with a message,
// after the command's cleanup.
#include "tools/command_guard.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace tarn5::tools {
namespace {

// Shared by the whole table of cases, so the loop sets it back to 0 before each run; otherwise the
// count from one throwing case would carry into the next.
int gCleanups = 0;
void CountCleanup() { ++gCleanups; }

TEST(CommandGuard, StatusesPassAndThrowsBecomeAFailureWithTheirMessage) {
  struct Case {
    const char* name;
    std::function<int()> run;
    int status;
    const char* said;  // standard error
    int cleanups;
  };
  // A returned 2 expects no cleanup and no message: a throw triggers them, not a nonzero status.
  // The thrown 7 has no what() text, so a fixed message stands in, and 7 does not become the
  // status.
  const Case cases[] = {
      {"status 0", [] { return 0; }, 0, "", 0},
      {"status 2", [] { return 2; }, 2, "", 0},
      {"a standard exception", []() -> int { throw std::runtime_error("no room"); }, 1,
       "tarn5 test: no room\n", 1},
      {"no memory", []() -> int { throw std::bad_alloc(); }, 1, "tarn5 test: std::bad_alloc\n", 1},
      {"anything else", []() -> int { throw 7; }, 1, "tarn5 test: unexpected failure\n", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gCleanups = 0;
    ::testing::internal::CaptureStderr();
    const int status = RunGuarded("test", c.run, CountCleanup);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.said);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(gCleanups, c.cleanups);
  }
  // Without a cleanup.
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(RunGuarded("dl", []() -> int { throw 1; }), 1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "tarn5 dl: unexpected failure\n");
}

TEST(CommandGuard, AnOptionTakesTheNextArgumentOrSaysItHasNone) {
  // These strings own the characters argv points to, so the vector must stay unchanged while argv
  // is in use.
  std::vector<std::string> words = {"print", "-o", "out.prn", "--dpi"};
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  const int argc = int(argv.size());
  std::string value = "kept";
  // Index 1 is "-o". Success leaves i on the value at 2, so a caller's own increment goes on to
  // "--dpi" at 3.
  int i = 1;
  EXPECT_TRUE(TakeOptionValue("print", argc, argv.data(), i, value));
  EXPECT_EQ(value, "out.prn");
  EXPECT_EQ(i, 2);
  // "--dpi" is the last word: 3 + 1 equals argc, so there is nothing to take, and both value and i
  // must stay as they were.
  i = 3;
  value = "kept";
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(TakeOptionValue("print", argc, argv.data(), i, value));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "tarn5 print: --dpi needs a value\n");
  EXPECT_EQ(value, "kept");
  EXPECT_EQ(i, 3);
}

}  // namespace
}  // namespace tarn5::tools
