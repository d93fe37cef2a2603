#include "platform/profile.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "include/byte_order.h"
#include "platform/files.h"
#include "platform/system_calls.h"
#include "platform/unique_fd.h"
#include "platform/utf16.h"

namespace tarn5::platform {
namespace {

// Message-text files are a few kilobytes; more than this is not an INI file we should hold.
constexpr std::size_t kMaxIniBytes = 4u << 20;
constexpr std::size_t kMaxNameUnits = 32767;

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
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;
  return c;
}

bool SameName(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Fold(a[i]) != Fold(b[i])) return false;
  return true;
}

bool ReadIni(const char16_t* path, std::vector<uint8_t>& bytes) {
  const std::size_t length = BoundedLength(path, kMaxPathUnits + 1);
  if (length == 0 || length > kMaxPathUnits) return false;
  const std::string name = Utf16ToUtf8(std::u16string_view(path, length));
  UniqueFd fd(
      Sys().openat(AT_FDCWD, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0));
  if (!fd.Valid()) return false;
  struct stat status {};
  if (Sys().fstat(fd.Get(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
  const std::size_t size =
      status.st_size > 0 ? std::min<std::size_t>(std::size_t(status.st_size), kMaxIniBytes) : 0;
  bytes.resize(size);
  bool failed = false;
  bytes.resize(ReadAll(fd.Get(), bytes.data(), bytes.size(), &failed));
  return !failed;
}

std::u16string Decode(const std::vector<uint8_t>& b) {
  if (b.size() >= 2 && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF))) {
    const bool little = b[0] == 0xFF;
    std::u16string out;
    out.reserve(b.size() / 2);
    for (std::size_t i = 2; i + 1 < b.size(); i += 2)
      out += char16_t(little ? LoadLe16(&b[i]) : LoadBe16(&b[i]));
    return out;
  }
  std::string_view text(reinterpret_cast<const char*>(b.data()), b.size());
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  return Utf8ToUtf16(text);
}

bool FindValue(std::u16string_view text, std::u16string_view section, std::u16string_view key,
               std::u16string_view& value) {
  bool inSection = false;
  while (!text.empty()) {
    std::size_t end = text.find_first_of(u"\r\n");
    if (end == std::u16string_view::npos) end = text.size();
    const std::u16string_view line = Trim(text.substr(0, end));
    text.remove_prefix(end < text.size() ? end + 1 : end);

    if (line.empty() || line.front() == u';') continue;
    if (line.front() == u'[') {
      const std::size_t close = line.rfind(u']');
      if (close == std::u16string_view::npos) continue;
      // Only the first section of the name is searched.
      if (inSection) return false;
      inSection = SameName(Trim(line.substr(1, close - 1)), section);
      continue;
    }
    if (!inSection) continue;
    const std::size_t equals = line.find(u'=');
    if (equals == std::u16string_view::npos) continue;
    if (!SameName(Trim(line.substr(0, equals)), key)) continue;
    value = Trim(line.substr(equals + 1));
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
        value.back() == value.front())
      value = value.substr(1, value.size() - 2);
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

  std::vector<uint8_t> bytes;
  std::u16string text;
  std::u16string_view value = fallback;
  if (section != nullptr && key != nullptr && path != nullptr && ReadIni(path, bytes)) {
    text = Decode(bytes);
    std::u16string_view found;
    if (FindValue(text, Trim({section, BoundedLength(section, kMaxNameUnits)}),
                  Trim({key, BoundedLength(key, kMaxNameUnits)}), found))
      value = found;
  }
  return static_cast<uint32_t>(CopyUtf16(value, buffer));
}

}  // namespace tarn5::platform
