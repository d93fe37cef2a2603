/*
 * Turns a message box's flags into the code of one of its buttons, either by asking at a terminal
 * or by a choice made in advance. AnswerPrompt is the handler: it cleans both texts, then hands
 * over to AskReply or PresetReply as its settings say. Both work from the same button list, whose
 * first entry is the fallback, so the order in the box table decides what the safe answer is.
 * Flags that match no box give an empty list and the answer 0.
 */
#include "tools/prompt_answer.h"

#include <cctype>
#include <vector>

#include "include/message_box.h"
#include "jobfiles/wide_text.h"

namespace tarn5::tools {
namespace {

using msgbox::kIdCancel, msgbox::kIdNo, msgbox::kIdOk, msgbox::kIdYes;

// The buttons of the box, the safe answer first.
std::vector<int> Buttons(uint32_t flags) {
  std::vector<int> buttons;
  // Zeros in `answers` are unused places and are skipped, which leaves 0 free to mean "no button"
  // in the functions below.
  if (const msgbox::BoxKind* kind = msgbox::FindBoxKind(flags))
    for (int answer : kind->answers)
      if (answer) buttons.push_back(answer);
  return buttons;
}

bool Offers(const std::vector<int>& buttons, int reply) {
  for (int b : buttons)
    if (b == reply) return true;
  return false;
}

int Lower(int c) { return std::tolower(c); }

// The button a word names: its full name or its first letter.
int ReplyForWord(std::string word, const std::vector<int>& buttons) {
  // The cast matters because tolower is undefined for negative char values, which non-ASCII input
  // can produce.
  for (char& c : word) c = char(Lower(static_cast<unsigned char>(c)));
  for (int b : buttons) {
    std::string name = ReplyName(b);
    for (char& c : name) c = char(Lower(static_cast<unsigned char>(c)));
    // With OK and Cancel, "c" and "CANCEL" both give Cancel, but "can" matches nothing. The first
    // button that fits wins.
    if (word == name || (word.size() == 1 && word[0] == name[0])) return b;
  }
  return 0;
}

}  // namespace

const char* ReplyName(int reply) {
  return msgbox::LabelOf(reply).data();  // the labels are literals, so zero-terminated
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
  // Preset ok on a Yes/No box: OK is not offered, Yes is, so Yes is returned. If neither is
  // offered, the safe button is.
  auto first = [&](std::initializer_list<int> wanted) {
    for (int w : wanted)
      if (Offers(buttons, w)) return w;
    return buttons.front();
  };
  switch (preset) {
    case PresetAnswer::Safe: return buttons.front();
    case PresetAnswer::Ok: return first({kIdOk, kIdYes});
    case PresetAnswer::Yes: return first({kIdYes, kIdOk});
    case PresetAnswer::Cancel: return first({kIdCancel, kIdNo});
    case PresetAnswer::No: return first({kIdNo, kIdCancel});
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
    // The prompt has no line feed, so it could otherwise sit in the buffer while the user waits.
    std::fflush(out);
    std::string line;
    int c;
    while ((c = std::fgetc(in)) != EOF && c != '\n') line += char(c);
    // A last line without a line feed is still tried as an answer; if it does not fit, the next
    // round reads nothing and ends here.
    if (c == EOF && line.empty()) {
      std::fprintf(out, "\n");
      return buttons.front();
    }
    std::size_t b = 0, e = line.size();
    while (b < e && std::isspace(static_cast<unsigned char>(line[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(line[e - 1]))) --e;
    // An empty or unknown word gives 0, and the question is asked again.
    if (const int reply = ReplyForWord(line.substr(b, e - b), buttons)) return reply;
  }
}

std::string TerminalText(const char16_t* text) {
  if (text == nullptr) return {};
  std::u16string clean(text, platform::BoundedLength(text, SIZE_MAX));
  // Besides the low controls this covers DEL and the range up to 0x9F, where some terminals read
  // 0x9B as the start of an escape sequence.
  for (char16_t& c : clean)
    if ((c < 0x20 && c != u'\n' && c != u'\t') || (c >= 0x7F && c <= 0x9F)) c = u'?';
  return Utf16ToUtf8(clean);
}

int AnswerPrompt(void* context, const char16_t* text, const char16_t* caption, uint32_t flags) {
  // `context` must point to a PromptSettings that lives as long as the handler is set.
  auto* s = static_cast<PromptSettings*>(context);
  ++s->shown;
  const std::string t = TerminalText(text);
  const std::string c = TerminalText(caption);
  if (s->interactive) return AskReply(s->in, s->out, c, t, flags);
  const int reply = PresetReply(flags, s->preset);
  if (s->log)
    std::fprintf(s->log, "prompt [%s] %s -> %s\n", c.c_str(), t.c_str(), ReplyName(reply));
  return reply;
}

}  // namespace tarn5::tools
