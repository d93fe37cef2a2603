// Method 16 byte for byte: column order, dictionary hits and new words, the wrap of the next
// slot from 252 to 0, and malformed payloads.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "stream/band_codecs.h"
#include "tests/stream/band_fixtures.h"

namespace tarn5 {
namespace {

using Bytes = std::vector<uint8_t>;
using testing::Band;
using testing::CasePrng;

Bytes Encode(const Bytes& band, uint16_t rows, uint16_t width) {
  Bytes out(band.size() * 5 / 4 + 8);
  out.resize(EncodeColumnWords(out.data(), band.data(), rows, width));
  return out;
}

// The documented search, literally: the history's indices in order, then the whole table.
Bytes Reference(const Bytes& band, uint16_t rows, uint16_t width) {
  Bytes column;
  for (size_t x = 0; x < width; ++x)
    for (size_t r = 0; r < rows; ++r) column.push_back(band[r * width + x]);
  uint32_t table[253] = {};
  int history[8] = {};
  int at = 0, next = 0;
  Bytes out;
  for (size_t i = 0; i + 4 <= column.size(); i += 4) {
    uint32_t w;
    std::memcpy(&w, &column[i], 4);
    int found = -1;
    for (int h = 0; h < 8 && found < 0; ++h)
      if (table[history[h]] == w) found = history[h];
    for (int t = 0; t < 253 && found < 0; ++t)
      if (table[t] == w) found = t;
    if (found >= 0) {
      out.push_back(uint8_t(found));
      history[at] = found;
    } else {
      out.push_back(0xFE);
      out.insert(out.end(), column.begin() + long(i), column.begin() + long(i) + 4);
      table[next] = w;
      history[at] = next;
      next = (next + 1) % 253;
    }
    at = (at + 1) % 8;
  }
  out.push_back(0xFF);
  while (out.size() % 4) out.push_back(0);
  return out;
}

// A band of `words` 32-bit words in column order, one row of words per band column: with
// rows = 4 and width = words, word i of the column data is bytes i of rows 0..3.
Band FromWords(const std::vector<uint32_t>& words) {
  Band band("words", 4, uint16_t(words.size()));
  for (size_t i = 0; i < words.size(); ++i)
    for (int k = 0; k < 4; ++k) band.Row(k)[i] = uint8_t(words[i] >> (24 - 8 * k));
  return band;
}

TEST(ColumnWords, BlankBandIsOneIndexPerWord) {
  EXPECT_EQ(Encode(Bytes(16), 4, 4), (Bytes{0, 0, 0, 0, 0xFF, 0, 0, 0}));
}

TEST(ColumnWords, ReadsTheBandColumnByColumn) {
  // Rows 11 12 13 14 and 21 22 23 24: the column data is 11 21 12 22 13 23 14 24.
  const Bytes band = {0x11, 0x12, 0x13, 0x14, 0x21, 0x22, 0x23, 0x24};
  EXPECT_EQ(Encode(band, 2, 4), (Bytes{0xFE, 0x11, 0x21, 0x12, 0x22,  //
                                       0xFE, 0x13, 0x23, 0x14, 0x24,  //
                                       0xFF, 0}));
}

TEST(ColumnWords, NewWordsTakeSlotsInOrder) {
  // A in slot 0, so zero is next found in slot 1; B goes to slot 1, then zero is in slot 2.
  const uint32_t A = 0xA0A0A0A0, B = 0x0B0B0B0B;
  const Band band = FromWords({A, 0, A, B, 0, B, A});
  EXPECT_EQ(Encode(band.bytes, band.rows, band.width),
            (Bytes{0xFE, 0xA0, 0xA0, 0xA0, 0xA0, 0x01, 0x00, 0xFE, 0x0B, 0x0B, 0x0B, 0x0B, 0x02,
                   0x01, 0x00, 0xFF}));
}

TEST(ColumnWords, NextSlotWrapsFrom252ToZero) {
  // 254 distinct words fill slots 0..252 and then overwrite slot 0; the first word is then
  // new again (it goes to slot 1), and the 254th is found in slot 0.
  std::vector<uint32_t> words;
  for (uint32_t i = 1; i <= 254; ++i) words.push_back(i * 0x01010101u);
  words.push_back(words[0]);
  words.push_back(words[253]);
  words.push_back(words[2]);  // slot 2 still holds the third word
  words.push_back(0);         // no slot holds zero any more
  const Band band = FromWords(words);
  const Bytes out = Encode(band.bytes, band.rows, band.width);
  ASSERT_EQ(out, Reference(band.bytes, band.rows, band.width));
  const size_t tail = 254 * 5;
  EXPECT_EQ(Bytes(out.begin() + tail, out.end()),
            (Bytes{0xFE, 1, 1, 1, 1, 0x00, 0x02, 0xFE, 0, 0, 0, 0, 0xFF, 0}));
  // The decoder mirrors the overwrites.
  Bytes decoded(band.bytes.size());
  ASSERT_TRUE(DecodeColumnWords(out, decoded, band.rows, band.width));
  EXPECT_EQ(decoded, band.bytes);
}

TEST(ColumnWords, MatchesTheDocumentedSearch) {
  // Words from a pool a little larger than the table, with zeros among them, over bands long
  // enough to wrap the table several times.
  for (uint64_t n = 0; n < 200; ++n) {
    CasePrng prng(n + 5000);
    const uint16_t rows = uint16_t(1 + prng.Below(64));
    const uint16_t width = uint16_t(4 * (1 + prng.Below(120)));
    std::vector<uint32_t> pool(1 + prng.Below(400));
    for (auto& w : pool) w = prng.Below(5) ? uint32_t(prng.Next()) : 0;
    Bytes band(size_t(rows) * width);
    for (size_t i = 0; i < band.size(); i += 4) {
      const uint32_t w = pool[prng.Below(uint32_t(pool.size()))];
      std::memcpy(&band[i], &w, 4);
    }
    SCOPED_TRACE("case " + std::to_string(n));
    ASSERT_EQ(Encode(band, rows, width), Reference(band, rows, width));
  }
  const Band halftone = testing::Halftone(3, 128, 596);
  EXPECT_EQ(Encode(halftone.bytes, 128, 596), Reference(halftone.bytes, 128, 596));
}

TEST(ColumnWords, DecoderRefusesMalformedPayloads) {
  struct Case {
    const char* what;
    Bytes payload;
  };
  // clang-format off
  const Case cases[] = {
      {"empty payload", {}},
      {"index FD", {0x00, 0xFD, 0x00, 0x00, 0xFF}},
      {"end before the last word", {0x00, 0x00, 0x00, 0xFF}},
      {"missing end byte", {0x00, 0x00, 0x00, 0x00}},
      {"padding where the end byte belongs", {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
      {"new word cut off", {0x00, 0x00, 0x00, 0xFE, 0x01, 0x02}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes band(16);  // 4 words
    std::vector<uint8_t> payload(c.payload);
    EXPECT_FALSE(DecodeColumnWords(payload, band, 4, 4));
  }
  Bytes small(15);
  EXPECT_FALSE(DecodeColumnWords(Bytes{0, 0, 0, 0, 0xFF}, small, 4, 4));
}

}  // namespace
}  // namespace tarn5
