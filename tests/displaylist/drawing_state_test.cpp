// Colour words to brush tiles, raster-operation codes to the reduced code that is selected,
// and the tone tiles built from the screens.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "colour/halftone_screens.h"
#include "colour/tone_curves.h"
#include "displaylist/drawing_state.h"
#include "displaylist/hatch_tiles.h"
#include "include/job_state.h"
#include "platform/heap.h"
#include "tests/displaylist/dl_fixture.h"

namespace tarn5 {
namespace {

using dltest::Sheet;
using dltest::TileDot;

int InkDots(const PatternTile& t) {
  int n = 0;
  for (uint8_t b : t.Bytes) n += __builtin_popcount(b);
  return n;
}

TEST(SetRop, ReductionForConstantBrushes) {
  struct Case {
    uint32_t colour;
    uint8_t code, reduced, ink;  // ink: the ink code then current
  };
  const Case cases[] = {
      {0x81FF0000, 0xF0, 0xFF, 0x00},  // white brush copied: clear
      {0x87FFFFFF, 0xF0, 0xFF, 0x00},
      {0x81000000, 0xF0, 0x00, 0xFF},  // black brush copied: ink
      {0x87000000, 0xF0, 0x00, 0xFF},
      {0x81000000, 0xCC, 0xCC, 0xCC},  // no brush in the code: unchanged
      {0x81FF0000, 0xCC, 0xCC, 0xCC},
      {0x81000000, 0x5A, 0xAA, 0xAA},  // brush XOR destination: black (0 in the
      {0x81FF0000, 0x5A, 0x55, 0x55},  // display list's polarity) keeps it, white inverts
      {0x86000000, 0xF0, 0xAA, 0xAA},  // hollow: leave the destination
      {0x86000000, 0x5A, 0xAA, 0xAA},
      {0x86000000, 0x05, 0x55, 0x55},
      {0x81800000, 0xF0, 0xF0, 0xF0},  // a grey: not a constant brush
      {0x87FF8000, 0x0F, 0x0F, 0x0F},
      {0x81FF0001, 0xF0, 0xF0, 0xF0},  // not exactly white
  };
  Sheet sheet;
  for (const Case& c : cases) {
    EXPECT_EQ(ReduceRopForBrush(c.code, c.colour), c.reduced)
        << std::hex << c.colour << " " << int(c.code);
    Job().LineStyle = 0;
    SetRop(c.code, c.colour);
    EXPECT_EQ(Job().CurrentRop, c.code) << "the raw code is kept";
    EXPECT_EQ(Job().LineStyle, 0xFFFF);
    EXPECT_EQ(Job().Rop.InkCode, c.ink) << std::hex << c.colour << " " << int(c.code);
  }
}

TEST(SetRop, ReducedCodesNeverReadTheBrush) {
  // Under white, black and hollow the reduced code must give the same result for P = 0 and
  // P = 1: its high and low halves are equal.
  for (uint32_t colour : {0x81FF0000u, 0x87FFFFFFu, 0x81000000u, 0x87000000u, 0x86000000u}) {
    for (int code = 0; code < 256; ++code) {
      const uint8_t r = ReduceRopForBrush(uint8_t(code), colour);
      EXPECT_EQ(r >> 4, r & 0x0F) << std::hex << colour << " " << code;
    }
  }
}

struct Tiles {
  const PatternTile *k, *c, *m, *y, *special;
};
Tiles Current() {
  const JobState& j = Job();
  return {j.KTile, j.CTile, j.MTile, j.YTile, j.SpecialTile};
}
void ExpectTiles(const Tiles& want, const char* what) {
  const Tiles got = Current();
  EXPECT_EQ(got.k, want.k) << what;
  EXPECT_EQ(got.c, want.c) << what;
  EXPECT_EQ(got.m, want.m) << what;
  EXPECT_EQ(got.y, want.y) << what;
  EXPECT_EQ(got.special, want.special) << what;
}

TEST(SetColour, ColourJob) {
  Sheet sheet;
  JobState& job = Job();
  auto tone = [&](int level) -> const PatternTile* { return job.ToneTiles[level]; };
  PatternTile brush{};
  job.BrushSlots[7] = &brush;

  SetColour(0x81000000);
  ExpectTiles({tone(255), nullptr, nullptr, nullptr, nullptr}, "black");
  SetColour(0x81400000);
  ExpectTiles({tone(255 - 0x40), nullptr, nullptr, nullptr, nullptr}, "grey");
  SetColour(0x87FF8000);
  ExpectTiles({nullptr, tone(255), tone(127), tone(0), nullptr}, "cyan full, magenta half");
  SetColour(0x85000003);
  ExpectTiles({nullptr, nullptr, nullptr, nullptr, &HatchTiles[3]}, "hatch 3");
  SetColour(0x86000000);
  ExpectTiles({nullptr, nullptr, nullptr, nullptr, &EmptyTile}, "hollow");
  EXPECT_EQ(InkDots(EmptyTile), 0);
  SetColour(0x91000007);
  ExpectTiles({nullptr, nullptr, nullptr, nullptr, &brush}, "brush slot 7");
  SetColour(0x91000008);
  ExpectTiles({nullptr, nullptr, nullptr, nullptr, nullptr}, "empty brush slot");

  SetColour(0x87102030);
  const Tiles before = Current();
  for (uint32_t other :
       {0x12345678u, 0x81FF0001u, 0x85000006u, 0x86000001u, 0x910000FFu, 0x91000100u}) {
    SetColour(other);
    ExpectTiles(before, "a word outside the table changes nothing");
  }
  job.BrushSlots[7] = nullptr;
}

TEST(SetColour, MonochromeJob) {
  Sheet sheet(/*mono=*/true);
  JobState& job = Job();
  auto tone = [&](int level) -> const PatternTile* { return job.ToneTiles[level]; };
  PatternTile brush{};
  job.BrushSlots[7] = &brush;

  SetColour(0x81000000);
  ExpectTiles({tone(255 - ToneCurve0[0]), nullptr, nullptr, nullptr, nullptr}, "black");
  SetColour(0x81600000);
  ExpectTiles({tone(255 - ToneCurve0[0x60]), nullptr, nullptr, nullptr, nullptr},
              "grey through the curve");
  job.SpecialTile = job.CTile = &brush;
  SetColour(0x91000007);
  ExpectTiles({&brush, nullptr, nullptr, nullptr, nullptr}, "brush slot 7 in the K tile");
  SetColour(0x87000000);
  ExpectTiles({&brush, nullptr, nullptr, nullptr, nullptr}, "colour words leave the K tile");
  SetColour(0x12345678);
  ExpectTiles({&brush, nullptr, nullptr, nullptr, nullptr}, "so does anything else");
  job.BrushSlots[7] = nullptr;
}

TEST(SetColour, MonochromeHatchOverGrey) {
  Sheet sheet(/*mono=*/true);
  JobState& job = Job();
  SetColour(0x81800000);  // 50 % grey
  const PatternTile* grey = job.KTile;
  ASSERT_NE(grey, nullptr);
  ASSERT_GT(InkDots(*grey), 0);
  SetColour(0x85000004);  // cross
  const PatternTile* cross = job.KTile;
  ASSERT_NE(cross, nullptr);
  EXPECT_NE(cross, grey);
  for (int r = 0; r < kTileSize; ++r)
    for (int c = 0; c < kTileSize; ++c)
      ASSERT_EQ(TileDot(*cross, r, c), TileDot(*grey, r, c) && TileDot(HatchTiles[4], r, c))
          << r << "," << c;
  ASSERT_NE(job.CombinationTiles, nullptr);
  EXPECT_EQ(job.CombinationTiles->Tile, cross);

  // The same combination again is the same tile: choosing colours does not pile up tiles.
  SetColour(0x81800000);
  SetColour(0x85000004);
  EXPECT_EQ(job.KTile, cross);
  EXPECT_EQ(job.CombinationTiles->Next, nullptr);

  // Hollow: no ink, whatever was chosen before.
  SetColour(0x86000000);
  ASSERT_NE(job.KTile, nullptr);
  EXPECT_EQ(InkDots(*job.KTile), 0);
}

TEST(SetColour, MonochromeHatchWithoutKTile) {
  Sheet sheet(/*mono=*/true);
  JobState& job = Job();
  SetColour(0x91000009);  // an empty brush slot: no K tile
  ASSERT_EQ(job.KTile, nullptr);
  SetColour(0x85000001);  // nothing to combine with: the hatch alone, in black
  ASSERT_NE(job.KTile, nullptr);
  EXPECT_EQ(std::memcmp(job.KTile->Bytes, HatchTiles[1].Bytes, kTileBytes), 0);
}

TEST(SetColour, CombinationTileThatCannotBeHad) {
  Sheet sheet(/*mono=*/true);
  SetColour(0x81800000);
  platform::AllocationFailurePlan plan;
  plan.failAll = true;
  platform::ScopedAllocationFailure failing(plan);
  SetColour(0x85000002);
  EXPECT_EQ(Job().KTile, nullptr);  // nothing drawn rather than a wrong pattern
}

TEST(ReleaseDrawingTiles, FreesAndClears) {
  Sheet sheet(/*mono=*/true);
  SetColour(0x81800000);
  SetColour(0x85000002);
  SetColour(0x85000003);
  ReleaseDrawingTiles();
  const JobState& job = Job();
  EXPECT_EQ(job.CombinationTiles, nullptr);
  EXPECT_EQ(job.KTile, nullptr);
  for (const PatternTile* t : job.ToneTiles) EXPECT_EQ(t, nullptr);
}

bool ScreenInk(uint16_t screen, int level, int r, int c) {
  const uint8_t m = screen == 0 ? MonoScreen16[r % 16][(c + 8) % 16] : MonoScreen12[r % 12][c % 12];
  return level > 255 - m;
}

TEST(ToneTiles, FollowTheScreens) {
  for (uint16_t screen : {uint16_t(0), uint16_t(1)}) {
    Sheet sheet;
    ReleaseDrawingTiles();
    Job().ScreenSelect = screen;
    BuildToneTiles();
    const JobState& job = Job();
    EXPECT_EQ(InkDots(*job.ToneTiles[0]), 0) << "screen " << screen;
    EXPECT_EQ(InkDots(*job.ToneTiles[255]), kTileSize * kTileSize) << "screen " << screen;
    for (int level : {1, 8, 64, 127, 128, 200, 254}) {
      const PatternTile& t = *job.ToneTiles[level];
      for (int r = 0; r < kTileSize; ++r)
        for (int c = 0; c < kTileSize; ++c)
          ASSERT_EQ(TileDot(t, r, c), ScreenInk(screen, level, r, c))
              << screen << " " << level << " " << r << "," << c;
    }
    // More ink at every level: tile k's dots are all in tile k + 1.
    for (int level = 0; level < 255; ++level) {
      const PatternTile& a = *job.ToneTiles[level];
      const PatternTile& b = *job.ToneTiles[level + 1];
      for (int i = 0; i < kTileBytes; ++i) ASSERT_EQ(a.Bytes[i] & ~b.Bytes[i], 0) << level;
    }
  }
}

// All 256 levels are built at once at set-up; each must equal the tile built on its own.
TEST(ToneTiles, BuiltTogetherAsEachAlone) {
  for (uint16_t screen : {uint16_t(0), uint16_t(1)}) {
    Sheet sheet;
    ReleaseDrawingTiles();
    Job().ScreenSelect = screen;
    BuildToneTiles();
    PatternTile* together[kToneLevels];
    for (int level = 0; level < kToneLevels; ++level) {
      together[level] = Job().ToneTiles[level];
      Job().ToneTiles[level] = nullptr;
    }
    for (int level = 0; level < kToneLevels; ++level) {
      const PatternTile* alone = BuildGreyTile(screen, uint8_t(level));
      ASSERT_NE(alone, nullptr);
      EXPECT_EQ(std::memcmp(alone->Bytes, together[level]->Bytes, kTileBytes), 0)
          << "screen " << screen << " level " << level;
      platform::FreeBlock(together[level]);
    }
  }
}

TEST(ToneTiles, ScreenZeroIsReadHalfACellToTheRight) {
  Sheet sheet;
  // Row 0 of the matrix holds 9 at column 0 and 11 at column 8; level 245 inks where the
  // threshold is above 10, so tile columns 0 and 16 (matrix column 8) are ink and tile
  // columns 8 and 24 (matrix column 0) are not.
  ASSERT_EQ(MonoScreen16[0][0], 9);
  ASSERT_EQ(MonoScreen16[0][8], 11);
  const PatternTile& t = *Job().ToneTiles[245];
  EXPECT_TRUE(TileDot(t, 0, 0));
  EXPECT_TRUE(TileDot(t, 0, 16));
  EXPECT_FALSE(TileDot(t, 0, 8));
  EXPECT_FALSE(TileDot(t, 0, 24));
}

TEST(ToneTiles, BuildGreyTileKeepsABuiltTile) {
  Sheet sheet;
  PatternTile* before = Job().ToneTiles[100];
  EXPECT_EQ(BuildGreyTile(1, 100), before);  // another screen, but the slot holds a tile
  platform::AllocationFailurePlan plan;
  plan.failAll = true;
  platform::ScopedAllocationFailure failing(plan);
  platform::FreeBlock(Job().ToneTiles[3]);
  Job().ToneTiles[3] = nullptr;
  EXPECT_EQ(BuildGreyTile(0, 3), nullptr);
  EXPECT_EQ(Job().ToneTiles[3], nullptr);
}

TEST(HatchTiles, FollowTheirRules) {
  auto mod32 = [](int v) { return ((v % 32) + 32) % 32; };
  for (int r = 0; r < kTileSize; ++r)
    for (int c = 0; c < kTileSize; ++c) {
      const bool h = mod32(r) >= 12 && mod32(r) <= 19, v = mod32(c) >= 12 && mod32(c) <= 19;
      ASSERT_EQ(TileDot(HatchTiles[0], r, c), h);
      ASSERT_EQ(TileDot(HatchTiles[1], r, c), v);
      ASSERT_EQ(TileDot(HatchTiles[2], r, c), mod32(c - r - 10) < 12);
      ASSERT_EQ(TileDot(HatchTiles[3], r, c), mod32(c + r - 20) < 12);
      ASSERT_EQ(TileDot(HatchTiles[4], r, c), h || v);
      ASSERT_EQ(TileDot(HatchTiles[5], r, c), mod32(c - r - 2) < 7 || mod32(c + r - 23) < 7);
    }
}

}  // namespace
}  // namespace tarn5
