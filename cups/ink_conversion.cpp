#include "cups/ink_conversion.h"

#include <algorithm>
#include <span>

#include "colourmodule/colour_match.h"

namespace tarn5::cups_filter {

void FullBlackSamples(const void*, const uint8_t* rgb, uint8_t* s, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i, rgb += 3, s += 4) {
    const uint8_t r = rgb[0], g = rgb[1], b = rgb[2];
    // The lightest of the three is what all three inks share: its lightness is black's.
    const uint8_t light = std::max({r, g, b});
    s[0] = light;
    s[1] = uint8_t(255 - (light - b));  // yellow absorbs blue
    s[2] = uint8_t(255 - (light - g));  // magenta absorbs green
    s[3] = uint8_t(255 - (light - r));  // cyan absorbs red
  }
}

void MatchedSamples(const void* colourMatch, const uint8_t* rgb, uint8_t* samples,
                    std::size_t count) {
  const auto& match = *static_cast<const colourmatch::ColourMatch*>(colourMatch);
  if (!match.ConvertRow(std::span<const uint8_t>(rgb, 3 * count),
                        std::span<uint8_t>(samples, 4 * count))) {
    FullBlackSamples(nullptr, rgb, samples, count);
    return;
  }
  CmykSamples(samples, samples, count);
}

void CmykSamples(const uint8_t* cmyk, uint8_t* s, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i, cmyk += 4, s += 4) {
    const uint8_t c = cmyk[0], m = cmyk[1], y = cmyk[2], k = cmyk[3];
    s[0] = uint8_t(255 - k);
    s[1] = uint8_t(255 - y);
    s[2] = uint8_t(255 - m);
    s[3] = uint8_t(255 - c);
  }
}

}  // namespace tarn5::cups_filter
