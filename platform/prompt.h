// Modal message boxes. The host shows them through the handler set by Tarn5SetPromptHandler;
// without a handler no box can be shown and the answer is 0.
#pragma once

#include <cstdint>

#include "include/message_box.h"
#include "include/tarn5um.h"

namespace tarn5::platform {

// The flags and answers are those of include/message_box.h.
// Blocks until the handler answers. Null texts are shown as empty ones.
int MessageBox(const char16_t* text, const char16_t* caption, uint32_t flags);

struct PromptBinding {
  Tarn5PromptHandler handler = nullptr;
  void* context = nullptr;
};
// Returns the previous binding, so a scoped fake can put it back.
PromptBinding SetPromptHandler(PromptBinding binding);

}  // namespace tarn5::platform
