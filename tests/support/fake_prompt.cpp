/*
 * Installs a static callback that records each prompt and then picks its answer.
 */
#include "tests/support/fake_prompt.h"

namespace tarn5::testing {

FakePrompt::FakePrompt(std::vector<int> answersIn, int fallbackIn)
    : answers(std::move(answersIn)), fallback(fallbackIn) {
  previous_ = platform::SetPromptHandler({&OnPrompt, this});
}

FakePrompt::~FakePrompt() { platform::SetPromptHandler(previous_); }

int FakePrompt::OnPrompt(void* context, const char16_t* text, const char16_t* caption,
                         uint32_t flags) {
  auto& self = *static_cast<FakePrompt*>(context);
  self.shown.push_back({text ? text : u"", caption ? caption : u"", flags});
  // The index stops at the end of the list, so an answer appended after the fallback was used is
  // still given next.
  return self.used_ < self.answers.size() ? self.answers[self.used_++] : self.fallback;
}

}  // namespace tarn5::testing
