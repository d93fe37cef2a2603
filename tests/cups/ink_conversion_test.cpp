// A colour page's pixels become ink samples once: through the colour-matching transform when
// the job asks for matching (white paper takes no ink), through full black generation when not.
// The driver screens the samples as they are, so a sample here is what the printer gets.
#include "cups/ink_conversion.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "colourmodule/colour_match.h"
#include "tests/support/case_rng.h"

namespace tarn5::cups_filter {
namespace {

// Rows of random colours with runs of white paper and of one colour among them.
std::vector<uint8_t> RandomRow(uint32_t caseNumber, std::size_t pixels) {
  testing::CaseRng rng(caseNumber);
  std::vector<uint8_t> rgb;
  while (rgb.size() < 3 * pixels) {
    const uint32_t run = 1 + rng.Below(12);
    const uint32_t colour = rng.Chance(3) ? 0xFFFFFF : rng.Next() & 0xFFFFFF;
    for (uint32_t k = 0; k < run && rgb.size() < 3 * pixels; ++k)
      rgb.insert(rgb.end(), {uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour)});
  }
  return rgb;
}

TEST(InkConversion, MatchedSamplesAreTheTransformsInksOfEachPixelOnce) {
  const std::string profiles = std::string(TARN5_SOURCE_DIR) + "/colourmodule/profiles/";
  const colourmatch::ColourMatch match = colourmatch::ColourMatch::Open(
      (profiles + "qvicc.icm").c_str(), (profiles + "srgb.icm").c_str(), colourmatch::kPerceptual);
  ASSERT_TRUE(match);
  for (uint32_t n = 1; n <= 20; ++n) {
    SCOPED_TRACE("case " + std::to_string(n));
    const std::size_t pixels = 1 + n * 37 % 300;
    const std::vector<uint8_t> rgb = RandomRow(n, pixels);
    std::vector<uint8_t> samples(4 * pixels, 0xA5);
    MatchedSamples(&match, rgb.data(), samples.data(), pixels);
    for (std::size_t i = 0; i < pixels; ++i) {
      const uint8_t* p = &rgb[3 * i];
      const uint32_t colour = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
      uint8_t cmyk[4] = {0, 0, 0, 0};  // white paper: no ink
      if (colour != 0xFFFFFF) ASSERT_TRUE(match.Convert(colour, cmyk));
      // Black, yellow, magenta, cyan as lightness.
      const uint8_t want[4] = {uint8_t(255 - cmyk[3]), uint8_t(255 - cmyk[2]),
                               uint8_t(255 - cmyk[1]), uint8_t(255 - cmyk[0])};
      for (int k = 0; k < 4; ++k)
        ASSERT_EQ(samples[4 * i + k], want[k]) << "pixel " << i << " sample " << k;
    }
  }
}

// Full black generation, by a truth table of corners and mixtures.
TEST(InkConversion, PlainInksTakeTheSharedPartAsBlack) {
  struct Case {
    uint8_t rgb[3];
    uint8_t kymc[4];
  };
  const Case cases[] = {
      {{255, 255, 255}, {255, 255, 255, 255}}, {{0, 0, 0}, {0, 255, 255, 255}},
      {{255, 0, 0}, {255, 0, 0, 255}},         {{0, 255, 0}, {255, 0, 255, 0}},
      {{0, 0, 255}, {255, 255, 0, 0}},         {{128, 128, 128}, {128, 255, 255, 255}},
      {{200, 100, 50}, {200, 105, 155, 255}},
  };
  for (const Case& c : cases) {
    uint8_t samples[4];
    FullBlackSamples(nullptr, c.rgb, samples, 1);
    for (int k = 0; k < 4; ++k)
      EXPECT_EQ(samples[k], c.kymc[k])
          << int(c.rgb[0]) << "," << int(c.rgb[1]) << "," << int(c.rgb[2]) << " sample " << k;
  }
}

}  // namespace
}  // namespace tarn5::cups_filter
