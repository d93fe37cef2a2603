#include "displaylist/drawing_state.h"

#include <cstring>

#include "colour/tone_curves.h"
#include "displaylist/hatch_tiles.h"
#include "displaylist/hollow_rop_table.h"
#include "include/colour_words.h"
#include "include/job_state.h"
#include "platform/heap.h"
#include "raster/span_fill_table.h"

namespace tarn5 {
namespace {

// The colour words under which the brush is a constant, and how the code is rewritten so
// that it no longer reads the brush.
struct BrushReduction {
  uint32_t colour;
  uint8_t (*reduce)(uint8_t code);
};

// White brush: every P bit is 1, so the result bits for P = 1 (the high half) serve both.
constexpr uint8_t WithWhiteBrush(uint8_t code) { return uint8_t((code & 0xF0) | (code >> 4)); }
// Black brush: every P bit is 0, so the low half serves both.
constexpr uint8_t WithBlackBrush(uint8_t code) { return uint8_t((code & 0x0F) | (code << 4)); }
constexpr uint8_t WithHollowBrush(uint8_t code) { return HollowRopTable[code]; }

// clang-format off
constexpr BrushReduction kBrushReductions[] = {
    {kColourWhite, WithWhiteBrush},    {kColourRgbWhite, WithWhiteBrush},
    {kColourBlack, WithBlackBrush},    {kColourRgbBlack, WithBlackBrush},
    {kColourHollow, WithHollowBrush},
};
// clang-format on
static_assert(WithWhiteBrush(0xF0) == 0xFF && WithBlackBrush(0xF0) == 0x00 &&
              WithBlackBrush(0xCC) == 0xCC && WithWhiteBrush(0xCC) == 0xCC);

// The job owns each combination tile together with its list node, in one block.
struct CombinationBlock {
  OwnedTile node;
  PatternTile tile;
};

// Monochrome hatch and hollow colours: the pattern, ANDed dot by dot with the current K tile.
// Without a K tile (an empty brush slot was chosen before) the pattern stands alone, drawn
// in full black as a colour job draws hatches. A tile of the same dots made earlier in the
// job is used again, so a job that changes colours often does not pile up copies.
const PatternTile* CombineWithKTile(const PatternTile& pattern) {
  JobState& job = Job();
  PatternTile combined = pattern;
  if (job.KTile) {
    for (int i = 0; i < kTileBytes; ++i) combined.Bytes[i] &= job.KTile->Bytes[i];
  }
  for (OwnedTile* t = job.CombinationTiles; t; t = t->Next) {
    if (std::memcmp(t->Tile->Bytes, combined.Bytes, kTileBytes) == 0) return t->Tile;
  }
  auto* block = static_cast<CombinationBlock*>(platform::AllocZeroed(sizeof(CombinationBlock)));
  if (!block) return nullptr;
  block->tile = combined;
  block->node.Tile = &block->tile;
  block->node.Next = job.CombinationTiles;
  job.CombinationTiles = &block->node;
  return &block->tile;
}

inline bool InRange(uint32_t word, uint32_t first, uint32_t last) {
  return word >= first && word <= last;
}

void SetColourForColourJob(uint32_t w) {
  JobState& job = Job();
  const PatternTile* k = nullptr;
  const PatternTile* c = nullptr;
  const PatternTile* m = nullptr;
  const PatternTile* y = nullptr;
  const PatternTile* special = nullptr;
  if (InRange(w, 0x81000000, 0x81FF0000)) {
    k = ToneTile(255 - ((w >> 16) & 0xFF));
  } else if (InRange(w, 0x85000000, 0x85000005)) {
    special = &HatchTiles[w & 0xFF];
  } else if (w == kColourHollow) {
    special = &EmptyTile;
  } else if (InRange(w, 0x87000000, 0x87FFFFFF)) {
    c = ToneTile(255 - (w & 0xFF));
    m = ToneTile(255 - ((w >> 8) & 0xFF));
    y = ToneTile(255 - ((w >> 16) & 0xFF));
  } else if (InRange(w, 0x91000000, 0x910000FE)) {
    special = job.BrushSlots[w & 0xFF];
  } else {
    return;  // not a colour this job knows: the brush stays as it is
  }
  job.KTile = k;
  job.CTile = c;
  job.MTile = m;
  job.YTile = y;
  job.SpecialTile = special;
}

void SetColourForMonoJob(uint32_t w) {
  JobState& job = Job();
  job.CTile = job.MTile = job.YTile = job.SpecialTile = nullptr;
  if (InRange(w, 0x81000000, 0x81FF0000)) {
    // The tone tiles follow the job's screen, so the curve is the one of that screen.
    const auto& curve = job.ScreenSelect == 0 ? ToneCurve0 : ToneCurve1;
    job.KTile = ToneTile(255 - curve[(w >> 16) & 0xFF]);
  } else if (InRange(w, 0x85000000, 0x85000005)) {
    job.KTile = CombineWithKTile(HatchTiles[w & 0xFF]);
  } else if (w == kColourHollow) {
    job.KTile = CombineWithKTile(EmptyTile);
  } else if (InRange(w, 0x91000000, 0x910000FE)) {
    job.KTile = job.BrushSlots[w & 0xFF];
  }
}

}  // namespace

uint8_t ReduceRopForBrush(uint8_t code, uint32_t colourWord) {
  for (const BrushReduction& r : kBrushReductions) {
    if (r.colour == colourWord) return r.reduce(code);
  }
  return code;
}

void SetColour(uint32_t colourWord) {
  if (IsMono(Job()))
    SetColourForMonoJob(colourWord);
  else
    SetColourForColourJob(colourWord);
}

void SetRop(uint8_t code, uint32_t colourWord) {
  JobState& job = Job();
  job.CurrentRop = code;
  job.LineStyle = 0xFFFF;
  job.Rop = SelectRop(ReduceRopForBrush(code, colourWord));
}

void ReleaseDrawingTiles() {
  JobState& job = Job();
  for (PatternTile*& tile : job.ToneTiles) {
    platform::FreeBlock(tile);
    tile = nullptr;
  }
  for (OwnedTile* t = job.CombinationTiles; t;) {
    OwnedTile* next = t->Next;
    platform::FreeBlock(t);  // the node is the start of its CombinationBlock
    t = next;
  }
  job.CombinationTiles = nullptr;
  job.KTile = job.CTile = job.MTile = job.YTile = job.SpecialTile = nullptr;
}

}  // namespace tarn5
