#include "cups/ink_conversion.h"

#include <algorithm>
#include <cstring>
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

// White paper takes no ink whatever the profile says, and most of a document is paper: runs
// of white skip the transform.
void MatchedSamples(const void* colourMatch, const uint8_t* rgb, uint8_t* samples,
                    std::size_t count) {
  const auto& match = *static_cast<const colourmatch::ColourMatch*>(colourMatch);
  auto white = [rgb](std::size_t i) {
    return rgb[3 * i] == 255 && rgb[3 * i + 1] == 255 && rgb[3 * i + 2] == 255;
  };
  for (std::size_t i = 0; i < count;) {
    std::size_t end = i;
    if (white(i)) {
      while (end < count && white(end)) ++end;
      std::memset(samples + 4 * i, 255, 4 * (end - i));
    } else {
      while (end < count && !white(end)) ++end;
      const std::size_t n = end - i;
      if (match.ConvertRow(std::span<const uint8_t>(rgb + 3 * i, 3 * n),
                           std::span<uint8_t>(samples + 4 * i, 4 * n)))
        CmykSamples(samples + 4 * i, samples + 4 * i, n);
      else
        FullBlackSamples(nullptr, rgb + 3 * i, samples + 4 * i, n);
    }
    i = end;
  }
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
