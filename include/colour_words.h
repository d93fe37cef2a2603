// Colour words of the display list: 32 bits, the top byte says how the rest is read.
#pragma once

#include <cstdint>

namespace tarn5 {

inline constexpr uint8_t kColourTagGrey = 0x81;    // brightness in bits 16..23, 0 black
inline constexpr uint8_t kColourTagHatch = 0x85;   // hatch style 0..5 in the low byte
inline constexpr uint8_t kColourTagHollow = 0x86;  // paints nothing
inline constexpr uint8_t kColourTagRgb = 0x87;     // c bits 0..7, m 8..15, y 16..23 (brightness)
inline constexpr uint8_t kColourTagBrush = 0x91;   // downloaded brush, slot in the low byte

inline constexpr uint32_t kColourBlack = 0x81000000;
inline constexpr uint32_t kColourWhite = 0x81FF0000;
inline constexpr uint32_t kColourRgbBlack = 0x87000000;
inline constexpr uint32_t kColourRgbWhite = 0x87FFFFFF;
inline constexpr uint32_t kColourHollow = 0x86000000;

inline constexpr uint8_t ColourTag(uint32_t word) { return uint8_t(word >> 24); }

}  // namespace tarn5
