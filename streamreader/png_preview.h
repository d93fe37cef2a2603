// A preview of a printed page: the planes as ink on white paper.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "streamreader/page_raster.h"

namespace tarn5::tools {

inline constexpr int kMaxPreviewScale = 64;

// The colour of one preview row: each pixel is the mean of a scale x scale cell of dots (the
// cells of the last column and row may be smaller), where a dot is black under K, and
// otherwise white less the red, green and blue that its cyan, magenta and yellow absorb.
// `rgb` receives 3 bytes per pixel. Planes with no bits count as white.
void CompositeRow(const PageRaster& page, uint32_t outRow, int scale, std::vector<uint8_t>& rgb);

// Writes the page as an 8-bit RGB PNG shrunk by `scale` (1 = one pixel per dot).
// A page of no rows or no width cannot be written.
bool WritePreviewPng(const PageRaster& page, const std::string& path, int scale,
                     std::string* error);

}  // namespace tarn5::tools
