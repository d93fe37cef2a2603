// screen_gen: the generator of the three threshold screens, and a picture of how every
// screen's dots grow.
//
// All three screens are clustered dots that grow in turn: a cell holds eight clusters (the
// colour screen thirty-two, in sixteen pairs), every cluster grows along the same order of
// its dots, and every cluster takes its k-th dot before any takes its (k+1)-th. A screen is
// therefore fixed by the shape and growth order of one cluster, the order in which the
// clusters take their turns, and the map from a dot's place in the whole growth to its
// threshold. The printer's own rows fix much of each; the rule below gives the rest.
//
// MonoScreen16 (`--mono-header`, with MonoScreen12 into colour/mono_screens.h):
//   Clusters centred on the corners and centres of the four 8 x 8 quarters, the 45-degree
//   lattice (4a + 4b, 4a - 4b). A cluster owns the dots whose centres lie inside the diamond
//   |dy| + |dx| < 4 round its point, and the lower half of the diamond's rim (|dy| + |dx| = 4,
//   dy > 0): 32 dots, so that the eight clusters tile the cell. Place = turn + 8 x rank
//   (1 to 256); threshold = the place up to 128, the place - 1 above it, at most 252 (so 128
//   twice and 252 four times). The printer's rows fix all eight turns and 16 of the 32 ranks.
// MonoScreen12:
//   3 x 3 blocks in a checkerboard: the paper blocks centred on (1, 1) + (3a + 3b, 3a - 3b),
//   the 45-degree lattice of period 6, and the ink blocks between them. The paper side grows
//   from the lowest thresholds, the ink side from the highest: place = turn + 8 x rank
//   (1 to 72) for a paper dot, 145 - (turn + 8 x rank) for an ink dot. Both sides' blocks
//   grow along the same order of their nine dots. The printer's rows fix six ranks and four
//   turns of each side, and the thresholds at 24 places; the thresholds run straight between
//   those places (halves up), from 1 at place 1 to 254 at place 144.
// What the printer's rows leave open:
//   - the free ranks of a cluster go to its free dots nearest its point first, dots as near
//     in clockwise order from twelve o'clock;
//   - each free turn goes to the free cluster farthest from the cluster of the turn before it
//     (for the first turn, the turn after it), clusters as far in reading order.
//
// ColourScreen16 (`--colour-header`, colour/colour_screen16.h):
//   Thresholds = 32 x turn of the dot in its cluster + 2 x turn of the cluster's pair.
//   The clusters are eight dots each, on the 45-degree lattice spanned by (2, 2) and
//   (2, -2) (32 clusters per 16 x 16 cell). Each grows from a 2 x 2 core, then its four
//   arms, in the order kClusterGrowth gives; every cluster takes its k-th dot before any
//   takes its (k+1)-th. The two clusters half a cell apart (rows + 8, columns + 8) share
//   every threshold, and the 16 pairs take their turns in the order of the 4 x 4 ordered
//   dither (Bayer) matrix over the lattice. The printer's rows 0 and 7 fix the growth of the
//   cluster and 12 of the 16 turns; the rule gives them all, and the other rows.
//
// Without an option it checks that the committed tables are the rule's and that the rule
// keeps the printer's rows; with --png-dir it draws every screen's dot growth.
#include <png.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "colour/colour_screen16.h"
#include "colour/mono_screens.h"

namespace {

using Matrix = std::vector<int>;  // n * n thresholds, row by row

int Wrap(int v, int m) { return ((v % m) + m) % m; }
// The signed gap from b to a on a ring of m, in (-m/2, m/2].
int Gap(int a, int b, int m) {
  const int d = Wrap(a - b, m);
  return d > m / 2 ? d - m : d;
}

struct Offset {
  int dr, dc;  // the dot dr rows below and dc columns right of the cluster's reference dot
};
struct FixedRank {
  int rank;
  Offset at;
};
struct FixedTurn {
  int turn;
  int row, column;  // the cluster's point
};

// The printer's rows.
struct GivenRow {
  int row;
  std::vector<int> values;
};
const std::vector<GivenRow> kGiven16 = {
    {0, {9, 41, 168, 224, 250, 210, 83, 27, 11, 43, 170, 226, 248, 208, 81, 25}},
    {7, {4, 36, 163, 238, 246, 217, 90, 18, 2, 34, 161, 237, 245, 219, 92, 20}},
    {15, {1, 33, 160, 236, 244, 218, 91, 19, 3, 35, 162, 239, 247, 216, 89, 17}}};
const std::vector<GivenRow> kGiven12 = {
    {0, {70, 84, 127, 191, 177, 134, 65, 79, 122, 185, 171, 129}},
    {4, {208, 251, 166, 49, 7, 92, 210, 253, 168, 44, 1, 86}}};

// Ranks a cluster's dots: the fixed ones where the printer's rows put them, the others in the
// free ranks, nearest the centre first, then clockwise from twelve o'clock. `centre2` gives
// a dot's centre from the cluster's centre in half dots (rows down, columns right).
std::vector<Offset> GrowthOrder(const std::vector<Offset>& dots,
                                const std::vector<FixedRank>& fixed,
                                std::pair<int, int> (*centre2)(Offset)) {
  std::vector<Offset> order(dots.size(), Offset{99, 99});
  std::vector<bool> taken(dots.size(), false);
  auto same = [](Offset a, Offset b) { return a.dr == b.dr && a.dc == b.dc; };
  for (const FixedRank& f : fixed) {
    order[size_t(f.rank)] = f.at;
    for (size_t i = 0; i < dots.size(); ++i)
      if (same(dots[i], f.at)) taken[i] = true;
  }
  std::vector<Offset> free;
  for (size_t i = 0; i < dots.size(); ++i)
    if (!taken[i]) free.push_back(dots[i]);
  auto key = [&](Offset o) {
    const auto [y, x] = centre2(o);
    // Clockwise from twelve o'clock with rows growing downwards.
    double angle = std::atan2(double(x), double(-y));
    if (angle < 0) angle += 2 * M_PI;
    return std::pair<int, double>{y * y + x * x, angle};
  };
  std::stable_sort(free.begin(), free.end(), [&](Offset a, Offset b) { return key(a) < key(b); });
  size_t next = 0;
  for (Offset& o : order)
    if (o.dr == 99) o = free[next++];
  return order;
}

// Gives each cluster (by its point) its turn: the fixed ones, then each free turn to the free
// cluster farthest from the cluster of the turn before it (the turn after it for the first).
std::vector<int> Turns(const std::vector<std::pair<int, int>>& points,
                       const std::vector<FixedTurn>& fixed, int n) {
  std::vector<int> turnOf(points.size(), 0);
  std::vector<int> pointOfTurn(points.size() + 1, -1);
  for (const FixedTurn& f : fixed)
    for (size_t i = 0; i < points.size(); ++i)
      if (points[i].first == f.row && points[i].second == f.column)
        turnOf[i] = f.turn, pointOfTurn[size_t(f.turn)] = int(i);
  auto distance2 = [&](size_t a, size_t b) {
    const int dr = Gap(points[a].first, points[b].first, n),
              dc = Gap(points[a].second, points[b].second, n);
    return dr * dr + dc * dc;
  };
  for (size_t t = 1; t <= points.size(); ++t) {
    if (pointOfTurn[t] >= 0) continue;
    int beside = t > 1 ? pointOfTurn[t - 1] : pointOfTurn[t + 1];
    size_t best = points.size();
    for (size_t i = 0; i < points.size(); ++i) {
      if (turnOf[i] != 0) continue;
      if (best == points.size() ||
          (beside >= 0 && distance2(i, size_t(beside)) > distance2(best, size_t(beside))))
        best = i;
    }
    turnOf[best] = int(t);
    pointOfTurn[t] = int(best);
  }
  return turnOf;
}

// MonoScreen16 ------------------------------------------------------------------------------

constexpr int kLattice16 = 4;  // a point every (4, 4) and (4, -4)

// Dot (r, c) lies in the cluster of point (pr, pc) when its centre is inside the diamond
// round the point, or on the lower half of its rim.
bool Owns16(int pr, int pc, int r, int c) {
  const int y2 = 2 * Gap(r, pr, 16) + 1, x2 = 2 * Gap(c, pc, 16) + 1;
  const int l1 = std::abs(y2) + std::abs(x2);
  return l1 < 2 * kLattice16 || (l1 == 2 * kLattice16 && y2 > 0);
}

std::pair<int, int> Centre16(Offset o) { return {2 * o.dr + 1, 2 * o.dc + 1}; }

// Offsets from the dot below and right of the point.
const std::vector<FixedRank> kRanks16 = {
    {0, {-1, 0}},  {1, {0, 0}},    {2, {-1, -1}}, {3, {0, -1}}, {4, {-1, 1}},  {5, {0, 1}},
    {10, {0, -2}}, {11, {-1, -2}}, {20, {-1, 2}}, {21, {0, 2}}, {26, {0, -3}}, {27, {-1, -3}},
    {28, {0, 3}},  {29, {3, -1}},  {30, {3, 0}},  {31, {0, -4}}};
const std::vector<FixedTurn> kTurns16 = {{1, 0, 0},  {2, 8, 8},  {3, 0, 8}, {4, 8, 0},
                                         {5, 12, 4}, {6, 4, 12}, {7, 4, 4}, {8, 12, 12}};

int Threshold16(int place) { return place <= 128 ? place : std::min(place - 1, 252); }

std::vector<std::pair<int, int>> Points16() {
  std::vector<std::pair<int, int>> points;
  for (int r = 0; r < 16; r += kLattice16)
    for (int c = 0; c < 16; c += kLattice16)
      if ((r / kLattice16 + c / kLattice16) % 2 == 0) points.push_back({r, c});
  return points;
}

std::vector<Offset> Cluster16() {
  std::vector<Offset> dots;
  for (int r = 0; r < 16; ++r)
    for (int c = 0; c < 16; ++c)
      if (Owns16(0, 0, r, c)) dots.push_back({Gap(r, 0, 16), Gap(c, 0, 16)});
  return dots;
}

Matrix MonoScreen16ByRule() {
  const auto points = Points16();
  const auto order = GrowthOrder(Cluster16(), kRanks16, Centre16);
  const auto turns = Turns(points, kTurns16, 16);
  Matrix m(256, -1);
  for (size_t p = 0; p < points.size(); ++p)
    for (size_t rank = 0; rank < order.size(); ++rank) {
      const int r = Wrap(points[p].first + order[rank].dr, 16),
                c = Wrap(points[p].second + order[rank].dc, 16);
      if (m[size_t(r * 16 + c)] >= 0 || !Owns16(points[p].first, points[p].second, r, c)) {
        std::fprintf(stderr, "screen_gen: MonoScreen16's clusters do not tile the cell\n");
        std::exit(1);
      }
      m[size_t(r * 16 + c)] = Threshold16(turns[p] + 8 * int(rank));
    }
  return m;
}

// MonoScreen12 ------------------------------------------------------------------------------

std::pair<int, int> Centre12(Offset o) { return {2 * o.dr, 2 * o.dc}; }

// Offsets from the block's centre dot; both sides alike.
const std::vector<FixedRank> kRanks12 = {{0, {0, 0}},  {3, {0, -1}}, {4, {-1, -1}},
                                         {5, {-1, 0}}, {6, {0, 1}},  {8, {-1, 1}}};
const std::vector<FixedTurn> kPaperTurns12 = {{1, 4, 10}, {4, 4, 4}, {5, 1, 7}, {8, 1, 1}};
const std::vector<FixedTurn> kInkTurns12 = {{2, 4, 7}, {3, 4, 1}, {4, 1, 4}, {8, 1, 10}};

bool PaperBlock12(int r, int c) { return (r / 3 + c / 3) % 2 == 0; }

std::vector<std::pair<int, int>> Points12(bool paper) {
  std::vector<std::pair<int, int>> points;
  for (int r = 1; r < 12; r += 3)
    for (int c = 1; c < 12; c += 3)
      if (PaperBlock12(r, c) == paper) points.push_back({r, c});
  return points;
}

// The place of every dot in the whole growth, 1 to 144.
std::vector<int> Places12() {
  std::vector<Offset> block;
  for (int dr = -1; dr <= 1; ++dr)
    for (int dc = -1; dc <= 1; ++dc) block.push_back({dr, dc});
  const auto order = GrowthOrder(block, kRanks12, Centre12);
  std::vector<int> place(144, 0);
  for (bool paper : {true, false}) {
    const auto points = Points12(paper);
    const auto turns = Turns(points, paper ? kPaperTurns12 : kInkTurns12, 12);
    for (size_t p = 0; p < points.size(); ++p)
      for (size_t rank = 0; rank < order.size(); ++rank) {
        const int r = points[p].first + order[rank].dr, c = points[p].second + order[rank].dc;
        const int side = turns[p] + 8 * int(rank);
        place[size_t(r * 12 + c)] = paper ? side : 145 - side;
      }
  }
  return place;
}

Matrix MonoScreen12ByRule() {
  const std::vector<int> place = Places12();
  // The printer's thresholds at their places, and the two ends.
  std::vector<std::pair<int, int>> anchors = {{1, 1}, {144, 254}};
  for (const GivenRow& g : kGiven12)
    for (int c = 0; c < 12; ++c)
      anchors.push_back({place[size_t(g.row * 12 + c)], g.values[size_t(c)]});
  std::sort(anchors.begin(), anchors.end());
  anchors.erase(std::unique(anchors.begin(), anchors.end()), anchors.end());
  std::vector<int> threshold(145, 0);
  for (size_t i = 0; i + 1 < anchors.size(); ++i) {
    const auto [p0, t0] = anchors[i];
    const auto [p1, t1] = anchors[i + 1];
    if (p1 == p0 || t1 - t0 < p1 - p0) {
      std::fprintf(stderr, "screen_gen: MonoScreen12's places %d and %d do not fit\n", p0, p1);
      std::exit(1);
    }
    for (int p = p0; p <= p1; ++p)
      threshold[size_t(p)] = t0 + (2 * (t1 - t0) * (p - p0) + (p1 - p0)) / (2 * (p1 - p0));
  }
  Matrix m(144);
  for (size_t k = 0; k < 144; ++k) m[k] = threshold[size_t(place[k])];
  return m;
}

// ColourScreen16 ----------------------------------------------------------------------------

// Dot k of a cluster, as (row, column) from the cluster's first dot: the 2 x 2 core, then
// the arms left, above, right and below.
constexpr int kClusterGrowth[8][2] = {{0, 0},  {0, 1},  {1, 1}, {1, 0},
                                      {0, -1}, {-1, 1}, {1, 2}, {2, 0}};
// The first dot of one cluster; the others lie at every (2a + 2b, 2a - 2b) from it.
constexpr int kFirstClusterRow = -1, kFirstClusterColumn = 1;
constexpr int kBayer4[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

bool OnClusterLattice(int row, int column) {
  return Wrap(row, 2) == 0 && Wrap(column, 2) == 0 && Wrap((row + column) / 2, 2) == 0;
}

Matrix ColourScreenByRule() {
  Matrix m(256, -1);
  for (int r = 0; r < 16; ++r)
    for (int c = 0; c < 16; ++c)
      for (int k = 0; k < 8; ++k) {
        const int firstRow = r - kClusterGrowth[k][0], firstColumn = c - kClusterGrowth[k][1];
        if (!OnClusterLattice(firstRow - kFirstClusterRow, firstColumn - kFirstClusterColumn))
          continue;
        // The cluster's place on the lattice, (a, b) modulo 4: a pair shares it.
        const int p = (firstRow - kFirstClusterRow) / 2,
                  q = (firstColumn - kFirstClusterColumn) / 2;
        const int a = Wrap((p + q) / 2, 4), b = Wrap((p - q) / 2, 4);
        m[size_t(r * 16 + c)] = 32 * k + 2 * kBayer4[(a + 2) % 4][Wrap(2 - b, 4)];
        break;
      }
  return m;
}

// Output ------------------------------------------------------------------------------------

void PrintRows(const char* name, int n, const Matrix& m) {
  std::printf("inline constexpr uint8_t %s[%d][%d] = {\n", name, n, n);
  for (int r = 0; r < n; ++r) {
    std::printf("    {");
    for (int c = 0; c < n; ++c) std::printf("%s%d", c ? ", " : "", m[size_t(r * n + c)]);
    std::printf("},\n");
  }
  std::printf("};\n");
}

void PrintColourHeader(const Matrix& m) {
  std::printf(
      "// The colour screen: 16 x 16 thresholds, read as [row mod 16][column mod 16]; a dot takes\n"
      "// ink where threshold < ink amount. The even values 0 to 254, each twice.\n"
      "//\n"
      "// Generated by tools/gen/screen_gen.cpp (build/release/gen/screen_gen --colour-header);\n"
      "// do not edit. The rule is in the generator's banner: clusters of eight dots on a\n"
      "// 45-degree lattice, each growing from a 2 x 2 core, every cluster a dot at a time in\n"
      "// turn, the two clusters half a cell apart sharing each threshold. Rows 0 and 7 are the\n"
      "// printer's own; colour/halftone_screens.h holds the table to them and to its\n"
      "// structure at build time.\n"
      "#pragma once\n\n#include <cstdint>\n\nnamespace tarn5 {\n\n");
  PrintRows("ColourScreen16", 16, m);
  std::printf("\n}  // namespace tarn5\n");
}

void PrintMonoHeader(const Matrix& m16, const Matrix& m12) {
  std::printf(
      "// The monochrome screens, read as [row mod N][column mod N]: a sample of lightness v\n"
      "// stays paper where ToneCurve[v] >= threshold, and a tone tile of level L inks a dot\n"
      "// where L > 255 - threshold.\n"
      "//\n"
      "// Generated by tools/gen/screen_gen.cpp (build/release/gen/screen_gen --mono-header);\n"
      "// do not edit. The rule is in the generator's banner: eight clusters per cell on a\n"
      "// 45-degree lattice, every cluster growing along the same order of its dots, each\n"
      "// taking its next dot in turn. The printer's rows (0, 7 and 15 of the 16 x 16 screen,\n"
      "// 0 and 4 of the 12 x 12 one) fix much of the rule; colour/halftone_screens.h holds\n"
      "// the tables to those rows, their ranges and their counts at build time.\n"
      "#pragma once\n\n#include <cstdint>\n\nnamespace tarn5 {\n\n"
      "// Paper dots round the corners and centres of the four 8 x 8 quarters; thresholds 1 to\n"
      "// 252 (128 twice, 252 four times); 1 to 8 start the eight dots.\n");
  PrintRows("MonoScreen16", 16, m16);
  std::printf(
      "\n// Paper dots in the 3 x 3 blocks round (1, 1) + (3a + 3b, 3a - 3b), ink dots in the\n"
      "// blocks between; 144 distinct thresholds from 1 to 254.\n");
  PrintRows("MonoScreen12", 12, m12);
  std::printf("\n}  // namespace tarn5\n");
}

struct Picture {
  const char* name;
  int n;
  bool inkBelowThreshold;  // ink where threshold < level (colour), else where level > 255 - t
  Matrix thresholds;
};

bool Ink(const Picture& s, int threshold, int level) {
  return s.inkBelowThreshold ? threshold < level : level > 255 - threshold;
}

// One 8-bit grey PNG, ink black: above, a ramp from no ink (level 0) at the left to full ink
// (255) at the right, each dot of the screen drawn as a square of 3 x 3 pixels; below, 17
// steps of 16 levels, each a square of 2 x 2 cells.
bool WriteRamp(const std::string& path, const Picture& s) {
  const int scale = 3, gap = 6, levels = 17, side = 2 * s.n * scale;
  const int width = gap + levels * (side + gap);
  const int rampDots = (width - 2 * gap) / scale, rampRows = 2 * s.n;
  const int height = gap + rampRows * scale + gap + side + gap;
  std::vector<uint8_t> image(size_t(width) * size_t(height), 200);
  auto put = [&](int x, int y, bool ink) {
    image[size_t(y) * size_t(width) + size_t(x)] = ink ? 0 : 255;
  };
  for (int y = 0; y < rampRows * scale; ++y)
    for (int x = 0; x < rampDots * scale; ++x) {
      const int r = y / scale, c = x / scale;
      const int level = (255 * c + (rampDots - 1) / 2) / (rampDots - 1);
      put(gap + x, gap + y, Ink(s, s.thresholds[size_t((r % s.n) * s.n + c % s.n)], level));
    }
  const int stepsTop = gap + rampRows * scale + gap;
  for (int l = 0; l < levels; ++l) {
    const int level = std::min(255, l * 16);
    const int x0 = gap + l * (side + gap);
    for (int y = 0; y < side; ++y)
      for (int x = 0; x < side; ++x) {
        const int r = (y / scale) % s.n, c = (x / scale) % s.n;
        put(x0 + x, stepsTop + y, Ink(s, s.thresholds[size_t(r * s.n + c)], level));
      }
  }
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_GRAY,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) png_write_row(png, image.data() + size_t(y) * size_t(width));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(f) == 0;
}

// Where a screen built by the rule parts from the printer's rows or from the committed table.
std::string Faults(const char* name, int n, const Matrix& rule, const uint8_t* committed,
                   const std::vector<GivenRow>& given) {
  std::string faults;
  for (const GivenRow& g : given)
    for (int c = 0; c < n; ++c)
      if (rule[size_t(g.row * n + c)] != g.values[size_t(c)]) {
        faults += std::string(name) + ": the rule changes the printer's row " +
                  std::to_string(g.row) + "\n";
        break;
      }
  int differ = 0;
  for (int k = 0; k < n * n; ++k) differ += rule[size_t(k)] != committed[k];
  if (differ)
    faults += std::string(name) + ": " + std::to_string(differ) + " of " + std::to_string(n * n) +
              " committed thresholds are not the rule's; regenerate\n";
  return faults;
}

const char kHelp[] =
    "usage: screen_gen [--png-dir DIR] [--mono-header | --colour-header]\n"
    "Builds the three threshold screens by their rule (see the banner of\n"
    "tools/gen/screen_gen.cpp).\n"
    "  --mono-header    print colour/mono_screens.h, MonoScreen16 and MonoScreen12\n"
    "  --colour-header  print colour/colour_screen16.h, ColourScreen16\n"
    "  --png-dir DIR    write DIR/<screen>.png for each screen: a grey ramp from no ink to\n"
    "                   full ink through the screen, and 17 steps of 16 levels\n"
    "Without a header option it checks that the committed tables are the rule's and keep\n"
    "the printer's rows, and fails (status 1) when they are not.\n";

}  // namespace

int main(int argc, char** argv) {
  std::string pngDir;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
      std::fputs(kHelp, stdout);
      return 0;
    }
    if (!std::strcmp(argv[i], "--colour-header")) {
      PrintColourHeader(ColourScreenByRule());
      return 0;
    }
    if (!std::strcmp(argv[i], "--mono-header")) {
      PrintMonoHeader(MonoScreen16ByRule(), MonoScreen12ByRule());
      return 0;
    }
    if (!std::strcmp(argv[i], "--png-dir") && i + 1 < argc) {
      pngDir = argv[++i];
    } else {
      std::fprintf(stderr, "screen_gen: unknown argument \"%s\"\n%s", argv[i], kHelp);
      return 2;
    }
  }
  const std::vector<Picture> screens = {{"MonoScreen16", 16, false, MonoScreen16ByRule()},
                                        {"MonoScreen12", 12, false, MonoScreen12ByRule()},
                                        {"ColourScreen16", 16, true, ColourScreenByRule()}};
  std::string faults =
      Faults("MonoScreen16", 16, screens[0].thresholds, &tarn5::MonoScreen16[0][0], kGiven16) +
      Faults("MonoScreen12", 12, screens[1].thresholds, &tarn5::MonoScreen12[0][0], kGiven12) +
      Faults("ColourScreen16", 16, screens[2].thresholds, &tarn5::ColourScreen16[0][0], {});
  int status = faults.empty() ? 0 : 1;
  std::fputs(faults.c_str(), stderr);
  if (!pngDir.empty())
    for (const Picture& s : screens) {
      const std::string path = pngDir + "/" + s.name + ".png";
      if (!WriteRamp(path, s)) {
        std::fprintf(stderr, "screen_gen: cannot write %s\n", path.c_str());
        status = 1;
      } else {
        std::printf("%s: dot growth in %s\n", s.name, path.c_str());
      }
    }
  return status;
}
