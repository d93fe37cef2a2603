#include "tools/prompt_answer.h"

#include <cctype>
#include <vector>

#include "jobfiles/wide_text.h"

namespace tarn5::tools {
namespace {

enum Reply { kOk = 1, kCancel = 2, kAbort = 3, kRetry = 4, kIgnore = 5, kYes = 6, kNo = 7 };

// The buttons of each box kind, the safe answer first.
std::vector<int> Buttons(uint32_t flags) {
  switch (flags & 0xF) {
    case 0: return {kOk};
    case 1: return {kCancel, kOk};
    case 2: return {kAbort, kRetry, kIgnore};
    case 3: return {kCancel, kYes, kNo};
    case 4: return {kNo, kYes};
    case 5: return {kCancel, kRetry};
    default: return {};
  }
}

bool Offers(const std::vector<int>& buttons, int reply) {
  for (int b : buttons)
    if (b == reply) return true;
  return false;
}

int Lower(int c) { return std::tolower(c); }

// The button a word names: its full name or its first letter.
int ReplyForWord(std::string word, const std::vector<int>& buttons) {
  for (char& c : word) c = char(Lower(static_cast<unsigned char>(c)));
  for (int b : buttons) {
    std::string name = ReplyName(b);
    for (char& c : name) c = char(Lower(static_cast<unsigned char>(c)));
    if (word == name || (word.size() == 1 && word[0] == name[0])) return b;
  }
  return 0;
}

}  // namespace

const char* ReplyName(int reply) {
  switch (reply) {
    case kOk: return "OK";
    case kCancel: return "Cancel";
    case kAbort: return "Abort";
    case kRetry: return "Retry";
    case kIgnore: return "Ignore";
    case kYes: return "Yes";
    case kNo: return "No";
    default: return "none";
  }
}

bool ParsePresetAnswer(std::string_view text, PresetAnswer& out) {
  if (text == "ok")
    out = PresetAnswer::Ok;
  else if (text == "cancel")
    out = PresetAnswer::Cancel;
  else if (text == "yes")
    out = PresetAnswer::Yes;
  else if (text == "no")
    out = PresetAnswer::No;
  else
    return false;
  return true;
}

int PresetReply(uint32_t flags, PresetAnswer preset) {
  const std::vector<int> buttons = Buttons(flags);
  if (buttons.empty()) return 0;
  auto first = [&](std::initializer_list<int> wanted) {
    for (int w : wanted)
      if (Offers(buttons, w)) return w;
    return buttons.front();
  };
  switch (preset) {
    case PresetAnswer::Safe: return buttons.front();
    case PresetAnswer::Ok: return first({kOk, kYes});
    case PresetAnswer::Yes: return first({kYes, kOk});
    case PresetAnswer::Cancel: return first({kCancel, kNo});
    case PresetAnswer::No: return first({kNo, kCancel});
  }
  return buttons.front();
}

int AskReply(std::FILE* in, std::FILE* out, const std::string& caption, const std::string& text,
             uint32_t flags) {
  const std::vector<int> buttons = Buttons(flags);
  if (buttons.empty()) return 0;
  std::fprintf(out, "\n[%s]\n%s\n", caption.c_str(), text.c_str());
  std::string choices;
  for (int b : buttons) choices += std::string(choices.empty() ? "" : "/") + ReplyName(b);
  for (;;) {
    std::fprintf(out, "answer (%s): ", choices.c_str());
    std::fflush(out);
    std::string line;
    int c;
    while ((c = std::fgetc(in)) != EOF && c != '\n') line += char(c);
    if (c == EOF && line.empty()) {
      std::fprintf(out, "\n");
      return buttons.front();
    }
    std::size_t b = 0, e = line.size();
    while (b < e && std::isspace(static_cast<unsigned char>(line[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(line[e - 1]))) --e;
    if (const int reply = ReplyForWord(line.substr(b, e - b), buttons)) return reply;
  }
}

int AnswerPrompt(void* context, const char16_t* text, const char16_t* caption, uint32_t flags) {
  auto* s = static_cast<PromptSettings*>(context);
  ++s->shown;
  const std::string t = text ? Utf16ToUtf8(text, SIZE_MAX) : std::string();
  const std::string c = caption ? Utf16ToUtf8(caption, SIZE_MAX) : std::string();
  if (s->interactive) return AskReply(s->in, stderr, c, t, flags);
  const int reply = PresetReply(flags, s->preset);
  if (s->log)
    std::fprintf(s->log, "prompt [%s] %s -> %s\n", c.c_str(), t.c_str(), ReplyName(reply));
  return reply;
}

}  // namespace tarn5::tools
