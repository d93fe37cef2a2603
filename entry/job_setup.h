// Taking the settings over into the job; the page geometry they give is derived in page/.
#pragma once

#include <cstdint>

#include "page/page_geometry.h"

namespace tarn5 {

// Copies the settings into the current job, derives the geometry, sets up the display-list
// buffer and the caches. `buffer`, when given, is a zeroed 4 MB block to use instead of
// allocating one. Nonzero when the job has its display-list buffer.
uint16_t TakeOverSettings(const uint8_t* settings, uint8_t* buffer = nullptr);

}  // namespace tarn5
