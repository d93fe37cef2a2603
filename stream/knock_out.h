// The black knock-out: colour under black is not printed, so every colour word becomes word AND
// NOT black-word before a colour band is compressed.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tarn5 {

// Knocks out the colour band's rows of the row groups set in `inkRows` (include/row_groups.h;
// the others are white already) against the black band of the same rows. Returns whether
// colour is left in it; when not, the band is all zero.
bool KnockOutRows(uint8_t* colour, const uint8_t* black, uint16_t rows, uint16_t bytesPerRow,
                  uint64_t inkRows);

}  // namespace tarn5
