// The colour-matching module's transform: sRGB to the printer's four toners through the two
// ICC profiles its parameter record names, with the rendering intent the record selects.
//
// Converting goes through a table precomputed from the LittleCMS transform when the
// transform is made: 33 x 33 x 33 points over RGB, interpolated in tetrahedra, with every
// point's four ink amounts kept as 16-bit lanes of one 64-bit word so that one multiply
// weighs all four inks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace tarn5::colourmatch {

inline constexpr int kGridPoints = 33;

struct ColourTransform;

// What the create call takes from the parameter record.
struct TransformRequest {
  std::string DeviceProfile;  // UTF-8 path
  std::string SourceProfile;  // UTF-8 path
  int32_t Intent = 0;         // an Intent; any other value is perceptual
  bool BlackPointCompensation = false;
  int32_t Resolution = 0;
  int32_t PaperType = 0;
};

// Reads the 1084-byte record; false when a profile path is empty, unterminated or not valid
// UTF-16.
bool ReadTransformRequest(std::span<const uint8_t> record, TransformRequest& request);

void DeleteColourTransform(ColourTransform* transform) noexcept;
struct TransformDeleter {
  void operator()(ColourTransform* transform) const noexcept { DeleteColourTransform(transform); }
};
using TransformPtr = std::unique_ptr<ColourTransform, TransformDeleter>;

// Null when a profile cannot be opened, is not the kind its place asks for (an RGB source, a
// CMYK output device) or LittleCMS cannot build the transform.
TransformPtr CreateColourTransform(const TransformRequest& request);

// RGB (three bytes a pixel, red first) to C, M, Y, K ink amounts (four bytes a pixel,
// 0 none to 255 full ink), through the precomputed table.
void TranslateRgbs(const ColourTransform& transform, const uint8_t* rgb, std::size_t count,
                   uint8_t* cmyk);
// The same colours straight through LittleCMS, for checking the table.
void TranslateRgbsExactly(const ColourTransform& transform, const uint8_t* rgb, std::size_t count,
                          uint8_t* cmyk);
// One byte a pixel: 1 when the printer can print the colour (its round trip through the
// device profile stays within a colour difference of kGamutTolerance), else 0.
inline constexpr double kGamutTolerance = 6.0;
void CheckColoursInGamut(const ColourTransform& transform, const uint8_t* rgb, std::size_t count,
                         uint8_t* inGamut);

// What the transform was created from (its intent as the record gave it).
const TransformRequest& TransformSettings(const ColourTransform& transform);

}  // namespace tarn5::colourmatch
