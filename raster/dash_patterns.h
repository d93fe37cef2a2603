// The dash patterns of the line pens, indexed by the pen style: run lengths in dots that
// alternate on, off, on, ... starting with on and repeating after the last, and the period
// (their sum; 0 for a pattern that never repeats). Data only.
#pragma once

#include <cstdint>

namespace tarn5 {

struct DashPattern {
  uint8_t count;
  uint32_t lengths[6];
  uint32_t period;
};

// Longer than any line: the pattern's first run covers every dot.
inline constexpr uint32_t kEndlessRun = 16777215;

inline constexpr DashPattern DashPatterns[7] = {
    {2, {kEndlessRun, 0}, 0},        // 0 solid
    {2, {40, 16}, 56},               // 1 dash
    {2, {8, 8}, 16},                 // 2 dot
    {4, {28, 15, 8, 15}, 66},        // 3 dash dot
    {6, {28, 15, 8, 8, 8, 15}, 82},  // 4 dash dot dot
    {2, {0, kEndlessRun}, 0},        // 5 nothing is drawn
    {2, {kEndlessRun, 0}, 0},        // 6 as solid
};

// The pen style that draws nothing.
inline constexpr uint8_t kNullPenStyle = 5;

namespace dash_checks {
constexpr bool PeriodsAreSums() {
  for (const DashPattern& d : DashPatterns) {
    uint32_t sum = 0;
    for (int i = 0; i < d.count; ++i) sum += d.lengths[i];
    if (d.period != 0 && d.period != sum) return false;
  }
  return true;
}
}  // namespace dash_checks
static_assert(dash_checks::PeriodsAreSums());
static_assert(DashPatterns[2].lengths[0] == 8 && DashPatterns[2].period == 16);

}  // namespace tarn5
