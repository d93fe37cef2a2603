// INI texts: GetPrivateProfileStringW.
//
// Sections and keys match without regard to case, surrounding blanks ignored; the first
// matching section is searched, and in it the first matching key. Lines whose first non-blank
// is ';' are comments; lines without '=' are not keys. A value loses its surrounding blanks
// and one pair of matching quotes ('…' or "…") around it. The file is UTF-8 (with or without
// a byte-order mark) or UTF-16 with a byte-order mark; it is read afresh on every call.
// A value ends at a zero unit; bad UTF-8 and lone surrogates come out as U+FFFD. Only a
// regular file is read, and no more than its first 4 MiB.
#pragma once

#include <cstdint>
#include <span>

namespace tarn5::platform {

// Copies the key's value, or `defaultValue` (its trailing blanks dropped; null: empty) when
// the file, the section or the key is missing, cut to buffer.size() - 1 units (never inside a
// surrogate pair) and always terminated. Returns the units copied, terminator not counted.
// A null section or key (the Windows listing forms) is answered with the default.
uint32_t GetPrivateProfileString(const char16_t* section, const char16_t* key,
                                 const char16_t* defaultValue, std::span<char16_t> buffer,
                                 const char16_t* path);

inline uint32_t GetPrivateProfileString(const char16_t* section, const char16_t* key,
                                        const char16_t* defaultValue, char16_t* buffer,
                                        uint32_t size, const char16_t* path) {
  return GetPrivateProfileString(section, key, defaultValue,
                                 std::span<char16_t>(buffer, buffer ? size : 0), path);
}

}  // namespace tarn5::platform
