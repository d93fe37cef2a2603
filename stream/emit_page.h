// Cutting the sheet's planes into bands and writing them as raster blocks.
#pragma once

#include <cstdint>

namespace tarn5 {

// Sends every plane of an ordinary page (the caller writes page header and page end).
void EmitPage();
// Sends all tiles of a poster page.
void EmitPosterPage(uint16_t tiles);
// Measures, chooses the method, and writes the block unless the band is blank.
// `work` must hold rows * bytesPerRow * 5 / 4 + 8 bytes.
void EmitBand(uint8_t* work, const uint8_t* band, uint16_t rows, uint16_t bytesPerRow,
              uint16_t bandIndex);
void WriteBlockHeader(uint16_t bandIndex, uint8_t method, uint16_t widthDots, uint16_t rows,
                      uint32_t payloadLength);

}  // namespace tarn5
