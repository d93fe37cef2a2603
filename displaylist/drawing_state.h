// Colour, brush and raster-operation state of the drawing.
#pragma once

#include <cstdint>

#include "include/pattern_tile.h"

namespace tarn5 {

void SetColour(uint32_t colourWord);
// Records `code` as CurrentRop, reduces it for constant brushes and selects it.
void SetRop(uint8_t code, uint32_t colourWord);
// The tone tile of `level` for `screen` (0: 16 x 16 screen, else 12 x 12), built on first use.
PatternTile* BuildGreyTile(uint16_t screen, uint8_t level);
// Builds all 256 tone tiles for the job's ScreenSelect.
void BuildToneTiles();
// The job's tone tile of `level`, for its ScreenSelect; built the first time a colour asks for
// it (a job uses a few of the 256 levels), null when its memory cannot be had.
const PatternTile* ToneTile(unsigned level);
// Releases tone tiles and combination tiles and clears the brush pointers.
void ReleaseDrawingTiles();

// The code SelectRop receives for `code` under `colourWord`: white, black and the hollow
// brush make the brush a constant, so the code is rewritten not to read it.
uint8_t ReduceRopForBrush(uint8_t code, uint32_t colourWord);

}  // namespace tarn5
