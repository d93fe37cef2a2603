// The glyph and brush slots: downloads, replacement, failed allocations and release.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "displaylist/accumulator.h"
#include "displaylist/glyph_brush_cache.h"
#include "include/job_state.h"
#include "platform/heap.h"
#include "tests/displaylist/dl_fixture.h"

namespace tarn5 {
namespace {

using dltest::CommittedChunks;
using dltest::Dl;
using dltest::Dot;
using dltest::Sheet;
using dltest::TileDot;

// A 32 x 32 format-0 brush: row r holds the word `rowWord(r)`, most significant bit leftmost.
uint32_t BrushRow(int r) { return 0x80000001u >> (r % 4) | uint32_t(r) << 8; }
Dl Brush0(uint8_t slot, uint32_t salt = 0) {
  Dl dl;
  dl.u8(2).u8(0).u32(0xAB00u | slot);  // only the low byte names the slot
  for (int r = 0; r < 32; ++r) {
    dl.be32(BrushRow(r) ^ salt);
  }
  return dl;
}

TEST(BrushSlots, FormatZeroIsRepeatedAcrossAndDown) {
  Sheet sheet;
  sheet.Run(Brush0(7));
  const PatternTile* tile = Job().BrushSlots[7];
  ASSERT_NE(tile, nullptr);
  for (int r = 0; r < kTileSize; ++r)
    for (int c = 0; c < kTileSize; ++c)
      ASSERT_EQ(TileDot(*tile, r, c), (BrushRow(r % 32) >> (31 - c % 32)) & 1) << r << "," << c;
}

TEST(BrushSlots, SelectedBrushIsDrawnAnchoredToThePlane) {
  Sheet sheet;
  sheet.Run(Dl(Brush0(7)).ropColour(0xF0, 0x91000007).row(130).col(45).rect(70, 150));
  EXPECT_EQ(Job().SpecialTile, Job().BrushSlots[7]);
  for (uint32_t r = 130; r < 200; ++r)
    for (uint32_t c = 45; c < 195; ++c)
      ASSERT_EQ(Dot(0, r, c), bool((BrushRow(r % 32) >> (31 - c % 32)) & 1)) << r << "," << c;
  // The special tile goes into the black plane alone.
  EXPECT_EQ(CommittedChunks(1) + CommittedChunks(2) + CommittedChunks(3), 0);
}

TEST(BrushSlots, DownloadedAgainWhileChosen) {
  Sheet sheet;
  // The brush state keeps pointing at slot 7's tile; the new pattern must be what it sees.
  sheet.Run(Dl(Brush0(7))
                .colour(0x91000007)
                .raw(Brush0(7, 0xFFFFFFFF).bytes)
                .rop(0xF0)
                .row(0)
                .col(0)
                .rect(32, 32));
  for (uint32_t r = 0; r < 32; ++r)
    for (uint32_t c = 0; c < 32; ++c)
      ASSERT_EQ(Dot(0, r, c), !((BrushRow(r) >> (31 - c)) & 1)) << r << "," << c;
}

TEST(BrushSlots, OtherFormatsGoToTheConversion) {
  Sheet sheet;
  Dl dl;
  dl.u8(2).u8(2).u32(9).repeat(0xFF, 1024).u8(2).u8(1).u32(10).repeat(0xFF, 136).row(33);
  sheet.Run(dl);
  EXPECT_NE(Job().BrushSlots[9], nullptr);
  EXPECT_NE(Job().BrushSlots[10], nullptr);
  EXPECT_EQ(Job().ResumeRow, 33);  // both consumed by their lengths
}

TEST(Caches, AllocationsThatFailLeaveTheSlotEmpty) {
  Sheet sheet;
  sheet.Run(Dl().glyphDef(7, 8, {0xFF000000}));
  ASSERT_NE(Job().GlyphSlots[7], nullptr);
  {
    platform::AllocationFailurePlan plan;
    plan.failAll = true;
    platform::ScopedAllocationFailure failing(plan);
    sheet.Run(Dl().glyphDef(7, 8, {0xFF000000}).raw(Brush0(4).bytes).colour(0x91000004));
  }
  EXPECT_EQ(Job().GlyphSlots[7], nullptr);  // the old glyph is gone, the new one not there
  EXPECT_EQ(Job().BrushSlots[4], nullptr);
  EXPECT_EQ(Job().SpecialTile, nullptr);
  sheet.Run(Dl().ropColour(0xF0, 0x81000000).glyph(7).ropColour(0xF0, 0x91000004).rect(5, 5));
  for (int plane = 0; plane < 4; ++plane)  // no ink comes from the empty slots
    EXPECT_EQ(dltest::InkIn(plane, 0, 10, 0, 20), 0) << plane;
}

TEST(Caches, ReleaseEmptiesEverySlot) {
  Sheet sheet;
  sheet.Run(Dl().glyphDef(0, 8, {1})
                .glyphDef(4095, 8, {1})
                .raw(Brush0(0).bytes)
                .raw(Brush0(255).bytes)
                .colour(0x91000000));
  ASSERT_NE(Job().SpecialTile, nullptr);
  ReleaseDisplayListCaches();
  EXPECT_EQ(Job().GlyphSlots[0], nullptr);
  EXPECT_EQ(Job().GlyphSlots[4095], nullptr);
  EXPECT_EQ(Job().BrushSlots[0], nullptr);
  EXPECT_EQ(Job().BrushSlots[255], nullptr);
  EXPECT_EQ(Job().SpecialTile, nullptr);  // no pointer to a released tile is left
}

TEST(Caches, GlyphBlockLayout) {
  Sheet sheet;
  sheet.Run(Dl().u8(1).u8(0).u16(12).u16(2).u16(33).raw(
      {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
  const GlyphView g = LookUpGlyph(12);
  ASSERT_NE(g.image, nullptr);
  EXPECT_EQ(g.rows, 2);
  EXPECT_EQ(g.width, 33);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(g.image[i], i + 1);
  for (int i = 16; i < 20; ++i) EXPECT_EQ(g.image[i], 0);  // the four zero bytes after the image
  EXPECT_EQ(LookUpGlyph(13).image, nullptr);
  EXPECT_EQ(LookUpGlyph(4096).image, nullptr);
}

}  // namespace
}  // namespace tarn5
