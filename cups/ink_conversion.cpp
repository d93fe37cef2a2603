#include "cups/ink_conversion.h"

#include <algorithm>

namespace tarn5::cups_filter {

void FullBlackSamples(const uint8_t* rgb, uint8_t* s, std::size_t count) {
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

void CmykSamples(const uint8_t* cmyk, uint8_t* s, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i, cmyk += 4, s += 4) {
    s[0] = uint8_t(255 - cmyk[3]);
    s[1] = uint8_t(255 - cmyk[2]);
    s[2] = uint8_t(255 - cmyk[1]);
    s[3] = uint8_t(255 - cmyk[0]);
  }
}

}  // namespace tarn5::cups_filter
