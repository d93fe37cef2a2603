// The run-slice set-up of a one-dot-wide line and the dot sequence it walks. A line of major
// length M visits M + 1 dots from its left end to its right end, in runs of steps of the
// commoner kind (axial or diagonal) separated by single steps of the rarer kind; the error term
// is tested once per run. Everything is worked out in 32 bits, so that end points anywhere in
// the 16-bit plane, or before it, give the same line a wider page would.
#pragma once

#include <cstdint>

namespace tarn5 {

struct RunSlice {
  int32_t x0, y0;  // the left end after ordering
  int32_t x1, y1;
  int32_t runStepX, runStepY;    // step between dots inside a run
  int32_t sepDeltaX, sepDeltaY;  // step between runs minus the run step
  int32_t errorStart;            // error term before the first middle run
  int32_t adjustDown;            // 2A - 2o: added after a long middle run
  int32_t adjustUp;              // 2A: added after a short one
  int32_t firstRun, lastRun, middleRuns;
  int32_t wholeStep;  // w, the shortest middle run
  int32_t dotCount;   // M, the major length
  int32_t rarer;      // o, the steps of the rarer kind (runs - 1)
};

// Orders the end points (left to right) and fills in the runs.
RunSlice SetupRunSlice(int32_t x0, int32_t y0, int32_t x1, int32_t y1);

// Where the walk stands at one dot: the dot, the run it lies in and the dots of that run still
// to come (this one included), and the error term of the next middle run.
struct SliceCursor {
  int32_t x, y;
  int32_t run;      // 0 the first run, 1 .. o - 1 the middle ones, o the last
  int32_t runLeft;  // >= 1
  int32_t error;
};

// The cursor at dot `index` (0 .. M) of the walk, found without walking the dots before it.
SliceCursor CursorAt(const RunSlice& slice, int32_t index);

// The dots of the walk that lie on a page of `width` columns and `height` rows: first to last
// (indices into the walk), empty when last < first. The dots of a straight line on a page form
// one unbroken stretch of its walk.
struct VisibleDots {
  int32_t first, last;
};
VisibleDots DotsOnPage(const RunSlice& slice, int32_t width, int32_t height);

}  // namespace tarn5
