// Where each logical page lands on the sheet.
#pragma once

#include <cstdint>

namespace tarn5 {

struct HalfSheetFit {
  uint32_t rowOffset, columnOffset, scale;
};

// Sets RowOrigin and ColumnOrigin for the page that comes next.
void PlacePage();
// The fit of a page turned by a quarter into half a sheet of a rows by b dots.
HalfSheetFit FitHalfSheet(uint32_t a, uint32_t b);
// Draws the frame of the current logical page through display-list commands.
void DrawPageBorders();

}  // namespace tarn5
