/*
 * Packs two profile paths and the settings into a parameter record, reads that record back as a
 * transform request and builds the colour transform from it. The resulting object owns the
 * transform through a raw pointer, where null means empty, and the conversion calls check that
 * pointer before passing pixels on. Moving hands the pointer over, so one object at a time deletes
 * it.
 */
#include "colourmodule/colour_match.h"

#include <array>
#include <string_view>
#include <utility>

#include "colourmodule/colour_transform.h"
#include "include/byte_order.h"

#ifndef TARN5_PROFILE_DIR
#define TARN5_PROFILE_DIR "/usr/local/share/tarn5um/color"
#endif

namespace tarn5::colourmatch {
namespace {

// UTF-8 into the record's 256-unit field; false when it does not fit with its terminator or
// is not valid UTF-8.
bool WritePath(std::array<uint8_t, record::kSize>& r, std::size_t offset, std::string_view path) {
  std::size_t unit = 0;
  auto put = [&](uint32_t u) {
    // Keeps the last unit free: at most kPathUnits - 1 are written, and the zero-filled record
    // supplies the terminator.
    if (unit + 1 >= record::kPathUnits) return false;
    StoreLe16(r.data() + offset + 2 * unit++, u);
    return true;
  };
  for (std::size_t i = 0; i < path.size();) {
    const uint8_t b = uint8_t(path[i]);
    const int extra = b < 0x80             ? 0
                      : (b & 0xE0) == 0xC0 ? 1
                      : (b & 0xF0) == 0xE0 ? 2
                      : (b & 0xF8) == 0xF0 ? 3
                                           : -1;
    // Refuses a stray continuation byte and a sequence cut off by the end of the path, so the loop
    // below stays inside it.
    if (extra < 0 || i + std::size_t(extra) >= path.size()) return false;
    uint32_t code = extra == 0 ? b : b & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
      const uint8_t c = uint8_t(path[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      code = code << 6 | (c & 0x3F);
    }
    i += std::size_t(extra) + 1;
    if (code >= 0xD800 && code < 0xE000) return false;
    if (code >= 0x10000) {
      // Above 0xFFFF a character takes two units: 0x1F600 leaves 0xF600, giving 0xD83D and 0xDE00.
      if (!put(0xD800 + ((code - 0x10000) >> 10)) || !put(0xDC00 + ((code - 0x10000) & 0x3FF)))
        return false;
    } else if (!put(code)) {
      return false;
    }
  }
  return unit > 0;
}

}  // namespace

// The folder macro must be a string literal, since the two are joined by literal concatenation.
const char* InstalledDeviceProfile() { return TARN5_PROFILE_DIR "/qvicc.icm"; }
const char* InstalledSourceProfile() { return TARN5_PROFILE_DIR "/sRGB Color Space Profile.icm"; }

ColourMatch ColourMatch::Open(const char* deviceProfile, const char* sourceProfile, int32_t intent,
                              bool blackPointCompensation) {
  ColourMatch match;
  if (!deviceProfile || !sourceProfile) return match;
  std::array<uint8_t, record::kSize> r{};
  StoreLe32(r.data() + record::Input20, uint32_t(intent));
  StoreLe32(r.data() + record::ModeCode, uint32_t(record::kModeCode));
  StoreLe32(r.data() + record::Input28, blackPointCompensation ? 1 : 0);
  StoreLe32(r.data() + record::Constant50, uint32_t(record::kConstant50));
  if (!WritePath(r, record::DeviceProfile, deviceProfile) ||
      !WritePath(r, record::SourceProfile, sourceProfile))
    return match;
  TransformRequest request;
  if (!ReadTransformRequest(r, request)) return match;
  auto transform = CreateColourTransform(request);
  // Ownership leaves the smart pointer here; Close deletes the transform later. A failed creation
  // releases null, which leaves the match empty.
  match.transform_ = transform.release();
  return match;
}

ColourMatch::ColourMatch(ColourMatch&& other) noexcept
    : transform_(std::exchange(other.transform_, nullptr)) {}

ColourMatch& ColourMatch::operator=(ColourMatch&& other) noexcept {
  // Without this test, self-assignment would delete the transform and leave the object empty.
  if (this != &other) {
    Close();
    transform_ = std::exchange(other.transform_, nullptr);
  }
  return *this;
}

ColourMatch::~ColourMatch() { Close(); }

// The pointer is cleared as it is taken, so a second Close deletes only null.
void ColourMatch::Close() noexcept { DeleteColourTransform(std::exchange(transform_, nullptr)); }

bool ColourMatch::ConvertRow(std::span<const uint8_t> rgb, std::span<uint8_t> cmyk) const {
  // Compares whole pixels: 6 RGB bytes need 2 places, and 7 output bytes hold only 1, so that is
  // refused.
  if (!transform_ || rgb.size() % 3 != 0 || cmyk.size() / 4 < rgb.size() / 3) return false;
  TranslateRgbs(*transform_, rgb.data(), rgb.size() / 3, cmyk.data());
  return true;
}

bool ColourMatch::Convert(uint32_t rgb, uint8_t cmyk[4]) const {
  if (!transform_ || !cmyk) return false;
  const uint8_t pixel[3] = {uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb)};
  TranslateRgbs(*transform_, pixel, 1, cmyk);
  return true;
}

bool ColourMatch::InGamut(std::span<const uint8_t> rgb, std::span<uint8_t> inGamut) const {
  // The output needs one byte a pixel here, not four.
  if (!transform_ || rgb.size() % 3 != 0 || inGamut.size() < rgb.size() / 3) return false;
  CheckColoursInGamut(*transform_, rgb.data(), rgb.size() / 3, inGamut.data());
  return true;
}

}  // namespace tarn5::colourmatch
