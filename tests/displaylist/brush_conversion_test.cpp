// Brush downloads of format 1 and above: the 32 x 32 image halftoned into the 96 x 96 tile,
// in both kinds of job and with both monochrome screens.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "colour/colour_screen16.h"
#include "colour/halftone_screens.h"
#include "colour/tone_curves.h"
#include "displaylist/imaging_calls.h"
#include "tests/displaylist/dl_fixture.h"

namespace tarn5 {
namespace {

using dltest::CaseRng;
using dltest::Dl;
using dltest::Dot;
using dltest::Sheet;
using dltest::TileDot;

int InkDots(const PatternTile& t) {
  int n = 0;
  for (uint8_t b : t.Bytes) n += __builtin_popcount(b);
  return n;
}

// The tile dot by the stated test: darkness against the complemented monochrome matrix, or
// ink amount against the colour screen.
bool ReferenceDot(bool mono, uint16_t screen, uint8_t value, int i, int x) {
  if (!mono) return ColourScreen16[i % 16][x % 16] < value;
  const uint8_t t = screen ? MonoScreen12[i % 12][x % 12] : MonoScreen16[i % 16][x % 16];
  return 255 - t < value;
}

uint8_t Grey(const uint8_t* e) { return uint8_t((11 * e[0] + 59 * e[1] + 30 * e[2]) / 100); }

TEST(ConvertBrush, FullAndNoValueGiveFullAndEmptyTilesInBothKindsOfJob) {
  for (bool mono : {true, false})
    for (uint16_t screen : {uint16_t(0), uint16_t(1)}) {
      Sheet sheet(mono);
      Job().ScreenSelect = screen;
      PatternTile tile{};
      ConvertBrush(std::vector<uint8_t>(1024, 255), 2, tile);
      EXPECT_EQ(InkDots(tile), kTileSize * kTileSize) << mono << screen;
      ConvertBrush(std::vector<uint8_t>(1024, 0), 7, tile);
      EXPECT_EQ(InkDots(tile), 0) << mono << screen;
    }
}

TEST(ConvertBrush, MonochromeWhiteAndBlackTableRepeatsTheBits) {
  for (uint16_t screen : {uint16_t(0), uint16_t(1)}) {
    Sheet sheet(/*mono=*/true);
    Job().ScreenSelect = screen;
    std::vector<uint8_t> pattern = {255, 255, 255, 0, 0, 0, 0, 0};
    CaseRng rng(screen);
    for (int i = 0; i < 128; ++i) pattern.push_back(uint8_t(rng.Next()));
    PatternTile tile{};
    ConvertBrush(pattern, 1, tile);
    for (int i = 0; i < kTileSize; ++i)
      for (int x = 0; x < kTileSize; ++x)
        ASSERT_EQ(TileDot(tile, i, x),
                  ((pattern[8 + (i % 32) * 4 + (x % 32) / 8] >> (7 - x % 8)) & 1) != 0)
            << i << "," << x;
  }
}

TEST(ConvertBrush, RandomCasesMatchTheReference) {
  for (uint32_t number = 0; number < 40; ++number) {
    CaseRng rng(number);
    const bool mono = rng.Chance(2);
    const uint16_t screen = uint16_t(rng.Below(2));
    const uint8_t format = uint8_t(1 + rng.Below(3));
    Sheet sheet(mono);
    Job().ScreenSelect = screen;
    std::vector<uint8_t> pattern(format == 1 ? 136 : 1024);
    for (uint8_t& b : pattern) b = uint8_t(rng.Next());
    // The value of each image dot: a format-1 brush takes its table entry's, darkness after
    // the tone curve in a monochrome job, the black ink 255 - grey in a colour job.
    uint8_t values[32][32];
    for (int r = 0; r < 32; ++r)
      for (int c = 0; c < 32; ++c) {
        if (format != 1) {
          values[r][c] = pattern[std::size_t(r * 32 + c)];
          continue;
        }
        const int entry = (pattern[std::size_t(8 + r * 4 + c / 8)] >> (7 - c % 8)) & 1;
        const uint8_t grey = Grey(pattern.data() + 4 * entry);
        const auto& curve = screen ? ToneCurve1 : ToneCurve0;
        values[r][c] = uint8_t(255 - (mono ? curve[grey] : grey));
      }
    PatternTile tile{};
    ConvertBrush(pattern, format, tile);
    for (int i = 0; i < kTileSize; ++i)
      for (int x = 0; x < kTileSize; ++x)
        ASSERT_EQ(TileDot(tile, i, x), ReferenceDot(mono, screen, values[i % 32][x % 32], i, x))
            << "case " << number << " dot " << i << "," << x;
  }
}

TEST(ConvertBrush, TheScreenChoiceChangesTheTile) {
  std::vector<uint8_t> pattern(1024);
  for (std::size_t i = 0; i < pattern.size(); ++i) pattern[i] = uint8_t(i * 7);
  PatternTile tiles[2]{};
  for (uint16_t screen : {uint16_t(0), uint16_t(1)}) {
    Sheet sheet(/*mono=*/true);
    Job().ScreenSelect = screen;
    ConvertBrush(pattern, 2, tiles[screen]);
  }
  EXPECT_NE(std::memcmp(tiles[0].Bytes, tiles[1].Bytes, kTileBytes), 0);
}

TEST(ConvertBrush, ADownloadedBrushPaintsTheBlackPlaneOfAColourJob) {
  Sheet sheet(/*mono=*/false);
  std::vector<uint8_t> pattern(1024);
  for (int r = 0; r < 32; ++r)
    for (int c = 0; c < 32; ++c) pattern[std::size_t(r * 32 + c)] = c < 16 ? 255 : 0;
  Dl dl;
  dl.u8(2).u8(2).u32(9).raw(pattern);
  dl.ropColour(0xF0, 0x91000009).row(200).col(64).rect(4, 64);
  sheet.Run(dl);
  // Left halves of each 32-dot repeat full, right halves empty; no colour plane touched.
  EXPECT_EQ(dltest::InkIn(0, 200, 204, 64, 80), 64);
  EXPECT_EQ(dltest::InkIn(0, 200, 204, 80, 96), 0);
  EXPECT_EQ(dltest::InkIn(0, 200, 204, 96, 112), 64);
  for (int p = 1; p < kPlaneCount; ++p) EXPECT_EQ(dltest::CommittedChunks(p), 0);
}

}  // namespace
}  // namespace tarn5
