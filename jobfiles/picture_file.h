// Pictures for `tarn5 print`: PNG (through libpng) and binary PNM (P5 grey, P6 colour), read
// from memory into eight-bit RGB. Every header field is checked before it is used, and a
// picture larger than the limits below is refused before anything is allocated for it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tarn5::tools {

inline constexpr uint32_t kMaxPictureSide = 16384;         // pixels across or down
inline constexpr uint64_t kMaxPicturePixels = 40'000'000;  // width x height

struct Picture {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> rgb;  // rows top to bottom, 3 bytes per pixel: red, green, blue

  const uint8_t* Pixel(uint32_t row, uint32_t column) const {
    return rgb.data() + (std::size_t(row) * width + column) * 3;
  }
};

// The grey (lightness, 0 black, 255 white) the printer gives a colour: 30 % red, 59 % green,
// 11 % blue.
inline uint8_t GreyOf(const uint8_t* rgb) {
  return uint8_t((30u * rgb[0] + 59u * rgb[1] + 11u * rgb[2]) / 100u);
}

// Decodes a PNG or PNM picture, told apart by their first bytes. On failure `error` says why
// ("the PNM header's width 0 is not a picture size").
bool DecodePicture(std::span<const uint8_t> bytes, Picture& out, std::string& error);
bool DecodePng(std::span<const uint8_t> bytes, Picture& out, std::string& error);
bool DecodePnm(std::span<const uint8_t> bytes, Picture& out, std::string& error);

// Writes `picture` as a binary PPM (P6), or as an 8-bit RGB PNG; for tests and generators.
std::vector<uint8_t> EncodePpm(const Picture& picture);
bool EncodePng(const Picture& picture, std::vector<uint8_t>& out, std::string& error);

}  // namespace tarn5::tools
