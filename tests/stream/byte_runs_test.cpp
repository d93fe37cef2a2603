// Method 6 byte for byte: the worked rows, the short and long code limits, the end-of-row
// rules, over-long stretches split into several codes, and malformed payloads.
#include <gtest/gtest.h>

#include <vector>

#include "stream/band_codecs.h"
#include "tests/stream/band_fixtures.h"

namespace tarn5 {
namespace {

using Bytes = std::vector<uint8_t>;
using testing::CasePrng;

Bytes Encode(const Bytes& band, uint16_t rows, uint16_t width) {
  const uint32_t h = EncodeByteRuns(nullptr, band.data(), rows, width, true);
  Bytes out(h);
  EXPECT_EQ(EncodeByteRuns(out.data(), band.data(), rows, width, false), h);
  return out;
}
Bytes EncodeRow(const Bytes& row) { return Encode(row, 1, uint16_t(row.size())); }

Bytes Repeat(size_t n, uint8_t value) { return Bytes(n, value); }
Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
Bytes Distinct(size_t n, uint8_t from = 1) {  // no two neighbours equal
  Bytes out(n);
  for (size_t i = 0; i < n; ++i) out[i] = uint8_t(from + i % 200);
  return out;
}
Bytes Padded(Bytes b) {
  while (b.size() % 4) b.push_back(0);
  return b;
}

// The row walk exactly as the printer's documentation states it, one byte at a time, with
// over-long stretches cut at the long codes' limits.
Bytes ReferenceRow(const uint8_t* row, size_t width) {
  Bytes out;
  size_t i = 0;
  while (i < width) {
    const size_t k = width - i;
    if (k == 1) {
      out.push_back(0x00);
      out.push_back(row[i]);
      break;
    }
    if (row[i] == row[i + 1]) {
      size_t L = 2;
      while (i + L < width && row[i + L] == row[i] && L < 16385) ++L;
      if (L <= 65) {
        out.push_back(uint8_t(0x7F - (L - 2)));
      } else {
        const size_t c = 0x3FFF - (L - 2);
        out.push_back(uint8_t(0xC0 | (c >> 8)));
        out.push_back(uint8_t(c));
      }
      out.push_back(row[i]);
      i += L;
      continue;
    }
    size_t j = i + 1;
    while (j < width) {
      const bool pair = j + 1 < width && row[j] == row[j + 1];
      const bool triple = pair && j + 2 < width && row[j + 2] == row[j];
      const bool pairAtEnd = pair && width - (j + 2) <= 1;
      if (triple || pairAtEnd) break;
      ++j;
    }
    size_t n = j - i;
    if (n > 16384) n = 16384;
    if (n <= 64) {
      out.push_back(uint8_t(n - 1));
    } else {
      out.push_back(uint8_t(0x80 | ((n - 1) >> 8)));
      out.push_back(uint8_t(n - 1));
    }
    out.insert(out.end(), row + i, row + i + n);
    i += n;
  }
  return out;
}

Bytes Reference(const Bytes& band, uint16_t rows, uint16_t width) {
  Bytes out;
  for (size_t r = 0; r < rows; ++r) {
    Bytes row = ReferenceRow(band.data() + r * width, width);
    out.insert(out.end(), row.begin(), row.end());
  }
  return Padded(out);
}

TEST(ByteRuns, WorkedRows) {
  struct Case {
    const char* what;
    Bytes row;
    Bytes payload;
  };
  // clang-format off
  const Case cases[] = {
      {"six-byte row", {0x00, 0x00, 0x00, 0x00, 0x12, 0x34},
       {0x7D, 0x00, 0x01, 0x12, 0x34, 0x00, 0x00, 0x00}},
      {"blank 616-byte row", Repeat(616, 0), {0xFD, 0x99, 0x00, 0x00}},
      {"65 equal bytes: short run", Repeat(65, 0xAB), {0x40, 0xAB, 0x00, 0x00}},
      {"66 equal bytes: long run", Repeat(66, 0xAB), {0xFF, 0xBF, 0xAB, 0x00}},
      {"2 equal bytes", {7, 7}, {0x7F, 7, 0, 0}},
      {"longest long run", Repeat(16385, 0x11), {0xC0, 0x00, 0x11, 0x00}},
      {"one byte left at the end", {1, 2, 2, 2, 9}, {0x00, 1, 0x7E, 2, 0x00, 9, 0, 0}},
      {"pair inside a literal stays", {1, 2, 2, 3, 4, 5},
       Padded({0x05, 1, 2, 2, 3, 4, 5})},
      {"pair followed by one byte ends the literal", {1, 2, 3, 3, 4},
       Padded({0x01, 1, 2, 0x7F, 3, 0x00, 4})},
      {"pair at the row's end ends the literal", {1, 2, 3, 3},
       {0x01, 1, 2, 0x7F, 3, 0, 0, 0}},
      {"three equal bytes end the literal", {1, 2, 3, 3, 3, 4, 5},
       Padded({0x01, 1, 2, 0x7E, 3, 0x01, 4, 5})},
      {"run runs to the row's end only", {5, 5, 5, 5}, {0x7D, 5, 0, 0}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(EncodeRow(c.row), c.payload);
  }
}

TEST(ByteRuns, LiteralLengths) {
  // 64 bytes take the short control 0x3F, 65 the long 0x80 0x40, 16384 the longest 0xBF 0xFF.
  struct Case {
    size_t n;
    Bytes control;
  };
  for (const Case& c : {Case{64, {0x3F}}, Case{65, {0x80, 0x40}}, Case{16384, {0xBF, 0xFF}}}) {
    SCOPED_TRACE(c.n);
    const Bytes row = Distinct(c.n);
    EXPECT_EQ(EncodeRow(row), Padded(Concat({c.control, row})));
  }
}

TEST(ByteRuns, OverlongStretchesBecomeSeveralCodes) {
  // A run of 16386 equal bytes: the longest long run, then the last byte as a one-byte
  // literal (a row end) or as the start of the next literal.
  EXPECT_EQ(EncodeRow(Repeat(16386, 0x22)), Padded({0xC0, 0x00, 0x22, 0x00, 0x22}));
  EXPECT_EQ(EncodeRow(Repeat(16387, 0x22)), Padded({0xC0, 0x00, 0x22, 0x7F, 0x22}));
  EXPECT_EQ(EncodeRow(Concat({Repeat(16386, 0x22), {0x01, 0x02}})),
            Padded({0xC0, 0x00, 0x22, 0x02, 0x22, 0x01, 0x02}));
  // A blank row of 40000 bytes: 16385 + 16385 + 7230.
  EXPECT_EQ(EncodeRow(Repeat(40000, 0)),
            Padded({0xC0, 0x00, 0x00, 0xC0, 0x00, 0x00, 0xE3, 0xC3, 0x00}));
  // A literal of 16385 bytes: the longest long literal and a one-byte literal.
  const Bytes row = Distinct(16385);
  EXPECT_EQ(EncodeRow(row),
            Padded(Concat({{0xBF, 0xFF}, Bytes(row.begin(), row.end() - 1), {0x00, row.back()}})));
}

TEST(ByteRuns, RowsAreCodedOnTheirOwn) {
  // Two rows of four zeros are two runs, not one run of eight; then the payload is padded.
  EXPECT_EQ(Encode(Repeat(8, 0), 2, 4), (Bytes{0x7D, 0, 0x7D, 0}));
  EXPECT_EQ(Encode(Repeat(12, 0), 3, 4), (Bytes{0x7D, 0, 0x7D, 0, 0x7D, 0, 0, 0}));
}

TEST(ByteRuns, MatchesTheByteByByteWalk) {
  for (uint64_t n = 0; n < 400; ++n) {
    CasePrng prng(n);
    const uint16_t rows = uint16_t(1 + prng.Below(6));
    const uint16_t width = uint16_t(4 * (1 + prng.Below(n % 10 == 0 ? 600 : 30)));
    Bytes band(size_t(rows) * width);
    // Values from a small alphabet with a bias to repeat, so pairs and triples abound.
    uint8_t last = 0;
    const uint32_t alphabet = 2 + prng.Below(4);
    for (auto& b : band) {
      if (prng.Below(3)) last = uint8_t(prng.Below(alphabet));
      b = last;
    }
    SCOPED_TRACE("case " + std::to_string(n));
    ASSERT_EQ(Encode(band, rows, width), Reference(band, rows, width));
  }
}

// The size-only walk counts from the stretches of equal bytes without coding them; on bands
// of every shape, at widths of 4 mod 8, around the widest row it handles (16384 bytes) and
// beyond, it must give the reference's length, and so must the bounded measurement below
// its limit.
TEST(ByteRuns, SizeOnlyMatchesTheReferenceOnEveryShape) {
  for (uint64_t n = 0; n < 250; ++n) {
    CasePrng prng(n + 7000);
    uint16_t rows = uint16_t(1 + prng.Below(12));
    uint16_t width = uint16_t(4 * (1 + prng.Below(n % 3 ? 40 : 600)));
    if (n % 10 == 9) {
      const uint16_t wide[] = {16380, 16384, 16388, 40000};
      width = wide[prng.Below(4)];
      rows = uint16_t(1 + prng.Below(3));
    }
    testing::Band band = n % 5 == 0   ? testing::GlyphRows(n, rows, width)
                         : n % 5 == 1 ? testing::RandomRuns(n, rows, width)
                         : n % 5 == 2 ? testing::Halftone(n, rows, width)
                         : n % 5 == 3 ? testing::RandomBytes(n, rows, width)
                                      : testing::Band("few_values", rows, width);
    if (n % 5 == 4) {
      uint8_t last = 0;
      for (auto& b : band.bytes) {
        if (prng.Below(3) == 0) last = uint8_t(prng.Below(3) * 0x55);
        b = last;
      }
    }
    SCOPED_TRACE("case " + std::to_string(n) + " " + band.name + " width " + std::to_string(width));
    const uint32_t h = uint32_t(Reference(band.bytes, rows, width).size());
    ASSERT_EQ(EncodeByteRuns(nullptr, band.bytes.data(), rows, width, true), h);
    for (uint32_t limit : {h, h + 1, h / 2 + 1}) {
      const uint32_t m = MeasureByteRunsBelow(band.bytes.data(), rows, width, limit);
      ASSERT_EQ(m < limit, h < limit);
      if (h < limit) {
        ASSERT_EQ(m, h);
      }
    }
  }
}

TEST(ByteRuns, DecoderRefusesMalformedPayloads) {
  struct Case {
    const char* what;
    Bytes payload;
    uint16_t rows, width;
  };
  // clang-format off
  const Case cases[] = {
      {"empty payload", {}, 1, 4},
      {"rows missing", {0x7D, 0x00}, 2, 4},
      {"literal cut off", {0x03, 1, 2}, 1, 4},
      {"run value missing", {0x7D}, 1, 4},
      {"long code cut off", {0xC0}, 1, 4},
      {"long literal cut off", {0x80, 0x04, 1, 2, 3}, 1, 8},
      {"literal past the row's end", {0x04, 1, 2, 3, 4, 5}, 1, 4},
      {"run past the row's end", {0x7C, 0x00}, 1, 4},
      {"long run past the row's end", {0xFD, 0x99, 0x00}, 1, 612},
      {"code crossing into the next row", {0x7D, 0, 0x79, 0}, 2, 4},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes band(size_t(c.rows) * c.width);
    // A copy on the heap of exactly the payload's size, so a read past it shows under ASan.
    std::vector<uint8_t> payload(c.payload);
    EXPECT_FALSE(DecodeByteRuns(payload, band, c.rows, c.width));
  }
  // A band area smaller than the rows need is refused before anything is written.
  Bytes small(3);
  EXPECT_FALSE(DecodeByteRuns(Bytes{0x7D, 0}, small, 1, 4));
}

TEST(ByteRuns, DecoderIgnoresPadding) {
  Bytes band(4);
  EXPECT_TRUE(DecodeByteRuns(Bytes{0x7D, 0x09, 0xEE, 0xEE}, band, 1, 4));
  EXPECT_EQ(band, Repeat(4, 9));
}

}  // namespace
}  // namespace tarn5
