// Runs of raster columns: the columns a front end sends side by side, right to left, drawn a
// word of dots per row instead of a dot, with the result of drawing them one by one.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tarn5 {

// Draws the raster column (opcode 4) at buffer[pos], measured whole, and the ones right after
// it that carry on leftwards inside the same 32-dot word with the same format and counts.
// `column` moves as the interpreter moves it after each; returns the position after the last
// column drawn.
std::size_t DrawRasterColumns(uint16_t row, uint16_t& column, const uint8_t* buffer,
                              std::size_t pos, std::size_t end, bool mono);

// Draws `count` columns of one 32-dot word, columns[0] > columns[1] > ..., each with m dots of
// bits[i] (MSB first, readable for 4 bytes past ceil(m / 8)), upwards from startRow into
// `plane`, as WriteColumn draws each.
void WriteColumnWord(uint16_t startRow, const uint16_t* columns, int count, uint16_t m,
                     const uint8_t* const* bits, int plane);

}  // namespace tarn5
