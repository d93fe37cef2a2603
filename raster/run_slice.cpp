#include "raster/run_slice.h"

#include <utility>

namespace tarn5 {
namespace {

int64_t FloorDiv(int64_t a, int64_t b) {  // b > 0
  const int64_t q = a / b;
  return (a % b != 0 && a < 0) ? q - 1 : q;
}

// Long middle runs among middle runs 0 .. j - 1. After run j has been decided, its error term
// lies in [-2o, 0), so the count follows from errorStart + j * 2A by one division; the lone
// start below -2o (A = 0, falling) never makes a long run.
int64_t LongRunsBefore(const RunSlice& s, int64_t j) {
  if (j <= 0) return 0;
  const int64_t twoO = 2 * int64_t(s.rarer);
  const int64_t n = FloorDiv(s.errorStart + (j - 1) * int64_t(s.adjustUp), twoO) + 1;
  return n < 0 ? 0 : n;
}

// Index of the first dot of run k (0 .. o).
int64_t RunStart(const RunSlice& s, int64_t k) {
  if (k <= 0) return 0;
  return s.firstRun + (k - 1) * int64_t(s.wholeStep) + LongRunsBefore(s, k - 1);
}

// The run that holds dot `index`: the last k whose first dot is not after it.
int32_t RunOfDot(const RunSlice& s, int32_t index) {
  int32_t lo = 0, hi = s.rarer;
  while (lo < hi) {
    const int32_t mid = lo + (hi - lo + 1) / 2;
    if (RunStart(s, mid) <= index)
      lo = mid;
    else
      hi = mid - 1;
  }
  return lo;
}

struct Dot {
  int32_t x, y;
};

// Every step moves the dot by the run step; each of the k separators before run k adds the
// separator's difference.
Dot DotAt(const RunSlice& s, int32_t index) {
  const int32_t k = RunOfDot(s, index);
  return {s.x0 + index * s.runStepX + k * s.sepDeltaX, s.y0 + index * s.runStepY + k * s.sepDeltaY};
}

}  // namespace

RunSlice SetupRunSlice(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  RunSlice s{};
  if (x1 < x0) {
    std::swap(x0, x1);
    std::swap(y0, y1);
  }
  s.x0 = x0, s.y0 = y0, s.x1 = x1, s.y1 = y1;
  const int32_t dx = x1 - x0;
  const bool falling = y1 - y0 < 0;
  const int32_t ys = falling ? -1 : 1;
  const int32_t dy = falling ? y0 - y1 : y1 - y0;
  const bool steep = dx < dy;
  const int32_t major = steep ? dy : dx;
  const int32_t minor = steep ? dx : dy;
  s.dotCount = major;

  const Dot axial = steep ? Dot{0, ys} : Dot{1, 0};
  const Dot diagonal{1, ys};
  const bool diagonalMajor = major - minor < minor;
  const int32_t o = diagonalMajor ? major - minor : minor;
  Dot run = diagonalMajor ? diagonal : axial;
  Dot sep = diagonalMajor ? axial : diagonal;
  // Equal counts of both kinds on a falling line: the runs are the diagonal steps.
  if (!diagonalMajor && major == 2 * o && falling) std::swap(run, sep);
  s.runStepX = run.x, s.runStepY = run.y;
  s.sepDeltaX = sep.x - run.x, s.sepDeltaY = sep.y - run.y;
  s.rarer = o;

  if (o == 0) {  // horizontal, vertical or exactly 45 degrees: one run
    s.firstRun = major + 1;
    return s;
  }
  const int32_t w = major / o;
  const int32_t a = major % o;
  const int32_t b = (w & 1) ? o + a : a;
  const int32_t h = w / 2;
  s.firstRun = s.lastRun = h + 1;
  if (b == 0) {
    // The odd dot goes to one end; which one keeps rising and falling lines on their own ties.
    const bool s2 = steep || falling;
    if ((s2 != diagonalMajor) != (falling && major == 2 * o))
      s.lastRun = h;
    else
      s.firstRun = h;
  }
  s.adjustUp = 2 * a;
  s.adjustDown = 2 * a - 2 * o;
  s.errorStart = 2 * a - 2 * o + b - (falling ? 1 : 0);
  s.middleRuns = o - 1;
  s.wholeStep = w;
  return s;
}

SliceCursor CursorAt(const RunSlice& s, int32_t index) {
  SliceCursor c{};
  const int32_t k = RunOfDot(s, index);
  const Dot d = DotAt(s, index);
  c.x = d.x, c.y = d.y;
  c.run = k;
  const int64_t next = k < s.rarer ? RunStart(s, k + 1) : int64_t(s.dotCount) + 1;
  c.runLeft = int32_t(next - index);
  // The error term of middle run k (the run after this one): errorStart + k * 2A, less 2o for
  // each long run before it.
  c.error =
      int32_t(s.errorStart + int64_t(k) * s.adjustUp - 2 * int64_t(s.rarer) * LongRunsBefore(s, k));
  return c;
}

VisibleDots DotsOnPage(const RunSlice& s, int32_t width, int32_t height) {
  const int32_t m = s.dotCount;
  const bool rising = s.y1 >= s.y0;
  auto inside = [&](int32_t x, int32_t y) { return x >= 0 && x < width && y >= 0 && y < height; };
  if (inside(s.x0, s.y0) && inside(s.x1, s.y1)) return {0, m};
  if (width <= 0 || height <= 0) return {0, -1};
  // Both ends past the same edge: nothing between them is on the page.
  const int32_t yLo = rising ? s.y0 : s.y1, yHi = rising ? s.y1 : s.y0;
  if (s.x1 < 0 || s.x0 >= width || yHi < 0 || yLo >= height) return {0, -1};

  // Columns never fall along the walk and rows move one way only, so "has reached the page"
  // and "has not left it" each change once.
  auto reached = [&](int32_t i) {
    const Dot d = DotAt(s, i);
    return d.x >= 0 && (rising ? d.y >= 0 : d.y < height);
  };
  auto notLeft = [&](int32_t i) {
    const Dot d = DotAt(s, i);
    return d.x < width && (rising ? d.y < height : d.y >= 0);
  };
  int32_t lo = 0, hi = m;  // first dot that has reached the page, m + 1 when none
  if (!reached(m)) return {0, -1};
  while (lo < hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    if (reached(mid))
      hi = mid;
    else
      lo = mid + 1;
  }
  const int32_t first = lo;
  if (!notLeft(first)) return {0, -1};
  lo = first, hi = m;  // last dot that has not left it
  while (lo < hi) {
    const int32_t mid = lo + (hi - lo + 1) / 2;
    if (notLeft(mid))
      lo = mid;
    else
      hi = mid - 1;
  }
  return {first, lo};
}

}  // namespace tarn5
