#include "colour/halftone_screens.h"
#include "displaylist/drawing_state.h"
#include "include/job_state.h"
#include "platform/heap.h"

namespace tarn5 {

PatternTile* BuildGreyTile(uint16_t screen, uint8_t level) {
  JobState& job = Job();
  if (job.ToneTiles[level]) return job.ToneTiles[level];
  auto* tile = static_cast<PatternTile*>(platform::AllocZeroed(sizeof(PatternTile)));
  if (!tile) return nullptr;
  job.ToneTiles[level] = tile;
  const int cell = screen == 0 ? 16 : 12;
  for (int r = 0; r < kTileSize; ++r) {
    // One cell's width of dots, then repeated across the tile (96 is a multiple of both cells).
    bool ink[16];
    for (int c = 0; c < cell; ++c) {
      // The 16 x 16 screen is read half a cell to the right: column c uses matrix column
      // (c + 8) mod 16, which is where the printer expects its dots.
      const uint8_t threshold =
          screen == 0 ? MonoScreen16[r % 16][(c + 8) % 16] : MonoScreen12[r % 12][c];
      ink[c] = level > 255 - threshold;
    }
    uint8_t* row = tile->Bytes + r * 12;
    for (int c = 0; c < kTileSize; ++c)
      if (ink[c % cell]) row[c / 8] |= uint8_t(0x80 >> (c % 8));
  }
  return tile;
}

void BuildToneTiles() {
  const uint16_t screen = Job().ScreenSelect;
  for (int level = 0; level < kToneLevels; ++level) BuildGreyTile(screen, uint8_t(level));
}

}  // namespace tarn5
