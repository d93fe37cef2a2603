// Printable area of every paper size at 600 dpi, indexed by PaperIndex. Data only.
#pragma once

#include <cstdint>

namespace tarn5 {

struct PaperEntry {
  uint16_t Width;  // dots
  uint16_t Rows;
  uint16_t BytesPerRow;  // width / 8 rounded up to whole bytes, then to a multiple of 4
};

inline constexpr int kPaperCount = 15;
inline constexpr int kCustomPaper = 14;

// The plane geometry's copy.
// clang-format off
inline constexpr PaperEntry kGeometryPaper[kPaperCount] = {
    {4900, 8200, 616}, {4900, 6400, 616}, {4900, 8200, 616}, {4150, 6100, 520}, {4900, 7600, 616},
    {4760, 6814, 596}, {4098, 5870, 516}, {3354, 4816, 420}, {2274, 5500, 288}, {2124, 4300, 268},
    {2398, 4996, 300}, {3626, 5208, 456}, {2552, 3684, 320}, {3956, 5706, 496}, {4900, 8200, 616},
};
// clang-format on

// The placement and border copy: it differs from the geometry copy only in B5's rows.
// clang-format off
inline constexpr PaperEntry kPlacementPaper[kPaperCount] = {
    {4900, 8200, 616}, {4900, 6400, 616}, {4900, 8200, 616}, {4150, 6100, 520}, {4900, 7600, 616},
    {4760, 6814, 596}, {4098, 5870, 516}, {3354, 4816, 420}, {2274, 5500, 288}, {2124, 4300, 268},
    {2398, 4996, 300}, {3626, 5208, 456}, {2552, 3684, 320}, {3956, 5700, 496}, {4900, 8200, 616},
};
// clang-format on

constexpr bool BytesPerRowFollowsWidth(const PaperEntry (&table)[kPaperCount]) {
  for (const auto& e : table)
    if (e.BytesPerRow != ((e.Width + 7) / 8 + 3) / 4 * 4) return false;
  return true;
}
static_assert(BytesPerRowFollowsWidth(kGeometryPaper));
static_assert(BytesPerRowFollowsWidth(kPlacementPaper));

}  // namespace tarn5
