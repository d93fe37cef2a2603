// A chunk's rows in at most 64 groups of equal height, one bit each, so that what the planes
// know of every row of a chunk fits one word: the gate sets a group's bit when anything opens
// one of its rows for drawing, and the emission passes over the rows of a clear group without
// reading them, and clears only the groups that were drawn into.
#pragma once

#include <bit>
#include <cstdint>

namespace tarn5 {

// Every group may hold ink: what is said of a band nothing is known about.
inline constexpr uint64_t kEveryRowGroup = ~uint64_t(0);

// Rows per group for a band of `rows` rows: 1 << RowGroupShift, the least power of two that
// leaves no more than 64 groups, so that a row's group is a shift away.
constexpr uint32_t RowGroupShift(uint32_t rows) {
  return rows > 64 ? uint32_t(std::bit_width(rows - 1)) - 6 : 0;
}
constexpr uint32_t RowGroupRows(uint32_t rows) { return uint32_t(1) << RowGroupShift(rows); }

// The groups holding rows first to last (first <= last < rows) of a band of `rows` rows.
constexpr uint64_t RowGroupsOf(uint32_t first, uint32_t last, uint32_t rows) {
  const uint32_t shift = RowGroupShift(rows);
  return (kEveryRowGroup >> (63 - (last >> shift))) & (kEveryRowGroup << (first >> shift));
}

// Calls f(first row, row count) for every stretch of consecutive groups set in `groups`, in a
// band of `rows` rows, top to bottom.
template <typename F>
void ForEachRowGroupStretch(uint64_t groups, uint32_t rows, F f) {
  const uint32_t g = RowGroupRows(rows);
  while (groups) {
    const uint32_t from = uint32_t(std::countr_zero(groups));
    const uint64_t rest = ~groups & (kEveryRowGroup << from);
    const uint32_t to = uint32_t(std::countr_zero(rest));  // 64 when the groups run to the end
    const uint32_t first = from * g;
    if (first >= rows) return;
    const uint32_t end = to * g < rows ? to * g : rows;
    f(first, end - first);
    groups = to < 64 ? groups & (kEveryRowGroup << to) : 0;
  }
}

static_assert(RowGroupsOf(0, 127, 128) == kEveryRowGroup);
static_assert(RowGroupsOf(2, 5, 128) == 0b110);
static_assert(RowGroupsOf(255, 255, 256) == uint64_t(1) << 63);
static_assert(RowGroupsOf(3, 3, 40) == 0b1000);
static_assert(RowGroupRows(64) == 1 && RowGroupRows(65) == 2 && RowGroupRows(128) == 2);
static_assert(RowGroupRows(129) == 4 && RowGroupRows(256) == 4 && RowGroupRows(65535) == 1024);

}  // namespace tarn5
