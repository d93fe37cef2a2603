#include "platform/utf16.h"

#include <cstdint>

namespace tarn5::platform {
namespace {

bool IsHighSurrogate(char32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Decodes one character at text[i], moving i past it (past the maximal invalid subpart when
// the sequence is bad, which yields U+FFFD).
char32_t DecodeUtf8(std::string_view text, std::size_t& i) {
  const auto lead = static_cast<uint8_t>(text[i++]);
  if (lead < 0x80) return lead;
  int more;
  char32_t c;
  uint8_t low = 0x80, high = 0xBF;  // the allowed range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    more = 1, c = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    more = 2, c = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;   // overlong
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    more = 3, c = lead & 0x07;
    if (lead == 0xF0) low = 0x90;   // overlong
    if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
  } else {
    return kReplacementCharacter;
  }
  for (int k = 0; k < more; ++k) {
    if (i >= text.size()) return kReplacementCharacter;
    const auto b = static_cast<uint8_t>(text[i]);
    if (b < low || b > high) return kReplacementCharacter;
    low = 0x80, high = 0xBF;
    c = (c << 6) | (b & 0x3F);
    ++i;
  }
  return c;
}

// Decodes one character at text[i]; a lone surrogate yields U+FFFD.
char32_t DecodeUtf16(std::u16string_view text, std::size_t& i) {
  const char32_t u = text[i++];
  if (IsHighSurrogate(u)) {
    if (i < text.size() && IsLowSurrogate(text[i])) {
      const char32_t low = text[i++];
      return 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
    }
    return kReplacementCharacter;
  }
  if (IsLowSurrogate(u)) return kReplacementCharacter;
  return u;
}

}  // namespace

std::size_t BoundedLength(const char16_t* text, std::size_t maxUnits) {
  if (text == nullptr) return 0;
  std::size_t n = 0;
  while (n < maxUnits && text[n] != 0) ++n;
  return n;
}

char32_t NextUtf16Character(std::u16string_view text, std::size_t& i) {
  return DecodeUtf16(text, i);
}

char32_t NextUtf8Character(std::string_view text, std::size_t& i) { return DecodeUtf8(text, i); }

// Writes the characters `decode` takes from `text` into `out` as UTF-16, as many whole ones
// as fit before the terminator.
template <typename Text, typename Decode>
std::size_t CopyAsUtf16(Text text, std::span<char16_t> out, Decode decode) {
  if (out.empty()) return 0;
  std::size_t n = 0;
  for (std::size_t i = 0; i < text.size();) {
    const char32_t c = decode(text, i);
    const std::size_t units = c >= 0x10000 ? 2 : 1;
    if (n + units > out.size() - 1) break;
    if (units == 2) {
      out[n++] = char16_t(0xD800 + ((c - 0x10000) >> 10));
      out[n++] = char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      out[n++] = char16_t(c);
    }
  }
  out[n] = 0;
  return n;
}

std::size_t CopyUtf16(std::u16string_view text, std::span<char16_t> out) {
  return CopyAsUtf16(text, out, DecodeUtf16);
}

std::size_t CopyUtf8ToUtf16(std::string_view text, std::span<char16_t> out) {
  return CopyAsUtf16(text, out, DecodeUtf8);
}

bool Utf16ToUtf8Into(std::u16string_view text, std::span<char> out, std::size_t* length) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < text.size();) {
    char bytes[4];
    const std::size_t k = EncodeUtf8(DecodeUtf16(text, i), bytes);
    if (n + k + 1 > out.size()) {
      if (!out.empty()) out[0] = 0;
      if (length != nullptr) *length = 0;
      return false;
    }
    for (std::size_t b = 0; b < k; ++b) out[n++] = bytes[b];
  }
  if (out.empty()) return false;
  out[n] = 0;
  if (length != nullptr) *length = n;
  return true;
}

}  // namespace tarn5::platform
