// Placeholders until the line drawing, the bitmap records and the halftoning land: the
// interpreter already measures and consumes these commands and moves the position as it
// must; these bodies draw nothing. This file is replaced by the imaging work.
#include "displaylist/imaging_calls.h"

namespace tarn5 {

void DrawLine(LineRecord&, uint32_t, uint8_t) {}

void DrawBitmapRecord(std::span<uint8_t>) {}

}  // namespace tarn5
