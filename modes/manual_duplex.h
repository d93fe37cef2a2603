// Manual duplex: the odd sides go out in a first pass; the user turns the stack and the even
// sides follow in a second pass from the manual feed.
#pragma once

#include <cstdint>

#include "modes/two_pass.h"

namespace tarn5 {

// The pages on one side: the job's PagesPerSheet, read as the signed value the front end
// sends; a value below 1 puts each page on a side of its own, as the page placement does.
constexpr uint32_t PagesPerSide(uint16_t pagesPerSheet) {
  return int16_t(pagesPerSheet) < 1 ? 1u : uint32_t(pagesPerSheet);
}

// Sides of a job of `pages` pages, `perSide` (at least 1) to a side.
constexpr uint32_t SideCount(uint32_t pages, uint32_t perSide) {
  return uint32_t((uint64_t(pages) + perSide - 1) / perSide);
}

// The recorded pages (0-based, recording order) on side s (counted from 1): first up to but not
// including end. The last side carries the pages that are left.
struct PageRange {
  uint32_t first = 0;
  uint32_t end = 0;
  friend constexpr bool operator==(const PageRange&, const PageRange&) = default;
};
constexpr PageRange SidePages(uint32_t side, uint32_t perSide, uint32_t pages) {
  const uint64_t first = side == 0 ? 0 : uint64_t(side - 1) * perSide;
  const uint64_t end = first + perSide;
  if (first >= pages) return {pages, pages};
  return {uint32_t(first), uint32_t(end < pages ? end : pages)};
}

// The first pass: sides 1, 3, 5, ... up to `sides`.
constexpr uint32_t FirstPassSides(uint32_t sides) { return sides / 2 + sides % 2; }
constexpr uint32_t FirstPassSide(uint32_t i) { return 2 * i + 1; }

// The second pass has as many sides as the first: the even sides and, after an odd last side,
// a blank side that pairs with it.
constexpr uint32_t SecondPassSides(uint32_t sides) { return FirstPassSides(sides); }
// The i-th side of the second pass, 0 for the blank side. Forward: 2, 4, ..., then the blank
// side; backward: the blank side, then the highest even side down to 2, so that the back of
// each sheet meets its front in a stack turned over as it came out.
constexpr uint32_t SecondPassSide(uint32_t sides, bool forward, uint32_t i) {
  const bool blank = sides % 2 != 0;
  const uint32_t evens = sides / 2;
  if (forward) return i < evens ? 2 * (i + 1) : 0;
  if (blank) {
    if (i == 0) return 0;
    --i;
  }
  return 2 * (evens - i);
}

static_assert(SecondPassSide(5, true, 0) == 2 && SecondPassSide(5, true, 2) == 0);
static_assert(SecondPassSide(5, false, 0) == 0 && SecondPassSide(5, false, 1) == 4 &&
              SecondPassSide(5, false, 2) == 2);

// The end of a manual-duplex job: the optional instruction page, the odd sides, the turn, the
// even sides in the direction SecondPassForward gives, then the duplex file is deleted.
TwoPassEnd ManualDuplexEndJob();

}  // namespace tarn5
