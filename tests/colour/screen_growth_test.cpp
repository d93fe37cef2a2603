// How the dots of the monochrome screens grow. The screens are built by a rule (the banner of
// tools/gen/screen_gen.cpp); what is checked here, from the tables alone, is the structure the
// rule must give: a threshold matrix whose dots are eight clusters on a 45-degree lattice,
// each growing from its point, every cluster taking its next dot in turn.
//
// Two sides of each screen grow. Paper: as the lightness of a sample rises, the dots whose
// thresholds lie at or below it turn white; the lowest thresholds start the eight paper dots.
// Ink: as the level of a tone tile rises, the dots whose thresholds lie above 255 - level
// turn to ink; the highest thresholds start eight ink dots, midway between the paper dots.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "colour/halftone_screens.h"
#include "colour/tone_curves.h"

namespace tarn5 {
namespace {

// A 45-degree lattice in doubled coordinates, where dot (r, c) is centred at (2r + 1, 2c + 1)
// and its corners are even: the points (row2, col2) + half * 2 * (a + b, a - b).
struct Lattice {
  int row2, col2, half;
};

constexpr int PointsPerCell(int n, const Lattice& l) { return n * n / (2 * l.half * l.half); }

struct Side {
  const char* name;
  bool inkFirst;     // the highest thresholds come first
  Lattice centres;   // where the eight dots of this side start
  bool edgeJoined;   // each new dot shares an edge with its cluster, not only a corner
  int apartAtLeast;  // the dots stay apart until at least this many dots have turned
  bool inTurn;       // while apart, the i-th dot to turn joins the dot started (i mod 8)-th
};

struct Screen {
  const char* name;
  int n;
  const uint8_t* (*row)(int);
  Side paper, ink;
};

const uint8_t* Row16(int r) { return MonoScreen16[r]; }
const uint8_t* Row12(int r) { return MonoScreen12[r]; }

// MonoScreen16: paper dots at the corners and centres of the four 8 x 8 quarters, ink dots
// at the middles of the quarters' sides. MonoScreen12: paper dots on a lattice of period 6
// through dot (1, 1), ink dots three dots to the right of them.
constexpr Lattice kPaper16{0, 0, 4}, kInk16{8, 0, 4};
constexpr Lattice kPaper12{3, 3, 3}, kInk12{3, 9, 3};
static_assert(PointsPerCell(16, kPaper16) == 8 && PointsPerCell(16, kInk16) == 8);
static_assert(PointsPerCell(12, kPaper12) == 8 && PointsPerCell(12, kInk12) == 8);

const Screen kScreens[] = {
    {"MonoScreen16",
     16,
     Row16,
     {"paper", false, kPaper16, true, 16 * 16 / 2, true},
     {"ink", true, kInk16, false, 0, false}},
    {"MonoScreen12",
     12,
     Row12,
     {"paper", false, kPaper12, true, 12 * 12 / 2, true},
     {"ink", true, kInk12, true, 12 * 12 / 2, true}},
};

int Wrap(int v, int m) { return ((v % m) + m) % m; }
// Distance along one axis on the torus of 2n doubled units.
int AxisGap(int a, int b, int n) {
  const int d = Wrap(a - b, 2 * n);
  return std::min(d, 2 * n - d);
}

// The lattice point within half a dot of dot (r, c), or -1.
int CentreBeside(const Screen& s, const Lattice& l, int r, int c) {
  std::vector<std::pair<int, int>> points;
  for (int a = -s.n; a <= s.n; ++a)
    for (int b = -s.n; b <= s.n; ++b) {
      const std::pair<int, int> p{Wrap(l.row2 + 2 * l.half * (a + b), 2 * s.n),
                                  Wrap(l.col2 + 2 * l.half * (a - b), 2 * s.n)};
      if (std::find(points.begin(), points.end(), p) == points.end()) points.push_back(p);
    }
  std::sort(points.begin(), points.end());
  for (size_t i = 0; i < points.size(); ++i)
    if (AxisGap(2 * r + 1, points[i].first, s.n) <= 1 &&
        AxisGap(2 * c + 1, points[i].second, s.n) <= 1)
      return int(i);
  return -1;
}

// What the growth of one side looks like, dot by dot in the order the dots turn.
struct Growth {
  std::vector<std::string> faults;
  std::vector<int> startOrder;  // position in the turning order of each dot that began a dot
  int apartUntil = 0;           // dots turned while the eight dots were all apart
  int widestSpread = 0;         // the largest difference in size between two of the dots
  int outOfTurn = 0;            // dots that, while apart, joined another dot than their turn's
};

Growth Grow(const Screen& s, const Side& side) {
  const int n = s.n;
  struct Dot {
    int threshold, r, c;
  };
  std::vector<Dot> order;
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c) order.push_back({s.row(r)[c], r, c});
  std::stable_sort(order.begin(), order.end(), [&](const Dot& a, const Dot& b) {
    return side.inkFirst ? a.threshold > b.threshold : a.threshold < b.threshold;
  });

  std::vector<int> cluster(size_t(n * n), -1);  // the cluster each turned dot belongs to
  std::vector<int> parent, size;
  std::vector<bool> centreTaken(64, false);
  auto root = [&](int k) {
    while (parent[size_t(k)] != k) k = parent[size_t(k)];
    return k;
  };
  Growth g;
  bool apart = true;
  int turned = 0;
  for (size_t first = 0; first < order.size();) {
    // Dots of equal threshold turn together, so a group may join through its own members.
    size_t last = first;
    while (last < order.size() && order[last].threshold == order[first].threshold) ++last;
    std::vector<bool> placed(last - first, false);
    std::vector<int> joined;  // the dot each member of the group joined or started
    for (bool progress = true; progress;) {
      progress = false;
      for (size_t i = first; i < last; ++i) {
        if (placed[i - first]) continue;
        const Dot& d = order[i];
        std::vector<int> touching;
        for (int dr = -1; dr <= 1; ++dr)
          for (int dc = -1; dc <= 1; ++dc) {
            if ((dr == 0 && dc == 0) || (side.edgeJoined && dr != 0 && dc != 0)) continue;
            const int k = cluster[size_t(Wrap(d.r + dr, n) * n + Wrap(d.c + dc, n))];
            if (k >= 0) touching.push_back(root(k));
          }
        if (touching.empty()) continue;
        std::sort(touching.begin(), touching.end());
        touching.erase(std::unique(touching.begin(), touching.end()), touching.end());
        cluster[size_t(d.r * n + d.c)] = touching[0];
        joined.push_back(touching[0]);
        ++size[size_t(touching[0])];
        for (size_t t = 1; t < touching.size(); ++t) {
          parent[size_t(touching[t])] = touching[0];
          size[size_t(touching[0])] += size[size_t(touching[t])];
        }
        placed[i - first] = true;
        progress = true;
      }
    }
    // What could not join starts a dot of its own, which must sit on a centre of the side.
    for (size_t i = first; i < last; ++i) {
      if (placed[i - first]) continue;
      const Dot& d = order[i];
      const int centre = CentreBeside(s, side.centres, d.r, d.c);
      if (centre < 0 || centreTaken[size_t(centre)])
        g.faults.push_back("threshold " + std::to_string(d.threshold) + " at (" +
                           std::to_string(d.r) + ", " + std::to_string(d.c) +
                           ") starts a dot away from every free centre");
      else
        centreTaken[size_t(centre)] = true;
      cluster[size_t(d.r * n + d.c)] = int(parent.size());
      joined.push_back(int(parent.size()));
      parent.push_back(int(parent.size()));
      size.push_back(1);
      g.startOrder.push_back(int(i));
    }
    const int groupStart = turned;
    turned += int(last - first);
    first = last;

    std::vector<int> sizes;
    for (size_t k = 0; k < parent.size(); ++k)
      if (parent[k] == int(k)) sizes.push_back(size[k]);
    if (apart && g.startOrder.size() == 8 && sizes.size() < 8) apart = false;
    if (apart) {
      // The group's members may turn in any order among themselves: compare the dots they
      // joined with the turns their places in the growth give.
      std::vector<int> turns;
      for (int i = groupStart; i < turned; ++i) turns.push_back(i % 8);
      std::sort(turns.begin(), turns.end());
      std::sort(joined.begin(), joined.end());
      for (size_t i = 0; i < turns.size(); ++i) g.outOfTurn += turns[i] != joined[i];
      g.apartUntil = turned;
      if (g.startOrder.size() == 8) {
        const auto [lo, hi] = std::minmax_element(sizes.begin(), sizes.end());
        g.widestSpread = std::max(g.widestSpread, *hi - *lo);
      }
    }
  }
  return g;
}

// Both sides: eight dots, one at each point of the side's lattice, and every later dot joins
// a cluster it touches. The ink dots of the 16 x 16 screen are the rims of the paper dots,
// fed by four paper dots each: they are only held to touching corner to corner.
TEST(ScreenGrowth, EightDotsOnTheLatticeOfEachSide) {
  for (const Screen& s : kScreens)
    for (const Side* side : {&s.paper, &s.ink}) {
      SCOPED_TRACE(std::string(s.name) + " " + side->name);
      const Growth g = Grow(s, *side);
      for (const std::string& f : g.faults) ADD_FAILURE() << f;
      EXPECT_EQ(g.startOrder.size(), 8u) << "every later dot joins a cluster it touches";
    }
}

// The paper dots are the ones the screens are described by: the eight lowest thresholds
// start them, one each, and they then grow edge to edge, staying apart until half of the
// cell has turned. Every side that grows in turn (the paper dots of both screens, the ink
// dots of the 12 x 12 one) adds its dots one cluster at a time, in the order the clusters
// started, a round at a time.
TEST(ScreenGrowth, DotsGrowInTurn) {
  for (const Screen& s : kScreens)
    for (const Side* side : {&s.paper, &s.ink}) {
      if (!side->inTurn) continue;
      SCOPED_TRACE(std::string(s.name) + " " + side->name);
      const Growth g = Grow(s, *side);
      ASSERT_EQ(g.startOrder.size(), 8u);
      for (int k = 0; k < 8; ++k) EXPECT_EQ(g.startOrder[size_t(k)], k);
      EXPECT_GE(g.apartUntil, side->apartAtLeast);
      EXPECT_LE(g.widestSpread, 1) << "no dot a whole round ahead of another";
      EXPECT_EQ(g.outOfTurn, 0);
    }
}

// Thresholds 1 to 8 each occur once on the 16 x 16 screen: they are the eight dots' starts.
constexpr bool OnceEach(int from, int to) {
  for (int v = from; v <= to; ++v)
    if (screen_checks::Count(MonoScreen16, v) != 1) return false;
  return true;
}
static_assert(OnceEach(1, 8));

// A faulty growth must be caught: a matrix moved one dot off its lattice, one whose second
// paper dot starts midway between two paper dots, where an ink dot belongs, and one whose
// first two dots take their second dots in the wrong order.
TEST(ScreenGrowth, FindsFaultyGrowth) {
  static uint8_t shifted[12][12];
  static uint8_t between[12][12];
  static uint8_t swapped[16][16];
  for (int r = 0; r < 12; ++r)
    for (int c = 0; c < 12; ++c) {
      shifted[r][c] = MonoScreen12[r][(c + 1) % 12];
      between[r][c] = MonoScreen12[r][c];
    }
  // The dot holding the threshold of the given rank, counted from the lowest (a distinct
  // threshold each, as the ranks used here are).
  auto at = [](auto& m, int rank) -> uint8_t& {
    std::vector<uint8_t*> dots;
    for (auto& row : m)
      for (uint8_t& v : row) dots.push_back(&v);
    std::sort(dots.begin(), dots.end(), [](uint8_t* a, uint8_t* b) { return *a < *b; });
    return *dots[size_t(rank)];
  };
  std::swap(at(between, 1), at(between, 143));
  std::memcpy(swapped, MonoScreen16, sizeof swapped);
  std::swap(at(swapped, 8), at(swapped, 9));
  const Screen s1{"shifted", 12, [](int r) -> const uint8_t* { return shifted[r]; },
                  kScreens[1].paper, kScreens[1].ink};
  const Screen s2{"between", 12, [](int r) -> const uint8_t* { return between[r]; },
                  kScreens[1].paper, kScreens[1].ink};
  const Screen s3{"swapped", 16, [](int r) -> const uint8_t* { return swapped[r]; },
                  kScreens[0].paper, kScreens[0].ink};
  EXPECT_FALSE(Grow(s1, s1.paper).faults.empty());
  EXPECT_FALSE(Grow(s2, s2.paper).faults.empty());
  EXPECT_TRUE(Grow(s3, s3.paper).faults.empty());
  EXPECT_GT(Grow(s3, s3.paper).outOfTurn, 0);
}

// The extremes of each pair: black samples ink every dot, white ones none, and the tone
// tiles run from no ink (level 0) to full ink (level 255 on the 16 x 16 screen).
template <int N>
constexpr uint8_t Lowest(const uint8_t (&m)[N][N]) {
  uint8_t lo = 255;
  for (const auto& row : m)
    for (uint8_t v : row) lo = v < lo ? v : lo;
  return lo;
}
template <int N>
constexpr uint8_t Highest(const uint8_t (&m)[N][N]) {
  uint8_t hi = 0;
  for (const auto& row : m)
    for (uint8_t v : row) hi = v > hi ? v : hi;
  return hi;
}
static_assert(ToneCurve0[0] < Lowest(MonoScreen16) && ToneCurve0[255] >= Highest(MonoScreen16));
static_assert(ToneCurve1[0] < Lowest(MonoScreen12) && ToneCurve1[255] >= Highest(MonoScreen12));
static_assert(Lowest(MonoScreen16) == 1 && Highest(MonoScreen16) == 252);
static_assert(Lowest(MonoScreen12) == 1 && Highest(MonoScreen12) == 254);
static_assert(sizeof MonoScreen16 == 256 && sizeof MonoScreen12 == 144);

}  // namespace
}  // namespace tarn5
