// Bands for the codec tests: fixed shapes and random ones drawn from a case number.
#pragma once

#include "tests/support/case_rng.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tarn5::testing {

struct Band {
  std::string name;
  uint16_t rows;
  uint16_t width;  // bytes per row
  std::vector<uint8_t> bytes;

  Band(std::string n, uint16_t r, uint16_t w)
      : name(std::move(n)), rows(r), width(w), bytes(size_t(r) * w) {}
  uint8_t* Row(uint32_t r) { return bytes.data() + size_t(r) * width; }
  void SetDot(uint32_t r, uint32_t column) { Row(r)[column / 8] |= uint8_t(0x80 >> (column % 8)); }
  void SetDots(uint32_t r, uint32_t column, uint32_t len) {
    for (uint32_t i = 0; i < len; ++i) SetDot(r, column + i);
  }
};

inline Band Filled(uint16_t rows, uint16_t width, uint8_t value) {
  Band b("fill" + std::to_string(value) + "_" + std::to_string(rows) + "x" + std::to_string(width),
         rows, width);
  for (auto& x : b.bytes) x = value;
  return b;
}

inline Band Ramp(uint16_t rows, uint16_t width) {
  Band b("ramp_" + std::to_string(rows) + "x" + std::to_string(width), rows, width);
  for (size_t i = 0; i < b.bytes.size(); ++i) b.bytes[i] = uint8_t(i + i / width);
  return b;
}

inline Band RandomBytes(uint64_t caseNumber, uint16_t rows, uint16_t width) {
  Band b("random#" + std::to_string(caseNumber), rows, width);
  CasePrng prng(caseNumber);
  for (auto& x : b.bytes) x = prng.Byte();
  return b;
}

// One dot in every 32-bit word, at a position that moves from word to word.
inline Band OneDotPerWord(uint16_t rows, uint16_t width) {
  Band b("dot_per_word_" + std::to_string(rows) + "x" + std::to_string(width), rows, width);
  uint32_t k = 0;
  for (uint32_t r = 0; r < rows; ++r)
    for (uint32_t w = 0; w < width / 4u; ++w) b.SetDot(r, w * 32 + (k++ * 7) % 32);
  return b;
}

// Rows of text: small random glyph bitmaps standing on a baseline, with gaps between words.
inline Band GlyphRows(uint64_t caseNumber, uint16_t rows, uint16_t width) {
  Band b("glyphs#" + std::to_string(caseNumber), rows, width);
  CasePrng prng(caseNumber);
  const uint32_t lineHeight = 48;
  for (uint32_t top = 4; top + 40 <= rows; top += lineHeight) {
    uint32_t column = 80 + prng.Below(40);
    while (column + 40 < width * 8u) {
      const uint32_t glyphWidth = 14 + prng.Below(18);
      const uint32_t glyphHeight = 20 + prng.Below(14);
      const uint32_t stem = 3 + prng.Below(3);
      for (uint32_t y = 0; y < glyphHeight; ++y) {
        const uint32_t r = top + 34 - glyphHeight + y;
        b.SetDots(r, column, stem);  // a vertical stem
        if (y < stem || y + stem >= glyphHeight || prng.Below(8) == 0)
          b.SetDots(r, column + stem, glyphWidth - 2 * stem);  // bars and serifs
        b.SetDots(r, column + glyphWidth - stem, stem);
      }
      column += glyphWidth + 4 + (prng.Below(6) == 0 ? 30 : 0);
    }
  }
  return b;
}

// A halftoned photograph: a smoothly varying grey with noise, through a 12 x 12 dispersed
// screen, whose period does not line up with bytes or words.
inline Band Halftone(uint64_t caseNumber, uint16_t rows, uint16_t width) {
  Band b("halftone#" + std::to_string(caseNumber), rows, width);
  CasePrng prng(caseNumber);
  const uint32_t dots = width * 8u;
  for (uint32_t r = 0; r < rows; ++r)
    for (uint32_t c = 0; c < dots; ++c) {
      const uint32_t threshold = ((r % 12) * 12 + c % 12) * 89 % 144;
      const uint32_t level = (c * 100 / (dots ? dots : 1) + r / 4 + 20 + prng.Below(16)) % 144;
      if (threshold < level) b.SetDot(r, c);
    }
  return b;
}

// Random runs of random lengths and gaps: exercises all three run-position forms.
inline Band RandomRuns(uint64_t caseNumber, uint16_t rows, uint16_t width) {
  Band b("runs#" + std::to_string(caseNumber), rows, width);
  CasePrng prng(caseNumber);
  const uint32_t dots = width * 8u;
  const uint32_t maxGap = 1u << prng.Below(14);
  const uint32_t maxRun = 1u << prng.Below(13);
  for (uint32_t r = 0; r < rows; ++r) {
    if (prng.Below(3) == 0) continue;  // some white rows, so rows are skipped too
    uint32_t c = prng.Below(maxGap);
    while (c < dots) {
      const uint32_t len = 1 + prng.Below(maxRun);
      b.SetDots(r, c, len < dots - c ? len : dots - c);
      c += len + 1 + prng.Below(maxGap);
    }
  }
  return b;
}

}  // namespace tarn5::testing
