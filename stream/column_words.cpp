// Method 16: the band read column by column as 32-bit words, each coded as the index of an
// equal word in a 253-word dictionary, or as FE and the word itself, which then replaces the
// oldest dictionary entry. An eight-entry history of recent indices is searched first, so
// which of several equal entries is named follows the encoder's search order exactly.
#include <cstring>

#include "stream/band_codecs.h"
#include "stream/band_scan.h"
#include "stream/column_words.h"

namespace tarn5 {

using namespace columnwords;

uint32_t EncodeColumnWords(uint8_t* out, const uint8_t* band, uint16_t rows, uint16_t width) {
  uint32_t table[kTableWords] = {};
  uint8_t history[kHistory] = {};
  uint32_t historyAt = 0;
  uint32_t nextSlot = 0;
  size_t n = 0;

  ColumnCursor cursor(rows, width);
  while (cursor.left) {
    // A band whose size is not a multiple of 4 ends in a word filled up with zeros.
    uint8_t bytes[4] = {};
    for (int k = 0; k < 4 && cursor.left; ++k) {
      bytes[k] = band[cursor.at];
      cursor.Advance();
    }
    uint32_t word;
    std::memcpy(&word, bytes, 4);

    int found = -1;
    for (int h = 0; h < kHistory; ++h) {
      if (table[history[h]] == word) {
        found = history[h];
        break;
      }
    }
    if (found < 0) {
      for (int i = 0; i < kTableWords; ++i) {
        if (table[i] == word) {
          found = i;
          break;
        }
      }
    }
    if (found >= 0) {
      out[n++] = uint8_t(found);
      history[historyAt] = uint8_t(found);
    } else {
      out[n] = kNewWord;
      std::memcpy(out + n + 1, bytes, 4);
      n += 5;
      table[nextSlot] = word;
      history[historyAt] = uint8_t(nextSlot);
      nextSlot = nextSlot + 1 == kTableWords ? 0 : nextSlot + 1;
    }
    historyAt = (historyAt + 1) % kHistory;
  }
  out[n++] = kEnd;
  while (n & 3) out[n++] = 0;
  return uint32_t(n);
}

}  // namespace tarn5
