// A prompt handler for tests. While it lives it answers the module's message boxes; destroying
// it puts back whatever was installed before (normally: none, so no box can be shown).
//
// The answers are used in order; once they are used up, `fallback` answers (IDOK by default).
// Every prompt is recorded with its text, caption and flags.
//
//   FakePrompt prompt({msgbox::kIdNo});
//   ... DrvFBStartDoc of an overlay-use job ...
//   ASSERT_EQ(prompt.shown.size(), 1u);
//   EXPECT_EQ(prompt.shown[0].caption, u"OVERLAYLOAD_STR");
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/prompt.h"

namespace tarn5::testing {

class FakePrompt {
 public:
  struct Shown {
    std::u16string text;
    std::u16string caption;
    uint32_t flags;
  };

  explicit FakePrompt(std::vector<int> answers = {}, int fallback = msgbox::kIdOk);
  ~FakePrompt();
  FakePrompt(const FakePrompt&) = delete;
  FakePrompt& operator=(const FakePrompt&) = delete;

  std::vector<int> answers;
  int fallback;
  std::vector<Shown> shown;

 private:
  static int OnPrompt(void* context, const char16_t* text, const char16_t* caption, uint32_t flags);
  std::size_t used_ = 0;
  platform::PromptBinding previous_;
};

}  // namespace tarn5::testing
