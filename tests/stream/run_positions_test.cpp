// Method 4 byte for byte: the three code forms and their limits, the terminator and padding,
// the give-up rules, runs and jumps that no form can hold, and malformed payloads.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "include/byte_order.h"
#include "stream/band_codecs.h"
#include "stream/byte_runs_scan.h"
#include "tests/stream/band_fixtures.h"

namespace tarn5 {
namespace {

using Bytes = std::vector<uint8_t>;
using testing::Band;
using testing::CasePrng;

// The payload, or nullopt when the method does not apply.
std::optional<Bytes> Encode(const Band& band) {
  const uint32_t v = EncodeRunPositions(nullptr, band.bytes.data(), band.rows, band.width, true);
  Bytes out(v == kMethodDoesNotApply ? band.bytes.size() : v);
  EXPECT_EQ(EncodeRunPositions(out.data(), band.bytes.data(), band.rows, band.width, false), v);
  if (v == kMethodDoesNotApply) return std::nullopt;
  return out;
}

// Runs found dot by dot, codes chosen by the table of forms, give-up rules as documented.
std::optional<Bytes> Reference(const Band& band) {
  Bytes out;
  const int64_t rowDots = int64_t(band.width) * 8;
  int64_t prevRow = 0, prevColumn = 0;
  auto dot = [&](uint32_t r, int64_t c) {
    return (band.bytes[size_t(r) * band.width + size_t(c / 8)] >> (7 - c % 8)) & 1;
  };
  for (uint32_t r = 0; r < band.rows; ++r) {
    for (int64_t c = 0; c < rowDots;) {
      if (!dot(r, c)) {
        ++c;
        continue;
      }
      int64_t len = 0;
      while (c + len < rowDots && dot(r, c + len)) ++len;
      const int64_t a = r - prevRow, delta = c - prevColumn;
      if (a <= 1 && len <= 63 && delta >= -128 && delta <= 127) {
        out.push_back(uint8_t(a << 6 | len));
        out.push_back(uint8_t(delta));
      } else if (a <= 3 && len <= 4095 && delta >= -8192 && delta <= 8191) {
        const uint32_t w1 = 0x8000 | (uint32_t(delta) & 0x3FFF);
        const uint32_t w2 = 0x8000 | uint32_t(a) << 12 | uint32_t(len);
        uint8_t b[4];
        StoreBe16(b, w1);
        StoreBe16(b + 2, w2);
        out.insert(out.end(), b, b + 4);
      } else {
        const int64_t offset = a * rowDots + delta;
        if (len > 16383 || offset >= (1 << 29) || offset < -(1 << 29)) return std::nullopt;
        const uint32_t w1 = 0xC0000000u | (uint32_t(offset) & 0x3FFFFFFF);
        const uint32_t w2 = 0xC000 | uint32_t(len);
        uint8_t b[6];
        StoreBe32(b, w1);
        StoreBe16(b + 4, w2);
        out.insert(out.end(), b, b + 6);
      }
      prevRow = r;
      prevColumn = c;
      c += len;
    }
    if ((r + 1) % 5 == 0 && out.size() >= uint64_t(r + 1) * band.width) return std::nullopt;
  }
  if (out.size() + 4 >= band.bytes.size()) return std::nullopt;
  out.push_back(0);
  out.push_back(0);
  while (out.size() % 4) out.push_back(0);
  return out;
}

Band Empty(uint16_t rows = 128, uint16_t width = 596) { return Band("band", rows, width); }

TEST(RunPositions, BlankBandIsFourZeros) { EXPECT_EQ(Encode(Empty()), (Bytes{0, 0, 0, 0})); }

TEST(RunPositions, CodeForms) {
  struct Run {
    uint32_t row, column, len;
  };
  struct Case {
    const char* what;
    std::vector<Run> runs;
    Bytes payload;
  };
  // clang-format off
  const Case cases[] = {
      {"one dot in row 0 at column 10", {{0, 10, 1}}, {0x01, 0x0A, 0, 0}},
      {"63 dots: 2 bytes", {{0, 0, 63}}, {0x3F, 0x00, 0, 0}},
      {"64 dots: 4 bytes", {{0, 0, 64}}, {0x80, 0x00, 0x80, 0x40, 0, 0, 0, 0}},
      {"first run in row 1 at column 127", {{1, 127, 5}}, {0x45, 0x7F, 0, 0}},
      {"column 128 needs 4 bytes", {{0, 128, 1}}, {0x80, 0x80, 0x80, 0x01, 0, 0, 0, 0}},
      {"next row, 5 dots to the left", {{0, 20, 2}, {1, 15, 3}},
       {0x02, 0x14, 0x43, 0xFB, 0, 0, 0, 0}},
      {"delta -128 still 2 bytes", {{0, 200, 1}, {0, 203, 1}, {1, 75, 1}},
       {0x80, 0xC8, 0x80, 0x01, 0x01, 0x03, 0x41, 0x80, 0, 0, 0, 0}},
      {"same row, 2 bytes each", {{0, 0, 1}, {0, 2, 1}, {0, 4, 1}},
       {0x01, 0x00, 0x01, 0x02, 0x01, 0x02, 0, 0}},
      {"two rows below, 300 to the right: 4 bytes", {{0, 0, 1}, {2, 300, 1}},
       {0x01, 0x00, 0x81, 0x2C, 0xA0, 0x01, 0, 0}},
      {"three rows below, 8191 to the right: 4 bytes", {{0, 0, 1}, {3, 8191, 4095}},
       {0x01, 0x00, 0x9F, 0xFF, 0xBF, 0xFF, 0, 0}},
      {"four rows below: 6 bytes", {{0, 0, 1}, {4, 300, 1}},
       {0x01, 0x00, 0xC0, 0x01, 0x01, 0x2C, 0xC0, 0x01, 0, 0, 0, 0}},
      {"4096 dots: 6 bytes", {{0, 0, 4096}}, {0xC0, 0, 0, 0, 0xD0, 0x00, 0, 0}},
      {"8192 to the right: 6 bytes", {{0, 0, 1}, {0, 8192, 1}},
       {0x01, 0x00, 0xC0, 0x00, 0x20, 0x00, 0xC0, 0x01, 0, 0, 0, 0}},
      {"8193 to the left in the next row: 6 bytes", {{0, 9000, 1}, {1, 807, 1}},
       {0xC0, 0x00, 0x23, 0x28, 0xC0, 0x01, 0xC0, 0x00, 0x1F, 0xFF, 0xC0, 0x01, 0, 0, 0, 0}},
      {"16383 dots, the longest run", {{0, 0, 16383}}, {0xC0, 0, 0, 0, 0xFF, 0xFF, 0, 0}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Band band = Empty(8, 2048);  // 16384 dots per row
    for (const Run& r : c.runs) band.SetDots(r.row, r.column, r.len);
    EXPECT_EQ(Encode(band), c.payload);
  }
}

TEST(RunPositions, RunsThatNoFormCanHold) {
  // A run of 16384 dots is longer than the 14-bit length field.
  Band wide = Empty(8, 4096);
  wide.SetDots(3, 7, 16384);
  EXPECT_EQ(Encode(wide), std::nullopt);
  // A whole black row of very wide paper likewise.
  Band black = testing::Filled(2, 40000, 0xFF);
  EXPECT_EQ(Encode(black), std::nullopt);
}

TEST(RunPositions, JumpMustFitThirtyBits) {
  // 524256 dots per row: a jump of 1024 rows and 32767 dots is 2^29 - 1, the largest offset.
  Band band = Empty(1026, 65532);
  band.SetDot(0, 0);
  band.SetDot(1024, 32767);
  EXPECT_EQ(Encode(band), (Bytes{0x01, 0x00, 0xDF, 0xFF, 0xFF, 0xFF, 0xC0, 0x01, 0, 0, 0, 0}));
  band.Row(1024)[32767 / 8] = 0;
  band.SetDot(1024, 32768);
  EXPECT_EQ(Encode(band), std::nullopt);
  band.Row(1024)[32768 / 8] = 0;
  band.SetDot(1025, 0);
  EXPECT_EQ(Encode(band), std::nullopt);
}

TEST(RunPositions, GivesUpEveryFifthRow) {
  // Rows of 4 bytes: after five rows the codes must be under 20 bytes. Nine 2-byte codes
  // pass (and the band codes in 20 bytes); ten do not, though the final rule alone would pass.
  for (int runs : {9, 10}) {
    Band band = Empty(10, 4);
    for (int i = 0; i < runs; ++i) band.SetDot(uint32_t(i / 2), uint32_t(i % 2 * 4));
    SCOPED_TRACE(runs);
    const auto payload = Encode(band);
    if (runs == 9) {
      ASSERT_TRUE(payload.has_value());
      EXPECT_EQ(payload->size(), 20u);
    } else {
      EXPECT_EQ(payload, std::nullopt);
    }
  }
}

TEST(RunPositions, GivesUpWhenNotSmallerThanTheBand) {
  // Four rows of 4 bytes (16 bytes): 10 bytes of codes + 4 = 14 pass; 12 + 4 = 16 do not.
  for (int runs : {5, 6}) {
    Band band = Empty(4, 4);
    for (int i = 0; i < runs; ++i) band.SetDot(uint32_t(i / 2), uint32_t(i % 2 * 4));
    SCOPED_TRACE(runs);
    const auto payload = Encode(band);
    if (runs == 5) {
      EXPECT_EQ(payload, (Bytes{0x01, 0, 0x01, 4, 0x41, 0xFC, 0x01, 4, 0x41, 0xFC, 0, 0}));
    } else {
      EXPECT_EQ(payload, std::nullopt);
    }
  }
  // One row of one word can never be worth it, not even blank.
  EXPECT_EQ(Encode(Empty(1, 4)), std::nullopt);
}

TEST(RunPositions, MatchesTheDotByDotReference) {
  int coded = 0;
  for (uint64_t n = 0; n < 300; ++n) {
    CasePrng prng(n + 1000);
    const uint16_t rows = uint16_t(1 + prng.Below(40));
    const uint16_t width = uint16_t(4 * (1 + prng.Below(n % 7 == 0 ? 2100 : 80)));
    Band band = n % 3 ? testing::RandomRuns(n, rows, width) : testing::GlyphRows(n, rows, width);
    SCOPED_TRACE(band.name);
    const auto payload = Encode(band);
    ASSERT_EQ(payload, Reference(band));
    coded += payload.has_value();
  }
  EXPECT_GT(coded, 100) << "too few cases that the method codes";
}

// On bands of every shape, with rows of 4 mod 8 bytes, rows of hundreds of runs and very wide
// rows, both modes must give the dot-by-dot reference's payload.
TEST(RunPositions, MatchesTheReferenceOnEveryShape) {
  int coded = 0, givenUp = 0;
  for (uint64_t n = 0; n < 250; ++n) {
    CasePrng prng(n + 9000);
    uint16_t rows = uint16_t(1 + prng.Below(30));
    uint16_t width = uint16_t(4 * (1 + prng.Below(n % 3 ? 40 : 2000)));
    if (n % 10 == 9) {
      width = uint16_t(4 * (4096 + prng.Below(12288)));  // up to 65532 bytes
      rows = uint16_t(1 + prng.Below(3));
    }
    Band band = n % 5 == 0   ? testing::GlyphRows(n, rows, width)
                : n % 5 == 1 ? testing::RandomRuns(n, rows, width)
                : n % 5 == 2 ? testing::Halftone(n, rows, width)
                : n % 5 == 3 ? testing::RandomBytes(n, rows, width)
                             : testing::OneDotPerWord(rows, width);
    SCOPED_TRACE("case " + std::to_string(n) + " " + band.name + " width " + std::to_string(width));
    const auto payload = Encode(band);
    ASSERT_EQ(payload, Reference(band));
    coded += payload.has_value();
    givenUp += !payload.has_value();
  }
  EXPECT_GT(coded, 60);
  EXPECT_GT(givenUp, 60);
}

TEST(RunPositions, DecoderRefusesMalformedPayloads) {
  struct Case {
    const char* what;
    Bytes payload;
  };
  // clang-format off
  const Case cases[] = {
      {"empty payload", {}},
      {"no terminator", {0x01, 0x0A}},
      {"terminator cut off", {0x01, 0x0A, 0x00}},
      {"4-byte code cut off", {0x80, 0x00, 0x80}},
      {"6-byte code cut off", {0xC0, 0x00, 0x00, 0x00, 0xC0}},
      {"second word of a 4-byte code without its 10 prefix", {0x80, 0x00, 0xC0, 0x01, 0, 0}},
      {"second word of a 6-byte code without its 11 prefix", {0xC0, 0, 0, 0, 0x80, 0x01, 0, 0}},
      {"run of length 0 in a 4-byte code", {0x80, 0x00, 0x80, 0x00, 0, 0}},
      {"length-0 code that is not 00 00", {0x40, 0x00}},
      {"run past the row's end", {0x3F, 0x7F, 0x3F, 0x7F, 0x3F, 0x7F, 0, 0}},  // 64-dot rows
      {"run before the band's start", {0x01, 0x05, 0x01, 0xF0, 0, 0}},
      {"run below the band's last row", {0xC0, 0x00, 0x01, 0x00, 0xC0, 0x01, 0, 0}},
      {"negative 6-byte offset before the start", {0xFF, 0xFF, 0xFF, 0xFF, 0xC0, 0x01, 0, 0}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes band(4 * 8);  // 4 rows of 64 dots
    std::vector<uint8_t> payload(c.payload);
    EXPECT_FALSE(DecodeRunPositions(payload, band, 4, 8));
  }
  Bytes small(31);
  EXPECT_FALSE(DecodeRunPositions(Bytes{0, 0, 0, 0}, small, 4, 8));
}

// Every scan path codes exactly what the plain scan codes, in both modes, on the same numbered
// bands: every width from 1 to 80 bytes and wide rows across the 1024-byte stretches of the
// flat scans, runs that cross word and stretch boundaries, long runs that need the 4- and
// 6-byte forms or no form at all, many short runs at the 2-byte form's limits, runs at the
// 4-byte form's limits, bands that give up, and text. A path this processor lacks runs the
// plain one, so the comparison then holds trivially.
TEST(RunPositions, EveryScanPathCodesAsThePlainOne) {
  const RunScanPath paths[] = {RunScanPath::kSse2, RunScanPath::kAvx2, RunScanPath::kAvx512};
  for (uint64_t n = 0; n < 1500; ++n) {
    CasePrng prng(n);
    const uint16_t width = n < 320 ? uint16_t(1 + n % 80) : uint16_t(1 + prng.Below(1400));
    // The bands at the forms' limits are tall enough that the scans code their rows without
    // checking the room left (more than 24 rows), the way they code a page's bands.
    const bool limits = n % 12 == 5 || n % 24 == 11;
    const uint16_t rows =
        uint16_t(limits ? 30 + prng.Below(11) : 1 + prng.Below(n % 7 == 0 ? 40 : 9));
    Band band = [&] {
      switch (n % 6) {
        case 0: return testing::RandomRuns(n, rows, width);
        case 1: return testing::GlyphRows(n, rows, width);
        case 2: return testing::RandomBytes(n, rows, width);
        default: break;
      }
      Band b("runs#" + std::to_string(n), rows, width);
      const uint32_t dots = uint32_t(width) * 8;
      if (n % 12 == 5) {
        // Rows of many runs at the short form's limits: lengths 62 to 65, jumps 125 to 130.
        for (uint32_t r = 0; r < rows; ++r)
          for (uint32_t c = prng.Below(200); c < dots;) {
            const uint32_t len = 62 + prng.Below(prng.Below(8) == 0 ? 4 : 2);
            b.SetDots(r, c, len < dots - c ? len : dots - c);
            c += prng.Below(8) == 0 ? 125 + prng.Below(6) : len + 1 + prng.Below(125 - len);
          }
        return b;
      }
      if (n % 24 == 11) {
        // Rows of runs at the 4-byte form's limits: lengths 4094 to 4097, jumps 8190 to 8193.
        for (uint32_t r = 0; r < rows; ++r)
          for (uint32_t c = prng.Below(50); c < dots;) {
            const uint32_t len = prng.Below(2) ? 4094 + prng.Below(4) : 1 + prng.Below(60);
            b.SetDots(r, c, len < dots - c ? len : dots - c);
            const uint32_t jump = prng.Below(2) ? 8190 + prng.Below(4) : len + 1 + prng.Below(100);
            c += jump > len ? jump : len + 1;
          }
        return b;
      }
      const uint32_t longest = n % 6 == 3 ? 20 : n % 6 == 4 ? 5000 : 20000;
      for (uint32_t r = 0; r < rows; ++r) {
        if (prng.Below(3) == 0) continue;  // white rows between
        for (uint32_t c = prng.Below(dots); c < dots;) {
          const uint32_t len = 1 + prng.Below(longest);
          b.SetDots(r, c, len < dots - c ? len : dots - c);
          c += len + 1 + prng.Below(300);
        }
      }
      return b;
    }();
    SCOPED_TRACE(band.name + " " + std::to_string(rows) + "x" + std::to_string(width));
    const uint8_t* dots = band.bytes.data();
    const uint32_t v = EncodeRunPositionsBy(RunScanPath::kPlain, nullptr, dots, rows, width, true);
    Bytes plain(band.bytes.size() + 8, 0xEE);
    ASSERT_EQ(EncodeRunPositionsBy(RunScanPath::kPlain, plain.data(), dots, rows, width, false), v);
    // The stretches of equal bytes counted beside the codes, when every row was coded.
    uint64_t stretches = 0;
    for (uint32_t r = 0; r < rows; ++r)
      stretches += byteruns::StretchCountPortable(dots + size_t(r) * width, width);
    for (RunScanPath path : {RunScanPath::kPlain, paths[0], paths[1], paths[2]}) {
      SCOPED_TRACE(int(path));
      ASSERT_EQ(EncodeRunPositionsBy(path, nullptr, dots, rows, width, true), v);
      Bytes out(band.bytes.size() + 8, 0xEE);
      uint64_t counted = 0;
      ASSERT_EQ(EncodeRunPositionsBy(path, out.data(), dots, rows, width, false, &counted), v);
      if (v != kMethodDoesNotApply) {
        ASSERT_EQ(out, plain);
        ASSERT_EQ(counted, stretches);
      }
    }
  }
  EXPECT_GE(BestRunScanPath(), RunScanPath::kPlain);
}

TEST(RunPositions, DecoderPaintsOverStaleBytes) {
  Bytes band(8, 0x5A);
  ASSERT_TRUE(DecodeRunPositions(Bytes{0x0A, 0x03, 0, 0}, band, 2, 4));
  EXPECT_EQ(band, (Bytes{0x1F, 0xF8, 0, 0, 0, 0, 0, 0}));
}

}  // namespace
}  // namespace tarn5
