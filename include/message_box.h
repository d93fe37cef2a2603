// The message boxes' codes, with the values of the Windows message box: the flags the module
// asks a box with and the answers a prompt handler gives (Tarn5SetPromptHandler). The module,
// the tarn5 program's answers and the tests read them here.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace tarn5::msgbox {

// The low nibble of the flags: which buttons the box has.
inline constexpr uint32_t kButtonsMask = 0xF;
inline constexpr uint32_t kOk = 0x0;
inline constexpr uint32_t kOkCancel = 0x1;
inline constexpr uint32_t kAbortRetryIgnore = 0x2;
inline constexpr uint32_t kYesNoCancel = 0x3;
inline constexpr uint32_t kYesNo = 0x4;
inline constexpr uint32_t kRetryCancel = 0x5;
inline constexpr uint32_t kIconQuestion = 0x20;
inline constexpr uint32_t kIconWarning = 0x30;
inline constexpr uint32_t kSetForeground = 0x10000;

// The answers: the button pressed; 0 when no box could be shown.
inline constexpr int kNoAnswer = 0;
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
inline constexpr int kIdAbort = 3;
inline constexpr int kIdRetry = 4;
inline constexpr int kIdIgnore = 5;
inline constexpr int kIdYes = 6;
inline constexpr int kIdNo = 7;

// The flags of the module's four prompts.
inline constexpr uint32_t kOverlayUseFlags = kYesNo | kIconQuestion | kSetForeground;
inline constexpr uint32_t kOverlayCreateFlags = kOkCancel | kIconWarning | kSetForeground;
inline constexpr uint32_t kBetweenPassesFlags = kOk | kIconWarning | kSetForeground;
static_assert(kOverlayUseFlags == 0x00010024 && kOverlayCreateFlags == 0x00010031 &&
              kBetweenPassesFlags == 0x00010030);

struct Button {
  int answer;
  std::string_view label;
};
inline constexpr std::array<Button, 7> kButtons = {{{kIdOk, "OK"},
                                                    {kIdCancel, "Cancel"},
                                                    {kIdAbort, "Abort"},
                                                    {kIdRetry, "Retry"},
                                                    {kIdIgnore, "Ignore"},
                                                    {kIdYes, "Yes"},
                                                    {kIdNo, "No"}}};

// The buttons of each kind of box (by the flags' low nibble), the safe answer first: the one
// that changes nothing (Cancel, No), else the box's first button.
struct BoxKind {
  uint32_t buttons;
  std::array<int, 3> answers;  // 0 past the last
};
inline constexpr std::array<BoxKind, 6> kBoxKinds = {{
    {kOk, {kIdOk}},
    {kOkCancel, {kIdCancel, kIdOk}},
    {kAbortRetryIgnore, {kIdAbort, kIdRetry, kIdIgnore}},
    {kYesNoCancel, {kIdCancel, kIdYes, kIdNo}},
    {kYesNo, {kIdNo, kIdYes}},
    {kRetryCancel, {kIdCancel, kIdRetry}},
}};

// nullptr for flags that name no kind of box.
constexpr const BoxKind* FindBoxKind(uint32_t flags) {
  for (const BoxKind& k : kBoxKinds)
    if (k.buttons == (flags & kButtonsMask)) return &k;
  return nullptr;
}

constexpr std::string_view LabelOf(int answer) {
  for (const Button& b : kButtons)
    if (b.answer == answer) return b.label;
  return "none";
}

static_assert(FindBoxKind(kOverlayUseFlags)->answers[0] == kIdNo && !FindBoxKind(7) &&
              LabelOf(kIdRetry) == "Retry");

}  // namespace tarn5::msgbox
