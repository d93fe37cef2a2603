// Screening one row of darkness values into plane words under a raster operation: the inner
// loop of the scaled bitmaps. It knows no job and no plane store: the caller hands it the
// plane row, the darkness of every dot, the screen's tiled threshold row and the brush row.
//
// Darkness and threshold values are kept with each group of eight dots reversed (the value of
// dot d at index d ^ 7): a byte-wise compare then yields the dots in the order the plane's
// bytes hold them, and no bit needs moving before the raster operation.
#pragma once

#include <cstdint>

namespace tarn5 {

// Where dot d of a darkness or threshold row is kept.
constexpr uint32_t HalftoneIndex(uint32_t dot) { return dot ^ 7u; }

struct HalftoneRow {
  const uint8_t* darkness;    // 32 x words values, from the leftmost dot of word 0
  const uint8_t* thresholds;  // one tiled threshold row of thresholdWidth values
  uint16_t thresholdWidth;    // a multiple of 32: the screen's cell repeated to whole words
  uint16_t thresholdStart;    // the threshold of word 0's leftmost dot: a multiple of 32
  const uint8_t* tileRow;     // the brush tile's row (three big-endian words), or null: P = 0
  uint8_t tileWord;           // the tile word that plane word 0 meets (0 to 2)
  uint32_t words;             // plane words the image touches in this row (at least 1)
  uint32_t firstMask;         // the image's dots of the first word (bit 31 leftmost)
  uint32_t lastMask;          // the image's dots of the last word; for one word, both apply
  uint8_t inkCode;
};

// Dot k of word i is set in S when darkness[32 i + k] is greater than the threshold it meets,
// (thresholdStart + 32 i + k) mod thresholdWidth; the plane word at dest + 4 i then takes
// EvalRopWord(S, P, D) in the image's dots and keeps D in the others.
void HalftoneRowInto(uint8_t* dest, const HalftoneRow& row);

}  // namespace tarn5
