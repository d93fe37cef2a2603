#include "platform/profile.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <string_view>

#include "include/byte_order.h"
#include "platform/files.h"
#include "platform/heap.h"
#include "platform/system_calls.h"
#include "platform/unique_fd.h"
#include "platform/utf16.h"

namespace tarn5::platform {
namespace {

// Message-text files are a few kilobytes; more than this is not an INI file we should hold.
constexpr std::size_t kMaxIniBytes = 4u << 20;
constexpr std::size_t kMaxNameUnits = 32767;

// A part of a view, clamped to it (string_view::substr throws past the end).
template <typename View>
View Part(View s, std::size_t at, std::size_t n = View::npos) {
  if (at > s.size()) at = s.size();
  // Compares n with what is left instead of adding at + n, which would overflow for npos.
  return View(s.data() + at, n < s.size() - at ? n : s.size() - at);
}

bool IsBlank(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\r' || c == u'\v' || c == u'\f';
}

std::u16string_view Trim(std::u16string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Case folding of the Windows profile functions for the letters INI files use in practice:
// ASCII and Latin-1.
char16_t Fold(char16_t c) {
  if (c >= u'a' && c <= u'z') return c - 0x20;
  // 0xE0 folds to 0xC0. 0xF7 is the division sign and has no case; 0xFF is left out because its
  // capital lies outside Latin-1.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;
  return c;
}

bool SameName(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Fold(a[i]) != Fold(b[i])) return false;
  return true;
}

// The file's bytes in a block of the heap; false when it cannot be read (or the block had).
bool ReadIni(const char16_t* path, HeapBlock<uint8_t>& bytes, std::size_t& size) {
  // The bound is one unit past the limit, so that a path that is too long shows as such instead of
  // being cut to a different, valid name.
  const std::size_t length = BoundedLength(path, kMaxPathUnits + 1);
  if (length == 0 || length > kMaxPathUnits) return false;
  char name[PATH_MAX];
  if (!Utf16ToUtf8Into(std::u16string_view(path, length), name, nullptr)) return false;
  UniqueFd fd(Sys().openat(AT_FDCWD, name, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0));
  if (!fd.Valid()) return false;
  struct stat status {};
  // The open does not block, so a FIFO gets this far and is refused here.
  if (Sys().fstat(fd.Get(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
  // A larger file is not refused but cut: of 5 MiB only the first 4 MiB are searched. An empty
  // file asks for 0 bytes and still gets a block, so it counts as read.
  const std::size_t wanted =
      status.st_size > 0 ? std::min<std::size_t>(std::size_t(status.st_size), kMaxIniBytes) : 0;
  HeapBlock<uint8_t> block(wanted);
  if (!block) return false;
  bool failed = false;
  size = ReadAll(fd.Get(), block.get(), wanted, &failed);
  bytes = std::move(block);
  return !failed;
}

// The text as UTF-16, in a block of the heap: never more units than the file has bytes.
bool Decode(const uint8_t* b, std::size_t size, HeapBlock<char16_t>& out, std::size_t& units) {
  HeapBlock<char16_t> text(size + 1);
  if (!text) return false;
  units = 0;
  if (size >= 2 && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF))) {
    const bool little = b[0] == 0xFF;
    // An odd last byte is dropped: of 5 bytes, mark included, only the pair at 2 is read.
    for (std::size_t i = 2; i + 1 < size; i += 2)
      text.get()[units++] = char16_t(little ? LoadLe16(&b[i]) : LoadBe16(&b[i]));
  } else {
    std::string_view utf8(reinterpret_cast<const char*>(b), size);
    if (Part(utf8, 0, 3) == "\xEF\xBB\xBF") utf8.remove_prefix(3);
    units = CopyUtf8ToUtf16(utf8, std::span<char16_t>(text.get(), size + 1));
  }
  out = std::move(text);
  return true;
}

bool FindValue(std::u16string_view text, std::u16string_view section, std::u16string_view key,
               std::u16string_view& value) {
  bool inSection = false;
  while (!text.empty()) {
    std::size_t end = text.find_first_of(u"\r\n");
    if (end == std::u16string_view::npos) end = text.size();
    const std::u16string_view line = Trim(Part(text, 0, end));
    text.remove_prefix(end < text.size() ? end + 1 : end);

    if (line.empty() || line.front() == u';') continue;
    if (line.front() == u'[') {
      const std::size_t close = line.rfind(u']');
      if (close == std::u16string_view::npos) continue;
      // Only the first section of the name is searched.
      if (inSection) return false;
      inSection = SameName(Trim(Part(line, 1, close - 1)), section);
      continue;
    }
    if (!inSection) continue;
    const std::size_t equals = line.find(u'=');
    if (equals == std::u16string_view::npos) continue;
    if (!SameName(Trim(Part(line, 0, equals)), key)) continue;
    value = Trim(Part(line, equals + 1));
    // A text ends at a zero unit, as every caller of ours reads it.
    if (const std::size_t zero = value.find(u'\0'); zero != std::u16string_view::npos)
      value = Trim(Part(value, 0, zero));
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
        value.back() == value.front())
      value = Part(value, 1, value.size() - 2);
    return true;
  }
  return false;
}

}  // namespace

uint32_t GetPrivateProfileString(const char16_t* section, const char16_t* key,
                                 const char16_t* defaultValue, std::span<char16_t> buffer,
                                 const char16_t* path) {
  if (buffer.empty()) return 0;
  std::u16string_view fallback(defaultValue ? defaultValue : u"",
                               BoundedLength(defaultValue, kMaxNameUnits));
  while (!fallback.empty() && IsBlank(fallback.back())) fallback.remove_suffix(1);

  // These blocks must outlive the copy at the end, since a found value is a view into text.
  HeapBlock<uint8_t> bytes;
  HeapBlock<char16_t> text;
  std::size_t size = 0, units = 0;
  std::u16string_view value = fallback;
  if (section != nullptr && key != nullptr && path != nullptr && ReadIni(path, bytes, size) &&
      Decode(bytes.get(), size, text, units)) {
    std::u16string_view found;
    if (FindValue({text.get(), units}, Trim({section, BoundedLength(section, kMaxNameUnits)}),
                  Trim({key, BoundedLength(key, kMaxNameUnits)}), found))
      value = found;
  }
  return static_cast<uint32_t>(CopyUtf16(value, buffer));
}

}  // namespace tarn5::platform
