// Numbers as the tools' text formats write them: decimal, 0x hex, an optional sign, or a
// character in single quotes ('A' is 65).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tarn5::tools {

// Nothing when the text is no number or its magnitude passes 2^40; callers check ranges.
std::optional<int64_t> ParseNumber(std::string_view text);

}  // namespace tarn5::tools
