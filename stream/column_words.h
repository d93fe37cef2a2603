// What the column-word encoder and decoder share: the band read column by column.
// Byte t of the column-order data is row t mod R of byte column t div R.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tarn5::columnwords {

inline constexpr int kTableWords = 253;  // dictionary slots; codes 0..252
inline constexpr uint8_t kNewWord = 0xFE;
inline constexpr uint8_t kEnd = 0xFF;

// Walks the band in column order, one byte at a time.
struct ColumnCursor {
  size_t at = 0;    // offset of the current byte in the band
  size_t rowsLeft;  // rows left in the current column, the current one included
  size_t rows;
  size_t width;
  size_t left;  // bytes of the band not yet visited

  ColumnCursor(uint16_t r, uint16_t w) : rowsLeft(r), rows(r), width(w), left(size_t(r) * w) {}
  void Advance() {
    --left;
    if (--rowsLeft) {
      at += width;
    } else {
      rowsLeft = rows;
      at = at - (rows - 1) * width + 1;  // top of the next byte column
    }
  }
};

}  // namespace tarn5::columnwords
