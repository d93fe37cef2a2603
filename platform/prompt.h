// Modal message boxes. The host shows them through the handler set by Tarn5SetPromptHandler;
// without a handler no box can be shown and the answer is 0.
#pragma once

#include <cstdint>

#include "include/tarn5um.h"

namespace tarn5::platform {

// Flags and answers, with the values of the Windows message box.
inline constexpr uint32_t kMbOk = 0x0;
inline constexpr uint32_t kMbOkCancel = 0x1;
inline constexpr uint32_t kMbYesNo = 0x4;
inline constexpr uint32_t kMbIconQuestion = 0x20;
inline constexpr uint32_t kMbIconWarning = 0x30;
inline constexpr uint32_t kMbSetForeground = 0x10000;
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
inline constexpr int kIdYes = 6;
inline constexpr int kIdNo = 7;

// Blocks until the handler answers. Null texts are shown as empty ones.
int MessageBox(const char16_t* text, const char16_t* caption, uint32_t flags);

struct PromptBinding {
  Tarn5PromptHandler handler = nullptr;
  void* context = nullptr;
};
// Returns the previous binding, so a scoped fake can put it back.
PromptBinding SetPromptHandler(PromptBinding binding);

}  // namespace tarn5::platform
