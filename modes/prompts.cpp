#include "modes/prompts.h"

#include <array>
#include <iterator>
#include <span>
#include <string_view>
#include <type_traits>

#include "include/job_state.h"
#include "include/message_box.h"
#include "platform/directories.h"
#include "platform/profile.h"
#include "platform/prompt.h"
#include "platform/utf16.h"

namespace tarn5 {
namespace {

// Every text is read into a buffer of 256 units: at most 255 of the file's units show.
constexpr std::size_t kTextUnits = 256;
// The joined booklet and duplex texts.
constexpr std::size_t kJoinedUnits = 512;
// The overlay's path as the job holds it; a name without a terminator in it is cut there.
constexpr std::size_t kOverlayNameUnits = std::extent_v<decltype(JobState::OverlayName)>;

constexpr char16_t kMessageFile[] = u"tarn5su.dat";

// The message-text file in the driver directory, read afresh for every prompt; empty when
// there is no driver directory, which leaves every text at its key name.
using MessagePath = platform::DriverFilePath;
MessagePath BuildMessagePath() { return platform::DriverFile(kMessageFile); }

// One text; its key is its default, so a missing file, section or key shows the key name.
struct Text {
  char16_t units[kTextUnits] = {};
  std::size_t length = 0;
  std::u16string_view View() const { return {units, length}; }
};

Text ReadText(const MessagePath& path, const char16_t* section, const char16_t* key) {
  Text text;
  text.length = platform::GetPrivateProfileString(section, key, key, text.units, path.units);
  return text;
}

// Appends to a fixed buffer, always leaving room for the terminator; a text that does not fit
// is cut between characters (never inside a surrogate pair), and what follows is dropped.
class Joined {
 public:
  explicit Joined(std::span<char16_t> buffer) : buffer_(buffer) { buffer_[0] = 0; }
  void Append(std::u16string_view text) {
    if (full_) return;
    const std::size_t copied = platform::CopyUtf16(text, buffer_.subspan(length_));
    length_ += copied;
    full_ = copied < text.size();
  }
  const char16_t* Text() const { return buffer_.data(); }

 private:
  std::span<char16_t> buffer_;
  std::size_t length_ = 0;
  bool full_ = false;
};

struct PassTexts {
  const char16_t* section;
  std::array<const char16_t*, 5> lines;
};
constexpr PassTexts kBookletTexts = {
    u"Booklet Dialog",
    {u"BOOKLET_STR1", u"BOOKLET_STR2", u"BOOKLET_STR3", u"BOOKLET_STR4", u"BOOKLET_STR5"}};
constexpr PassTexts kDuplexTexts = {
    u"Duplex Dialog",
    {u"DUPLEX_STR1", u"DUPLEX_STR2", u"DUPLEX_STR3", u"DUPLEX_STR4", u"DUPLEX_STR5"}};

std::u16string_view OverlayNameView(const char16_t* overlayName) {
  if (overlayName == nullptr) return {};
  return {overlayName, platform::BoundedLength(overlayName, kOverlayNameUnits)};
}

}  // namespace

int AskOverlayUse(const char16_t* overlayName) {
  const MessagePath path = BuildMessagePath();
  const Text caption = ReadText(path, u"COLORFB", u"OVERLAYLOAD_STR");
  // The name is shown as the job holds it, cut at its buffer's end when it has no terminator.
  char16_t name[kOverlayNameUnits + 1];
  Joined text(name);
  text.Append(OverlayNameView(overlayName));
  return platform::MessageBox(text.Text(), caption.units, msgbox::kOverlayUseFlags);
}

int AskOverlayCreate(const char16_t* overlayName) {
  const MessagePath path = BuildMessagePath();
  const Text caption = ReadText(path, u"COLORFB", u"OVERLAYCREATE_STR");
  const Text first = ReadText(path, u"COLORFB", u"OVERLAYCREATE_STR1");
  // Room for the line read, the line feed and the whole name.
  char16_t joined[kTextUnits + 1 + kOverlayNameUnits + 1];
  Joined text(joined);
  text.Append(first.View());
  text.Append(u"\n");
  text.Append(OverlayNameView(overlayName));
  return platform::MessageBox(text.Text(), caption.units, msgbox::kOverlayCreateFlags);
}

int AskBetweenPasses(PassPrompt which) {
  const PassTexts& texts = which == PassPrompt::Booklet ? kBookletTexts : kDuplexTexts;
  const MessagePath path = BuildMessagePath();
  const Text caption = ReadText(path, texts.section, u"MODEL_STR");
  // Five lines of up to 255 units do not always fit the 511 units of the box's text: a longer
  // join is cut where the buffer ends, and the lines that would follow are left out.
  char16_t joined[kJoinedUnits];
  Joined text(joined);
  for (std::size_t i = 0; i < texts.lines.size(); ++i) {
    if (i > 0) text.Append(u"\n");
    text.Append(ReadText(path, texts.section, texts.lines[i]).View());
  }
  return platform::MessageBox(text.Text(), caption.units, msgbox::kBetweenPassesFlags);
}

}  // namespace tarn5
