// Each plane of a page as a PBM image (P4): the plane's own bits, 1 = ink = black.
#pragma once

#include <string>

#include "streamreader/page_raster.h"

namespace tarn5::tools {

// Writes plane `letter` of `page`; an absent plane, or one with no bits, is written white.
// A page of no rows or no width cannot be written.
bool WritePlanePbm(const PageRaster& page, char letter, const std::string& path,
                   std::string* error);

}  // namespace tarn5::tools
