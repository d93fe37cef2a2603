// Answers to the module's message boxes for `tarn5 run`: asked at the terminal, or given in
// advance. The low nibble of a box's flags says which buttons it has; the answer is the
// button's code (include/message_box.h holds both).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace tarn5::tools {

enum class PresetAnswer { Safe, Ok, Cancel, Yes, No };

bool ParsePresetAnswer(std::string_view text, PresetAnswer& out);  // ok, cancel, yes, no

// The answer without asking. Safe: Cancel or No where the box offers one, else its first
// button (OK for an OK box, Abort for abort/retry/ignore). ok and yes stand for each other
// (as do cancel and no) when the box lacks the button named. 0 for flags that name no box.
int PresetReply(uint32_t flags, PresetAnswer preset);

// Shows caption and text on `out` and reads answers from `in` until one fits the box; the
// safe answer at the end of the input.
int AskReply(std::FILE* in, std::FILE* out, const std::string& caption, const std::string& text,
             uint32_t flags);

const char* ReplyName(int reply);  // "OK", "Cancel", ...

// A box's text as UTF-8 fit for a terminal: the texts come from a file anyone may have
// written, so control characters (escape sequences among them) are shown as '?', except the
// line feeds between lines and tabs; a lone surrogate becomes U+FFFD. Stops at a zero unit.
std::string TerminalText(const char16_t* text);

// For Tarn5SetPromptHandler: asks when `interactive`, else answers `preset`; every box is
// written to `log` (when not null) with the answer given.
struct PromptSettings {
  PresetAnswer preset = PresetAnswer::Safe;
  bool interactive = false;
  std::FILE* in = stdin;
  std::FILE* out = stderr;  // where an interactive box is shown
  std::FILE* log = stderr;
  int shown = 0;  // boxes shown so far
};
int AnswerPrompt(void* settings, const char16_t* text, const char16_t* caption, uint32_t flags);

}  // namespace tarn5::tools
