#include <cstring>

#include "colour/halftone_screens.h"
#include "displaylist/drawing_state.h"
#include "include/job_state.h"
#include "platform/heap.h"

namespace tarn5 {
namespace {

// The threshold of tile dot (r, c). The 16 x 16 screen is read half a cell to the right:
// column c uses matrix column (c + 8) mod 16, which is where the printer expects its dots.
uint8_t Threshold(uint16_t screen, int r, int c) {
  return screen == 0 ? MonoScreen16[r % 16][(c + 8) % 16] : MonoScreen12[r % 12][c % 12];
}

// A dot is ink at every level above 255 - threshold: from level 256 - threshold on.
int FirstInkLevel(uint8_t threshold) { return 256 - threshold; }

}  // namespace

PatternTile* BuildGreyTile(uint16_t screen, uint8_t level) {
  JobState& job = Job();
  if (job.ToneTiles[level]) return job.ToneTiles[level];
  auto* tile = static_cast<PatternTile*>(platform::AllocZeroed(sizeof(PatternTile)));
  if (!tile) return nullptr;
  job.ToneTiles[level] = tile;
  for (int r = 0; r < kTileSize; ++r)
    for (int c = 0; c < kTileSize; ++c)
      if (level >= FirstInkLevel(Threshold(screen, r, c)))
        tile->Bytes[r * 12 + c / 8] |= uint8_t(0x80 >> (c % 8));
  return tile;
}

namespace {

// The 256 tiles of one screen, all levels at once: each tile row of level L is that of level
// L - 1 plus the dots that turn to ink at L, so every row is swept once through the levels
// instead of dot by dot.
struct ToneSet {
  PatternTile Level[kToneLevels];
};

void SweepLevels(uint16_t screen, ToneSet& set) {
  for (int r = 0; r < kTileSize; ++r) {
    uint32_t turnsInk[kToneLevels][kTileWordsPerRow] = {};
    for (int c = 0; c < kTileSize; ++c) {
      const int first = FirstInkLevel(Threshold(screen, r, c));
      if (first < kToneLevels) turnsInk[first][c / 32] |= 0x80000000u >> (c % 32);
    }
    uint32_t row[kTileWordsPerRow] = {};
    for (int level = 0; level < kToneLevels; ++level) {
      for (int w = 0; w < kTileWordsPerRow; ++w) row[w] |= turnsInk[level][w];
      for (int w = 0; w < kTileWordsPerRow; ++w) SetTileWord(set.Level[level], r, w, row[w]);
    }
  }
}

template <uint16_t Screen>
const ToneSet& SweptOnce() {
  static ToneSet set;
  static const bool swept = (SweepLevels(Screen, set), true);
  (void)swept;
  return set;
}

// The tiles depend on the screen alone, so each screen's set is worked out once per process
// and every job copies it: a pure cache, built on first use and never changed after.
const ToneSet& ScreenToneSet(uint16_t screen) {
  return screen == 0 ? SweptOnce<0>() : SweptOnce<1>();
}

}  // namespace

const PatternTile* ToneTile(unsigned level) {
  JobState& job = Job();
  level &= 0xFF;
  if (job.ToneTiles[level]) return job.ToneTiles[level];
  auto* tile = static_cast<PatternTile*>(platform::AllocZeroed(sizeof(PatternTile)));
  if (!tile) return nullptr;
  std::memcpy(tile, &ScreenToneSet(job.ScreenSelect).Level[level], sizeof(PatternTile));
  job.ToneTiles[level] = tile;
  return tile;
}

void BuildToneTiles() {
  JobState& job = Job();
  const ToneSet& set = ScreenToneSet(job.ScreenSelect);
  for (int level = 0; level < kToneLevels; ++level) {
    if (job.ToneTiles[level]) continue;
    auto* tile = static_cast<PatternTile*>(platform::AllocZeroed(sizeof(PatternTile)));
    if (!tile) continue;
    std::memcpy(tile, &set.Level[level], sizeof(PatternTile));
    job.ToneTiles[level] = tile;
  }
}

}  // namespace tarn5
