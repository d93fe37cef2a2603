#include "raster/line_drawers.h"

#include <cstddef>

namespace tarn5 {
namespace {

// The drawing position: the byte and bit of the current dot, and where the pen's dither rows
// stand, all moved one step at a time so that no dot needs a division.
// How far ahead a walk up or down the page fetches its rows: a steep walk meets a new cache
// line at nearly every dot, and the rows must be on their way well before it gets there.
constexpr int kAheadRows = 40;

// A hint only: the address may lie past the plane, so it is worked out as a number, never as
// a pointer into the plane, and nothing is read through it.
inline void FetchAhead(const uint8_t* p, std::ptrdiff_t offset) {
  __builtin_prefetch(
      reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(p) + uintptr_t(offset)), 1);
}

struct Walker {
  uint8_t* p;
  int32_t bit;            // 0 = most significant
  const uint8_t* penRow;  // the dither row of the current row
  int32_t penByte;
  const uint8_t* pen;
  const uint8_t* penLast;  // the last dither row
  int32_t rowPeriod, bytesPerRow;
  int32_t stride;
  // Further planes drawn by the same walk: their dots and their pens' bytes lie these many
  // bytes (as numbers) from the first plane's and the first pen's.
  int32_t extra;
  uintptr_t planeAt[3], penAt[3];

  uint8_t* PlaneByte(int i) const {
    return reinterpret_cast<uint8_t*>(reinterpret_cast<uintptr_t>(p) + planeAt[i]);
  }
  uint8_t PenByteOf(int i) const {
    return *reinterpret_cast<const uint8_t*>(reinterpret_cast<uintptr_t>(penRow + penByte) +
                                             penAt[i]);
  }

  uint8_t Mask() const { return uint8_t(0x80u >> bit); }
  uint8_t PenByte() const { return penRow[penByte]; }
  bool PenDot() const { return PenByte() & Mask(); }
  void NextByte() {
    ++p;
    if (++penByte == bytesPerRow) penByte = 0;
  }
  void Right() {
    if (++bit == 8) bit = 0, NextByte();
  }
  void Left() {
    if (bit-- == 0) {
      bit = 7, --p;
      if (penByte-- == 0) penByte = bytesPerRow - 1;
    }
  }
  // The rows a steep walk reaches next are fetched ahead: a walk down the page meets a new
  // cache line at nearly every dot.
  void Down() {
    FetchAhead(p, kAheadRows * std::ptrdiff_t(stride));
    for (int i = 0; i < extra; ++i) FetchAhead(PlaneByte(i), kAheadRows * std::ptrdiff_t(stride));
    p += stride;
    penRow = penRow == penLast ? pen : penRow + bytesPerRow;
  }
  void Up() {
    FetchAhead(p, -kAheadRows * std::ptrdiff_t(stride));
    for (int i = 0; i < extra; ++i) FetchAhead(PlaneByte(i), -kAheadRows * std::ptrdiff_t(stride));
    p -= stride;
    penRow = penRow == pen ? penLast : penRow - bytesPerRow;
  }
  template <int X, int Y>
  void Step() {
    if constexpr (X == 1) Right();
    if constexpr (X == -1) Left();
    if constexpr (Y == 1) Down();
    if constexpr (Y == -1) Up();
  }
};

Walker StartWalker(const SliceCursor& c, const LinePlane& plane, const PenRows& pen,
                   const LinePlane* more = nullptr, const PenRows* morePens = nullptr,
                   int extra = 0) {
  Walker w{};
  w.p = plane.rows + std::ptrdiff_t(c.y - plane.top) * plane.stride + c.x / 8;
  w.bit = c.x % 8;
  w.pen = pen.bytes;
  w.rowPeriod = pen.rowPeriod;
  w.bytesPerRow = pen.bytesPerRow;
  w.penRow = pen.bytes + (c.y % pen.rowPeriod) * pen.bytesPerRow;
  w.penLast = pen.bytes + (pen.rowPeriod - 1) * pen.bytesPerRow;
  w.penByte = (c.x / 8) % pen.bytesPerRow;
  w.stride = plane.stride;
  w.extra = extra;
  for (int i = 0; i < extra; ++i) {
    w.planeAt[i] =
        reinterpret_cast<uintptr_t>(more[i].rows) - reinterpret_cast<uintptr_t>(plane.rows);
    w.penAt[i] =
        reinterpret_cast<uintptr_t>(morePens[i].bytes) - reinterpret_cast<uintptr_t>(pen.bytes);
  }
  return w;
}

// The first rows of a walk that moves down (dy 1) or up (dy -1) the page, before its steps
// fetch ahead.
void FetchFirstRows(const Walker& w, int dy) {
  for (int i = 0; i < kAheadRows; ++i) {
    FetchAhead(w.p, std::ptrdiff_t(dy) * i * std::ptrdiff_t(w.stride));
    for (int j = 0; j < w.extra; ++j)
      FetchAhead(w.PlaneByte(j), std::ptrdiff_t(dy) * i * std::ptrdiff_t(w.stride));
  }
}

// The dots of `m` at the current byte take the pen's bits, in every plane of the walk.
template <bool kMany>
inline void DitherBits(Walker& w, uint8_t m) {
  *w.p = uint8_t((*w.p & ~m) | (w.PenByte() & m));
  if constexpr (kMany)
    for (int i = 0; i < w.extra; ++i) {
      uint8_t* q = w.PlaneByte(i);
      *q = uint8_t((*q & ~m) | (w.PenByteOf(i) & m));
    }
}

// n dots of a horizontal run, a byte at a time, from the current dot; the walker ends on the
// last of them.
template <bool kMany>
void DitherRowRun(Walker& w, int32_t n) {
  for (;;) {
    const int32_t k = n < 8 - w.bit ? n : 8 - w.bit;
    const uint8_t m = uint8_t((0xFFu >> w.bit) & ~(0xFFu >> (w.bit + k)));
    DitherBits<kMany>(w, m);
    n -= k;
    if (n == 0) {
      w.bit += k - 1;
      return;
    }
    w.bit = 0;
    w.NextByte();
  }
}

// The walk of one orientation: run step (RX, RY), separator step (SX, SY). `dot` draws the
// current dot; the run drawer of a horizontal dithered run takes whole bytes.
template <int RX, int RY, int SX, int SY, bool kRowRuns, bool kMany, class DotFn>
void Walk(const RunSlice& s, const SliceCursor& c, int32_t dots, Walker w, DotFn& dot) {
  if constexpr (RY != 0 || SY != 0) FetchFirstRows(w, RY != 0 ? RY : SY);
  // Locals, not the records: every byte stored into the plane could otherwise alias them.
  const int32_t rarer = s.rarer, wholeStep = s.wholeStep, lastRun = s.lastRun;
  const int32_t adjustDown = s.adjustDown, adjustUp = s.adjustUp;
  int32_t run = c.run, left = c.runLeft, error = c.error;
  for (;;) {
    int32_t n = left < dots ? left : dots;
    dots -= n;
    if constexpr (kRowRuns) {
      DitherRowRun<kMany>(w, n);
    } else {
      for (;;) {
        dot(w);
        if (--n == 0) break;
        w.template Step<RX, RY>();
      }
    }
    if (dots == 0) return;
    w.template Step<SX, SY>();
    if (++run < rarer) {
      left = wholeStep;
      if (error >= 0) {
        ++left;
        error += adjustDown;
      } else {
        error += adjustUp;
      }
    } else {
      left = lastRun;
    }
  }
}

// Branch-free: the dither bit of a dot is as likely set as not.
template <bool kMany>
struct DitherDot {
  void operator()(Walker& w) const { DitherBits<kMany>(w, w.Mask()); }
};

// The dash state is the walk's own copy while it runs, so that it stays in registers.
template <LineDotOp kOp, bool kMany>
struct StyledDot {
  DashWalk dash;
  const uint32_t* lengths;
  uint8_t count;
  void operator()(Walker& w) {
    if (dash.pattern) {
      while (dash.left == 0) {
        if (++dash.run == count) dash.run = 0;
        dash.left = lengths[dash.run];
        dash.on = dash.run % 2 == 0;
      }
      --dash.left;
    }
    const uint8_t on = uint8_t(w.Mask() & (dash.on ? 0xFF : 0));
    Apply(w.p, uint8_t(w.PenByte() & on));
    if constexpr (kMany)
      for (int i = 0; i < w.extra; ++i) Apply(w.PlaneByte(i), uint8_t(w.PenByteOf(i) & on));
  }
  static void Apply(uint8_t* p, uint8_t m) {
    if constexpr (kOp == LineDotOp::Set) *p |= m;
    if constexpr (kOp == LineDotOp::Clear) *p &= uint8_t(~m);
    if constexpr (kOp == LineDotOp::Invert) *p ^= m;
  }
};

using StyledDrawer = void (*)(const RunSlice&, const SliceCursor&, int32_t, Walker, DashWalk*);
using DitheredDrawer = void (*)(const RunSlice&, const SliceCursor&, int32_t, Walker);
// For one plane, and for several drawn by one walk.
struct Drawers {
  DitheredDrawer dithered;
  StyledDrawer set, clear, invert;
  DitheredDrawer ditheredMany;
  StyledDrawer setMany, clearMany, invertMany;
};

template <int RX, int RY, int SX, int SY, LineDotOp kOp, bool kMany>
void StyledWalk(const RunSlice& s, const SliceCursor& c, int32_t n, Walker w, DashWalk* dash) {
  StyledDot<kOp, kMany> dot{*dash, dash->pattern ? dash->pattern->lengths : nullptr,
                            uint8_t(dash->pattern ? dash->pattern->count : 0)};
  Walk<RX, RY, SX, SY, false, kMany>(s, c, n, w, dot);
  *dash = dot.dash;
}

template <int RX, int RY, int SX, int SY, bool kMany>
void DitheredWalk(const RunSlice& s, const SliceCursor& c, int32_t n, Walker w) {
  DitherDot<kMany> dot;
  Walk<RX, RY, SX, SY, RX == 1 && RY == 0, kMany>(s, c, n, w, dot);
}

template <int RX, int RY, int SX, int SY>
constexpr Drawers DrawersFor() {
  return {DitheredWalk<RX, RY, SX, SY, false>,
          StyledWalk<RX, RY, SX, SY, LineDotOp::Set, false>,
          StyledWalk<RX, RY, SX, SY, LineDotOp::Clear, false>,
          StyledWalk<RX, RY, SX, SY, LineDotOp::Invert, false>,
          DitheredWalk<RX, RY, SX, SY, true>,
          StyledWalk<RX, RY, SX, SY, LineDotOp::Set, true>,
          StyledWalk<RX, RY, SX, SY, LineDotOp::Clear, true>,
          StyledWalk<RX, RY, SX, SY, LineDotOp::Invert, true>};
}

// Indexed by 8 runStepX + 4 runStepY + 2 sepDeltaX + sepDeltaY + 2: horizontal runs at 9 and
// 11, diagonal runs of shallow lines at 7 and 13, vertical runs at 0 and 8, diagonal runs of
// steep lines at 4 and 12. The other entries are no run slice's and draw nothing.
constexpr Drawers kNone{};
constexpr Drawers kOrientations[14] = {
    DrawersFor<0, -1, 1, -1>(),  // 0: vertical runs, rising upwards
    kNone,
    kNone,
    kNone,
    DrawersFor<1, -1, 0, -1>(),  // 4: diagonal runs of a steep line, upwards
    kNone,
    kNone,
    DrawersFor<1, -1, 1, 0>(),  // 7: diagonal runs of a shallow line, upwards
    DrawersFor<0, 1, 1, 1>(),   // 8: vertical runs, downwards
    DrawersFor<1, 0, 1, -1>(),  // 9: horizontal runs, upwards
    kNone,
    DrawersFor<1, 0, 1, 1>(),  // 11: horizontal runs, downwards
    DrawersFor<1, 1, 0, 1>(),  // 12: diagonal runs of a steep line, downwards
    DrawersFor<1, 1, 1, 0>(),  // 13: diagonal runs of a shallow line, downwards
};

const Drawers* OrientationOf(const RunSlice& s) {
  const int index = 8 * s.runStepX + 4 * s.runStepY + 2 * s.sepDeltaX + s.sepDeltaY + 2;
  if (index < 0 || index >= 14) return nullptr;
  return kOrientations[index].dithered ? &kOrientations[index] : nullptr;
}

}  // namespace

DashWalk StartDash(const DashPattern& pattern, uint32_t skip) {
  DashWalk d{&pattern, 0, pattern.lengths[0], true};
  if (pattern.period) skip %= pattern.period;
  while (skip) {
    while (d.left == 0) {
      d.run = uint8_t((d.run + 1) % pattern.count);
      d.left = pattern.lengths[d.run];
      d.on = d.run % 2 == 0;
    }
    const uint32_t take = d.left < skip ? d.left : skip;
    d.left -= take;
    skip -= take;
  }
  return d;
}

void DrawDitheredLine(const RunSlice& s, const SliceCursor& from, int32_t dots,
                      const LinePlane& plane, const PenRows& pen) {
  DrawDitheredLines(s, from, dots, &plane, &pen, 1);
}

void DrawStyledLine(const RunSlice& s, const SliceCursor& from, int32_t dots,
                    const LinePlane& plane, const PenRows& pen, LineDotOp op, DashWalk& dash) {
  DrawStyledLines(s, from, dots, &plane, &pen, 1, op, dash);
}

void DrawDitheredLines(const RunSlice& s, const SliceCursor& from, int32_t dots,
                       const LinePlane* planes, const PenRows* pens, int count) {
  const Drawers* d = OrientationOf(s);
  if (!d || dots <= 0 || count < 1 || count > kMaxLinePlanes) return;
  const Walker w = StartWalker(from, planes[0], pens[0], planes + 1, pens + 1, count - 1);
  (count == 1 ? d->dithered : d->ditheredMany)(s, from, dots, w);
}

void DrawStyledLines(const RunSlice& s, const SliceCursor& from, int32_t dots,
                     const LinePlane* planes, const PenRows* pens, int count, LineDotOp op,
                     DashWalk& dash) {
  const Drawers* d = OrientationOf(s);
  if (!d || dots <= 0 || count < 1 || count > kMaxLinePlanes) return;
  const bool many = count > 1;
  StyledDrawer draw = op == LineDotOp::Set      ? (many ? d->setMany : d->set)
                      : op == LineDotOp::Clear  ? (many ? d->clearMany : d->clear)
                      : op == LineDotOp::Invert ? (many ? d->invertMany : d->invert)
                                                : nullptr;
  if (draw)
    draw(s, from, dots, StartWalker(from, planes[0], pens[0], planes + 1, pens + 1, count - 1),
         &dash);
}

}  // namespace tarn5
