// RGB to the printer's C, M, Y, K for a front end: the colour-matching module's transform,
// opened from the two profiles, used in the same process without loading the module.
//
//   auto match = tarn5::colourmatch::ColourMatch::Open(InstalledDeviceProfile(),
//                                                      InstalledSourceProfile(), kPerceptual);
//   if (match) match.ConvertRow(rgbRow, cmykRow);   // 3 bytes a pixel in, 4 out
//
// Ink amounts are 0 (none) to 255 (full ink). The conversion goes through a precomputed table
// (well over 50 million pixels a second); it is safe to use one ColourMatch from one thread
// at a time, and different ones from different threads.
#pragma once

#include <cstdint>
#include <span>

#include "include/colour_match_record.h"

namespace tarn5::colourmatch {

struct ColourTransform;

// Where the install puts the two profiles (absolute paths).
const char* InstalledDeviceProfile();
const char* InstalledSourceProfile();

class ColourMatch {
 public:
  // An empty ColourMatch (false) when a path is null or empty, a profile cannot be read, is
  // not an RGB source or CMYK printer profile, or the transform cannot be built. The paths are
  // put in a parameter record as the driver does and the transform is made from the record.
  // intent: an Intent (any other value is perceptual).
  static ColourMatch Open(const char* deviceProfile, const char* sourceProfile, int32_t intent,
                          bool blackPointCompensation = false);

  ColourMatch() noexcept = default;
  ColourMatch(ColourMatch&& other) noexcept;
  ColourMatch& operator=(ColourMatch&& other) noexcept;
  ColourMatch(const ColourMatch&) = delete;
  ColourMatch& operator=(const ColourMatch&) = delete;
  ~ColourMatch();

  explicit operator bool() const noexcept { return transform_ != nullptr; }

  // rgb: three bytes a pixel (red, green, blue); cmyk: four bytes a pixel (C, M, Y, K).
  // Converts rgb.size() / 3 pixels; false, with nothing written, when the ColourMatch is
  // empty, rgb is not whole pixels or cmyk has less room than 4 bytes for each.
  bool ConvertRow(std::span<const uint8_t> rgb, std::span<uint8_t> cmyk) const;
  // One colour 0x00RRGGBB; false when empty.
  bool Convert(uint32_t rgb, uint8_t cmyk[4]) const;
  // One byte a pixel: 1 when the printer can print the colour, else 0; false as ConvertRow.
  bool InGamut(std::span<const uint8_t> rgb, std::span<uint8_t> inGamut) const;

  void Close() noexcept;

 private:
  ColourTransform* transform_ = nullptr;
};

}  // namespace tarn5::colourmatch
