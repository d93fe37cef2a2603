// RGB to the printer's inks, for the colour raster columns: one function behind which the
// conversion can be exchanged. The samples of a colour column are lightnesses (255 = no ink)
// in the order black, yellow, magenta, cyan.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tarn5::cups_filter {

// Converts `count` RGB pixels (three bytes each) into `count` four-byte samples.
using RgbToSamples = void (*)(const uint8_t* rgb, uint8_t* samples, std::size_t count);

// Full black generation: black takes what cyan, magenta and yellow share.
void FullBlackSamples(const uint8_t* rgb, uint8_t* samples, std::size_t count);

// CMYK ink amounts (four bytes each, 255 = full ink) into samples.
void CmykSamples(const uint8_t* cmyk, uint8_t* samples, std::size_t count);

}  // namespace tarn5::cups_filter
