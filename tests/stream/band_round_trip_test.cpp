// Every encoder through its decoder, over fixed and random bands; the size-only length must be
// the written length, and the output must stay inside an area of exactly the promised size.
#include <gtest/gtest.h>

#include <vector>

#include "stream/band_codecs.h"
#include "tests/stream/band_fixtures.h"

namespace tarn5 {
namespace {

using testing::Band;
using testing::CasePrng;

void RoundTripByteRuns(const Band& band) {
  SCOPED_TRACE(band.name + " method 6");
  const uint32_t h = EncodeByteRuns(nullptr, band.bytes.data(), band.rows, band.width, true);
  std::vector<uint8_t> payload(h);  // exactly the measured size: an overrun shows under ASan
  ASSERT_EQ(EncodeByteRuns(payload.data(), band.bytes.data(), band.rows, band.width, false), h);
  ASSERT_EQ(h % 4, 0u);
  std::vector<uint8_t> decoded(band.bytes.size(), 0xA5);
  ASSERT_TRUE(DecodeByteRuns(payload, decoded, band.rows, band.width));
  EXPECT_TRUE(decoded == band.bytes);
}

void RoundTripRunPositions(const Band& band) {
  SCOPED_TRACE(band.name + " method 4");
  const uint32_t v = EncodeRunPositions(nullptr, band.bytes.data(), band.rows, band.width, true);
  // The writer stays within the band's size even on the way to giving up.
  std::vector<uint8_t> payload(v == kMethodDoesNotApply ? band.bytes.size() : v);
  ASSERT_EQ(EncodeRunPositions(payload.data(), band.bytes.data(), band.rows, band.width, false), v);
  if (v == kMethodDoesNotApply) return;
  ASSERT_GE(v, 4u);
  ASSERT_EQ(v % 4, 0u);
  EXPECT_EQ(payload[v - 2] | payload[v - 1], 0) << "the list ends in 00 00";
  std::vector<uint8_t> decoded(band.bytes.size(), 0xA5);
  ASSERT_TRUE(DecodeRunPositions(payload, decoded, band.rows, band.width));
  EXPECT_TRUE(decoded == band.bytes);
  EXPECT_LT(uint64_t(v), uint64_t(band.bytes.size()));
}

void RoundTripColumnWords(const Band& band) {
  SCOPED_TRACE(band.name + " method 16");
  std::vector<uint8_t> payload(band.bytes.size() * 5 / 4 + 8);
  const uint32_t length =
      EncodeColumnWords(payload.data(), band.bytes.data(), band.rows, band.width);
  ASSERT_LE(length, payload.size());
  ASSERT_EQ(length % 4, 0u);
  payload.resize(length);
  std::vector<uint8_t> decoded(band.bytes.size(), 0xA5);
  ASSERT_TRUE(DecodeColumnWords(payload, decoded, band.rows, band.width));
  EXPECT_TRUE(decoded == band.bytes);
}

void RoundTripAll(const Band& band) {
  RoundTripByteRuns(band);
  RoundTripRunPositions(band);
  RoundTripColumnWords(band);
}

std::vector<Band> FixedBands() {
  using namespace testing;
  std::vector<Band> bands;
  for (uint16_t w : {4, 8, 64, 68, 596, 616}) {
    bands.push_back(Filled(128, w, 0x00));
    bands.push_back(Filled(128, w, 0xFF));
    bands.push_back(Filled(7, w, 0xAA));
    bands.push_back(Ramp(128, w));
    bands.push_back(OneDotPerWord(128, w));
  }
  bands.push_back(GlyphRows(1, 128, 596));
  bands.push_back(GlyphRows(2, 256, 300));
  bands.push_back(Halftone(1, 128, 596));
  bands.push_back(Halftone(2, 43, 1848));
  // Single rows, and bands of a single word column.
  for (uint16_t w : {4, 12, 596, 4096}) {
    bands.push_back(RandomBytes(w, 1, w));
    bands.push_back(Filled(1, w, 0));
    bands.push_back(Filled(1, w, 0xFF));
  }
  bands.push_back(RandomBytes(77, 300, 4));
  // Very wide rows: runs and literals longer than one long code can count, runs longer than
  // the 6-byte form's length field.
  bands.push_back(Filled(3, 20000, 0x00));
  bands.push_back(Filled(3, 40000, 0xFF));
  bands.push_back(RandomBytes(5, 2, 40000));
  {
    Band b("wide_mixed", 4, 65532);
    CasePrng prng(9);
    for (uint32_t i = 0; i < 16385; ++i) b.Row(0)[i] = prng.Byte();  // literal 16385
    for (uint32_t i = 30000; i < 46386; ++i) b.Row(1)[i] = 0x3C;     // run 16386
    for (uint32_t i = 0; i < 16386; ++i) b.Row(2)[i] = uint8_t(i);   // literal 16386
    for (uint32_t i = 100; i < 16486; ++i) b.Row(3)[i] = 0xFF;       // run 16386: one byte over
    b.Row(3)[16486] = 0x01;
    bands.push_back(std::move(b));
  }
  {
    Band b("dots_far_apart", 40, 8192);  // 6-byte forms, with jumps of many rows
    b.SetDot(0, 65535);
    b.SetDot(7, 3);
    b.SetDots(39, 100, 16383);
    bands.push_back(std::move(b));
  }
  return bands;
}

TEST(BandRoundTrip, FixedBands) {
  for (const Band& band : FixedBands()) RoundTripAll(band);
}

// The method table the writer and the reader dispatch through: each entry's encoder, measure
// and decoder belong together.
TEST(BandRoundTrip, ThroughTheMethodTable) {
  for (const Band& band : FixedBands()) {
    for (const BandMethod& m : kBandMethods) {
      SCOPED_TRACE(band.name + " " + std::string(m.name));
      std::vector<uint8_t> payload(band.bytes.size() * 5 / 4 + 8);
      const uint32_t length = m.encode(payload.data(), band.bytes.data(), band.rows, band.width);
      if (m.measure) EXPECT_EQ(m.measure(band.bytes.data(), band.rows, band.width), length);
      if (length == kMethodDoesNotApply) continue;
      payload.resize(length);
      std::vector<uint8_t> decoded(band.bytes.size(), 0xA5);
      ASSERT_TRUE(m.decode(payload, decoded, band.rows, band.width));
      EXPECT_TRUE(decoded == band.bytes);
    }
  }
}

// Random sizes and contents; the case number reproduces a failure.
TEST(BandRoundTrip, RandomCases) {
  for (uint64_t n = 0; n < 300; ++n) {
    CasePrng prng(n * 7919 + 1);
    const uint16_t rows = uint16_t(1 + prng.Below(prng.Below(4) == 0 ? 300 : 20));
    const uint16_t width = uint16_t(4 * (1 + prng.Below(prng.Below(4) == 0 ? 400 : 40)));
    switch (n % 5) {
      case 0: RoundTripAll(testing::RandomBytes(n, rows, width)); break;
      case 1: RoundTripAll(testing::RandomRuns(n, rows, width)); break;
      case 2: RoundTripAll(testing::GlyphRows(n, rows, width)); break;
      case 3: RoundTripAll(testing::Halftone(n, rows, width)); break;
      case 4: {
        // Few distinct byte values, so runs, pairs and triples of equal bytes are common.
        Band b("few_values#" + std::to_string(n), rows, width);
        CasePrng values(n);
        uint8_t last = 0;
        for (auto& x : b.bytes) {
          if (values.Below(3) == 0) last = uint8_t(values.Below(3) * 0x55);
          x = last;
        }
        RoundTripAll(b);
        break;
      }
    }
  }
}

// A band whose size is not a multiple of 4 (a row width the printer never gets, but a caller
// might pass): method 16 fills its last word with zeros and the decoder keeps only the band.
TEST(BandRoundTrip, ColumnWordsOddBandSize) {
  for (uint16_t rows : {1, 3, 5}) {
    Band b = testing::RandomBytes(rows, rows, 5);
    RoundTripColumnWords(b);
    RoundTripByteRuns(b);
    RoundTripRunPositions(b);
  }
}

TEST(BandRoundTrip, EmptyBand) {
  const uint8_t none = 0;
  EXPECT_EQ(EncodeByteRuns(nullptr, &none, 0, 596, true), 0u);
  EXPECT_EQ(EncodeRunPositions(nullptr, &none, 0, 596, true), kMethodDoesNotApply);
  uint8_t out[8];
  ASSERT_EQ(EncodeColumnWords(out, &none, 0, 596), 4u);
  EXPECT_EQ(out[0], 0xFF);
  std::vector<uint8_t> empty;
  EXPECT_TRUE(DecodeColumnWords(std::span<const uint8_t>(out, 4), empty, 0, 596));
}

}  // namespace
}  // namespace tarn5
