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

// The whole view, zeros included. These two allocate; the module itself uses the forms into
// fixed buffers, the tools these.
std::string Utf16ToUtf8(std::u16string_view text);
std::u16string Utf8ToUtf16(std::string_view text);

// Up to the first zero or `maxUnits` units, whichever comes first.
std::string Utf16ToUtf8(const char16_t* text, std::size_t maxUnits);

// Converts into a fixed buffer: always terminated (unless empty), cut between characters,
// never inside a surrogate pair. Returns the units written, the terminator not counted.
std::size_t CopyUtf8ToUtf16(std::string_view text, std::span<char16_t> out);
// Copies a UTF-16 text the same way (cut between characters, terminated).
std::size_t CopyUtf16(std::u16string_view text, std::span<char16_t> out);

}  // namespace tarn5::platform
