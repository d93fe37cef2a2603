// UTF-16 <-> UTF-8 for paths, INI texts and tools. Invalid input (a lone surrogate, a bad or
// cut UTF-8 sequence, an overlong form, a value above U+10FFFF) becomes U+FFFD, one per
// maximal invalid subpart, as Unicode recommends. Nothing is read past a terminator or a
// given length.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace tarn5::platform {

inline constexpr char16_t kReplacementCharacter = 0xFFFD;

// The number of units before the first zero, looking at no more than `maxUnits` units;
// `maxUnits` when there is no zero among them. Null gives 0.
std::size_t BoundedLength(const char16_t* text, std::size_t maxUnits);

// Into a fixed buffer, terminated: false (and an empty buffer) when the whole text does not
// fit. *length (may be null) receives the bytes written, terminator not counted. Allocates
// nothing, for the module's own paths.
bool Utf16ToUtf8Into(std::u16string_view text, std::span<char> out, std::size_t* length);

// One character at text[i], i moved past it (past the maximal invalid subpart, giving U+FFFD,
// when the sequence is bad).
char32_t NextUtf16Character(std::u16string_view text, std::size_t& i);
char32_t NextUtf8Character(std::string_view text, std::size_t& i);

// The UTF-8 bytes of a character (at most U+10FFFF); returns their count, 1 to 4.
constexpr std::size_t EncodeUtf8(char32_t c, char (&bytes)[4]) {
  if (c < 0x80) {
    bytes[0] = char(c);
    return 1;
  }
  if (c < 0x800) {
    bytes[0] = char(0xC0 | (c >> 6));
    bytes[1] = char(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    bytes[0] = char(0xE0 | (c >> 12));
    bytes[1] = char(0x80 | ((c >> 6) & 0x3F));
    bytes[2] = char(0x80 | (c & 0x3F));
    return 3;
  }
  bytes[0] = char(0xF0 | (c >> 18));
  bytes[1] = char(0x80 | ((c >> 12) & 0x3F));
  bytes[2] = char(0x80 | ((c >> 6) & 0x3F));
  bytes[3] = char(0x80 | (c & 0x3F));
  return 4;
}

// The whole view, zeros included. These allocate (and may throw), so they are for the tools
// only and stay inline here: the module itself converts into fixed buffers.
inline std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    char bytes[4];
    out.append(bytes, EncodeUtf8(NextUtf16Character(text, i), bytes));
  }
  return out;
}
inline std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const char32_t c = NextUtf8Character(text, i);
    if (c < 0x10000) {
      out += char16_t(c);
    } else {
      out += char16_t(0xD800 + ((c - 0x10000) >> 10));
      out += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
  }
  return out;
}

// Up to the first zero or `maxUnits` units, whichever comes first.
inline std::string Utf16ToUtf8(const char16_t* text, std::size_t maxUnits) {
  return Utf16ToUtf8(
      std::u16string_view(text == nullptr ? u"" : text, BoundedLength(text, maxUnits)));
}

// Converts into a fixed buffer: always terminated (unless empty), cut between characters,
// never inside a surrogate pair. Returns the units written, the terminator not counted.
std::size_t CopyUtf8ToUtf16(std::string_view text, std::span<char16_t> out);
// Copies a UTF-16 text the same way (cut between characters, terminated).
std::size_t CopyUtf16(std::u16string_view text, std::span<char16_t> out);

}  // namespace tarn5::platform
