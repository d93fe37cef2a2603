// The front end's 3340-byte job settings record: field offsets and little-endian readers.
// The layout is an interface between two separately built modules, so the offsets are binding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace tarn5 {

inline constexpr std::size_t kSettingsSize = 3340;
using SettingsView = std::span<const uint8_t, kSettingsSize>;

namespace settings {
inline constexpr std::size_t Resolution = 0;
inline constexpr std::size_t RetMode = 4;
inline constexpr std::size_t Copies = 8;
inline constexpr std::size_t PaperIndex = 12;
inline constexpr std::size_t PaperSource = 16;
inline constexpr std::size_t ColourMatchInput20 = 20;
inline constexpr std::size_t ColourMatchInput28 = 28;
inline constexpr std::size_t ColourMatchInput32 = 32;
inline constexpr std::size_t ColourMatchMode = 36;
inline constexpr std::size_t PaperType = 48;
inline constexpr std::size_t Altitude = 52;
inline constexpr std::size_t Density = 56;
inline constexpr std::size_t ColourMatchInputs60 = 60;  // seven slots, 60 to 84
inline constexpr std::size_t EconoMode = 88;
inline constexpr std::size_t PowerSaveTime = 92;
inline constexpr std::size_t PagesPerSheet = 96;
inline constexpr std::size_t Orientation = 100;
inline constexpr std::size_t OverlayName = 108;  // 512 UTF-16 units with the terminator
inline constexpr std::size_t OverlayNameUnits = 512;
inline constexpr std::size_t OverlayMode = 1132;
inline constexpr std::size_t OverlayConfirm = 1136;
inline constexpr std::size_t WatermarkMode = 1140;
inline constexpr std::size_t ManualDuplexMode = 1144;
inline constexpr std::size_t BookletMode = 1148;
inline constexpr std::size_t PosterTiles = 1152;
inline constexpr std::size_t PosterOverlap = 1156;
inline constexpr std::size_t CustomWidth = 1160;
inline constexpr std::size_t CustomHeight = 1164;
inline constexpr std::size_t AltPaperSettings = 1172;
inline constexpr std::size_t AltPaperIndex = 1176;
inline constexpr std::size_t AltPaperSource = 1180;
inline constexpr std::size_t AltPaperType = 1184;
inline constexpr std::size_t PageOrderMode = 1188;
inline constexpr std::size_t DuplexHelpPage = 1196;
inline constexpr std::size_t BookletHelpPage = 1200;
inline constexpr std::size_t WatermarkFirstPageOnly = 1208;
inline constexpr std::size_t MonoMode = 1228;
inline constexpr std::size_t JamRecovery = 1236;
inline constexpr std::size_t PageBorders = 1240;
inline constexpr std::size_t Timeout = 1244;
inline constexpr std::size_t SecondPassForward = 1248;
inline constexpr std::size_t Reprint = 1256;
inline constexpr std::size_t PortName = 2820;  // 260 UTF-16 units with the terminator
inline constexpr std::size_t PortNameUnits = 260;
}  // namespace settings

inline uint32_t ReadU32(const uint8_t* record, std::size_t offset) {
  return uint32_t(record[offset]) | uint32_t(record[offset + 1]) << 8 |
         uint32_t(record[offset + 2]) << 16 | uint32_t(record[offset + 3]) << 24;
}
// Most options use only the low 16 bits of their 32-bit slot.
inline uint16_t ReadU16(const uint8_t* record, std::size_t offset) {
  return uint16_t(record[offset] | record[offset + 1] << 8);
}
inline uint8_t ReadU8(const uint8_t* record, std::size_t offset) { return record[offset]; }
inline void WriteU32(uint8_t* record, std::size_t offset, uint32_t value) {
  record[offset] = uint8_t(value);
  record[offset + 1] = uint8_t(value >> 8);
  record[offset + 2] = uint8_t(value >> 16);
  record[offset + 3] = uint8_t(value >> 24);
}
// Wide-character field: copies up to `units` UTF-16 units, stopping at the terminator;
// the destination is always terminated. Returns the number of units copied.
inline std::size_t ReadWide(const uint8_t* record, std::size_t offset, std::size_t units,
                            char16_t* out, std::size_t outUnits) {
  std::size_t n = 0;
  while (n < units && n + 1 < outUnits) {
    char16_t c = char16_t(record[offset + 2 * n] | record[offset + 2 * n + 1] << 8);
    if (c == 0) break;
    out[n++] = c;
  }
  if (outUnits) out[n] = 0;
  return n;
}

}  // namespace tarn5
