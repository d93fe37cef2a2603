// The job's 4 MB display-list buffer and its interpreter.
#pragma once

#include <cstdint>
#include <span>

namespace tarn5 {

inline constexpr uint32_t kEarlyInterpretLimit = 0x3FE000;  // 8192 bytes short of 4 MB

// Adds one block; interprets the buffer first when block + tag would not fit. Returns 1.
uint16_t AppendBlock(std::span<const uint8_t> block, uint32_t tag, int16_t rowOrigin,
                     int16_t columnOrigin);
// Executes the buffer from its start to the fill count; clears the used part afterwards.
void InterpretDisplayList(int16_t rowOrigin, int16_t columnOrigin);
// Releases every glyph and brush slot.
void ReleaseDisplayListCaches();

}  // namespace tarn5
