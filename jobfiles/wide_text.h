// UTF-8 <-> UTF-16 for the tools: the settings record and the entry points take UTF-16 text,
// job files and terminals speak UTF-8.
#pragma once

#include <string>
#include <string_view>

#include "platform/utf16.h"

namespace tarn5::tools {

// Strict: false for malformed UTF-8 (overlong forms, surrogates, values above U+10FFFF).
bool Utf8ToUtf16(std::string_view text, std::u16string& out);

// Stops at a zero unit or after maxUnits units; unpaired surrogates become U+FFFD.
using platform::Utf16ToUtf8;

}  // namespace tarn5::tools
