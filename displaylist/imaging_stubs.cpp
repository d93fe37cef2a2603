// Placeholders until the raster columns and the brush conversion land: the
// interpreter already measures and consumes these commands and moves the position as it
// must; these bodies draw nothing. This file is replaced by the imaging work.
#include "displaylist/imaging_calls.h"

namespace tarn5 {


void HalftoneColumn(uint16_t, uint16_t, uint16_t, uint16_t, std::span<const uint8_t>, uint8_t*) {}

uint16_t WriteColumn(uint16_t, uint16_t, uint16_t m, const uint8_t*, int) {
  return uint16_t((uint32_t(m) + 7) / 8);
}

// Leaves the tile without ink, as a brush that could not be converted.
void ConvertBrush(std::span<const uint8_t>, uint8_t, PatternTile&) {}

}  // namespace tarn5
