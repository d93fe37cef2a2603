// Method 16 as the printer reads it: one code per 32-bit word of the column-order band, with
// the dictionary updated exactly as the encoder updated it, then the end byte FF.
#include <cstring>

#include "stream/band_codecs.h"
#include "stream/column_words.h"

namespace tarn5 {

using namespace columnwords;

bool DecodeColumnWords(std::span<const uint8_t> payload, std::span<uint8_t> band, uint16_t rows,
                       uint16_t width) {
  const size_t size = size_t(rows) * width;
  if (band.size() < size) return false;
  uint8_t table[kTableWords][4] = {};
  uint32_t nextSlot = 0;
  const uint8_t* in = payload.data();
  const size_t inSize = payload.size();
  size_t at = 0;

  ColumnCursor cursor(rows, width);
  while (cursor.left) {
    if (at >= inSize) return false;
    const uint8_t code = in[at++];
    const uint8_t* word;
    if (code < kTableWords) {
      word = table[code];
    } else if (code == kNewWord) {
      if (inSize - at < 4) return false;
      std::memcpy(table[nextSlot], in + at, 4);
      at += 4;
      word = table[nextSlot];
      nextSlot = nextSlot + 1 == kTableWords ? 0 : nextSlot + 1;
    } else {
      return false;  // FD is never written; FF before the last word ends the band too early
    }
    for (int k = 0; k < 4 && cursor.left; ++k) {
      band[cursor.at] = word[k];
      cursor.Advance();
    }
  }
  return at < inSize && in[at] == kEnd;
}

}  // namespace tarn5
