// RGB to the printer's inks, for the colour raster columns. The samples of a colour column
// are lightnesses (255 = no ink) in the order black, yellow, magenta, cyan. The conversion is
// chosen per job: the colour-matching module's transform, or full black generation when the
// job asks for plain inks or the module's profiles cannot be opened.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tarn5::cups_filter {

struct InkConverter {
  // Converts `count` RGB pixels (three bytes each) into `count` four-byte samples.
  void (*rgb)(const void* context, const uint8_t* rgb, uint8_t* samples, std::size_t count);
  const void* context = nullptr;
};

// Full black generation: black takes what cyan, magenta and yellow share.
void FullBlackSamples(const void*, const uint8_t* rgb, uint8_t* samples, std::size_t count);
inline constexpr InkConverter kFullBlack{FullBlackSamples, nullptr};

// Through the colour-matching module's transform; `context` is a colourmatch::ColourMatch.
void MatchedSamples(const void* colourMatch, const uint8_t* rgb, uint8_t* samples,
                    std::size_t count);

// CMYK ink amounts (four bytes each, 255 = full ink) into samples; `cmyk` may be `samples`.
void CmykSamples(const uint8_t* cmyk, uint8_t* samples, std::size_t count);

}  // namespace tarn5::cups_filter
