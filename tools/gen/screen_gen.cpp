// screen_gen: the generator of the colour screen, a sketch of one for the monochrome
// screens, and a picture of how every screen's dots grow.
//
// The colour screen (colour/colour_screen16.h) is this program's output, `--colour-header`:
//
//   Thresholds = 32 x turn of the dot in its cluster + 2 x turn of the cluster's pair.
//   The clusters are eight dots each, on the 45-degree lattice spanned by (2, 2) and
//   (2, -2) (32 clusters per 16 x 16 cell). Each grows from a 2 x 2 core, then its four
//   arms, in the order kClusterGrowth gives; every cluster takes its k-th dot before any
//   takes its (k+1)-th. The two clusters half a cell apart (rows + 8, columns + 8) share
//   every threshold, and the 16 pairs take their turns in the order of the 4 x 4 ordered
//   dither (Bayer) matrix over the lattice. The printer's rows 0 and 7 fix the growth of the
//   cluster and 12 of the 16 turns; the rule gives them all, and the other rows.
//
// The monochrome screens (colour/halftone_screens.h) are not this program's output: their
// chosen rows are data. This program builds each by rule around the printer's own rows,
// so that the rule can be judged before any table is switched to it:
//
//   1. The printer's rows keep their values. A screen whose dots grow in pairs (the colour
//      screen) links each dot with its partner half a cell down and across; a pair takes one
//      threshold, and a printer's row fixes the pair.
//   2. A round spot splits the cell: a dot nearer a centre of the dots that grow first (the
//      lowest thresholds) than any centre of the other side belongs to the first half, the
//      rest to the second. Each dot belongs to the nearest centre of its half.
//   3. The dots grow in turn: round j takes the j-th nearest dot of every centre, the
//      centres in the order of their printer's thresholds (centres without one follow, by
//      place). The first half grows from its centres outwards, then the second from the rim
//      in, so that its centres come last and both ends of the ramp print compact dots.
//   4. The printer's dots keep their thresholds, which are their places in that order;
//      a free dot's place is the threshold its rank would take. Among dots as near their
//      centre, one that shares an edge with its dot comes first. The free dots, in the order
//      of their places, take the thresholds the printer's rows leave of the screen's set
//      (1 to 252 with 128 twice and 252 four times; 144 values spread evenly over 1 to 254;
//      the even values 0 to 254, each twice), lowest first.
//
// It writes, for each screen, a grey ramp as a PNG: 17 levels from no ink to full ink, each a
// square of 2 x 2 cells, the committed screen in the upper row and the one built here below
// (for the colour screen both are the rule's). With --tables it prints the matrices built
// here as C++ rows.
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "colour/colour_screen16.h"
#include "colour/halftone_screens.h"

namespace {

struct GivenRow {
  int row;
  std::vector<int> values;
};

struct ScreenDesign {
  const char* name;
  int n;
  int half;                  // half the lattice period, in dots
  int firstRow2, firstCol2;  // a centre of the first-growing dots, in doubled coordinates
  int otherRow2, otherCol2;  // a centre of the last-growing dots
  bool paired;               // dots (r, c) and (r + n/2, c + n/2) share each threshold
  bool inkBelowThreshold;    // ink where threshold < level (colour), else where level > 255 - t
  int lowest, highest, distinct;  // the thresholds' range and how many values they take
  std::vector<GivenRow> given;
  const uint8_t* committed;  // n x n, or null
};

using Matrix = std::vector<int>;  // n * n thresholds, row by row

int Wrap(int v, int m) { return ((v % m) + m) % m; }
int AxisGap(int a, int b, int n2) {
  const int d = Wrap(a - b, n2);
  return std::min(d, n2 - d);
}

// The centres of a 45-degree lattice through (row2, col2), doubled coordinates, one cell.
std::vector<std::pair<int, int>> Centres(int n, int half, int row2, int col2) {
  std::vector<std::pair<int, int>> points;
  for (int a = -n; a <= n; ++a)
    for (int b = -n; b <= n; ++b) {
      const std::pair<int, int> p{Wrap(row2 + 2 * half * (a + b), 2 * n),
                                  Wrap(col2 + 2 * half * (a - b), 2 * n)};
      if (std::find(points.begin(), points.end(), p) == points.end()) points.push_back(p);
    }
  std::sort(points.begin(), points.end());
  return points;
}

double Distance(int n, int r, int c, std::pair<int, int> p) {
  const double dr = AxisGap(2 * r + 1, p.first, 2 * n), dc = AxisGap(2 * c + 1, p.second, 2 * n);
  return std::sqrt(dr * dr + dc * dc);
}

// The threshold set of a screen: what its printer's rows and its stated structure fix.
std::vector<int> ThresholdSet(const ScreenDesign& s) {
  std::vector<int> set;
  if (s.paired) {
    for (int v = 0; v <= 254; v += 2) set.push_back(v);  // one per pair
  } else if (s.n == 16) {
    for (int v = 1; v <= 252; ++v) set.push_back(v);
    set.push_back(128);
    for (int k = 0; k < 3; ++k) set.push_back(252);
  } else {
    // Distinct values evenly spread from the lowest to the highest; each printer's value
    // takes the place of the nearest one, and any that then collide move to a free value.
    const int count = s.distinct;
    std::vector<int> ramp;
    for (int k = 0; k < count; ++k)
      ramp.push_back(s.lowest + int(std::lround(double(s.highest - s.lowest) * k / (count - 1))));
    std::vector<bool> used(256, false);
    for (const GivenRow& g : s.given)
      for (int v : g.values) {
        size_t nearest = 0;
        for (size_t i = 1; i < ramp.size(); ++i)
          if (std::abs(ramp[i] - v) < std::abs(ramp[nearest] - v)) nearest = i;
        ramp.erase(ramp.begin() + std::ptrdiff_t(nearest));
        set.push_back(v);
        used[size_t(v)] = true;
      }
    for (int v : ramp) {
      for (int d = 0; used[size_t(v)] && d < 256; ++d) {
        if (v + d <= s.highest && !used[size_t(v + d)])
          v += d;
        else if (v - d >= s.lowest && !used[size_t(v - d)])
          v -= d;
      }
      used[size_t(v)] = true;
      set.push_back(v);
    }
  }
  std::sort(set.begin(), set.end());
  return set;
}

// Whether threshold v belongs to round `round` of a side's growth with `dots` centres or
// an earlier one: the first side takes the set from the lowest, the other from the highest.
bool FitsRound(const std::vector<int>& whole, int v, size_t round, size_t dots, bool firstSide) {
  const size_t at = std::min(whole.size(), (round + 1) * dots) - 1;
  return firstSide ? v <= whole[at] : v >= whole[whole.size() - 1 - at];
}

Matrix Sketch(const ScreenDesign& s) {
  const int n = s.n, cells = n * n;
  const auto first = Centres(n, s.half, s.firstRow2, s.firstCol2);
  const auto other = Centres(n, s.half, s.otherRow2, s.otherCol2);

  Matrix m(static_cast<size_t>(cells), -1);
  for (const GivenRow& g : s.given)
    for (int c = 0; c < n; ++c) m[size_t(g.row * n + c)] = g.values[size_t(c)];
  auto partner = [&](int k) {
    return s.paired ? Wrap(k / n + n / 2, n) * n + Wrap(k % n + n / 2, n) : k;
  };
  if (s.paired)
    for (int k = 0; k < cells; ++k)
      if (m[size_t(k)] >= 0) m[size_t(partner(k))] = m[size_t(k)];

  // The whole set, a threshold for every dot, lowest first.
  std::vector<int> whole = ThresholdSet(s);
  if (s.paired) {
    std::vector<int> twice;
    for (int v : whole) twice.push_back(v), twice.push_back(v);
    whole = twice;
  }

  // The round spot of each dot: negative on the side of the first-growing dots.
  std::vector<double> spot(static_cast<size_t>(cells));
  auto nearestOf = [&](const std::vector<std::pair<int, int>>& centres, int k, double& d) {
    size_t nearest = 0;
    d = 1e9;
    for (size_t i = 0; i < centres.size(); ++i) {
      const double e = Distance(n, k / n, k % n, centres[i]);
      if (e < d - 1e-9) d = e, nearest = i;
    }
    return nearest;
  };
  for (int k = 0; k < cells; ++k) {
    double dFirst, dOther;
    nearestOf(first, k, dFirst);
    nearestOf(other, k, dOther);
    spot[size_t(k)] = dFirst - dOther;
  }

  // The dots of one side's half grow in turn round its centres: round j takes the j-th
  // nearest dot of every centre, the centres in the order of their printer's thresholds
  // (lowest first for the first-growing side, highest first for the other), a centre's
  // partner right after it.
  auto growInTurn = [&](const std::vector<std::pair<int, int>>& centres, bool firstSide) {
    std::vector<std::vector<int>> members(centres.size());
    std::vector<double> distance(static_cast<size_t>(cells));
    for (int k = 0; k < cells; ++k) {
      if ((spot[size_t(k)] <= 0) != firstSide) continue;
      members[nearestOf(centres, k, distance[size_t(k)])].push_back(k);
    }
    // Nearest first; among dots as near, one that shares an edge with the dots already
    // taken, then one the printer's rows place early on this side.
    auto touches = [&](const std::vector<int>& taken, int k) {
      for (int t : taken)
        if (AxisGap(2 * (t / n), 2 * (k / n), 2 * n) + AxisGap(2 * (t % n), 2 * (k % n), 2 * n) ==
            2)
          return true;
      return false;
    };
    for (auto& dot : members) {
      std::vector<int> taken;
      while (!dot.empty()) {
        size_t best = 0;
        for (size_t i = 1; i < dot.size(); ++i) {
          const int a = dot[i], b = dot[best];
          const double da = distance[size_t(a)], db = distance[size_t(b)];
          if (da < db - 1e-9) {
            best = i;
            continue;
          }
          if (da > db + 1e-9) continue;
          const bool ta = touches(taken, a), tb = touches(taken, b);
          if (ta != tb) {
            if (ta) best = i;
            continue;
          }
          const int va = m[size_t(a)], vb = m[size_t(b)];
          if (va >= 0 && vb >= 0) {
            if (firstSide ? va < vb : va > vb) best = i;
          } else if (va >= 0 || vb >= 0) {
            // A printer's dot goes first if its threshold belongs to this round.
            const bool fits =
                FitsRound(whole, va >= 0 ? va : vb, taken.size(), centres.size(), firstSide);
            if ((va >= 0) == fits) best = i;
          }
        }
        taken.push_back(dot[best]);
        dot.erase(dot.begin() + std::ptrdiff_t(best));
      }
      dot = taken;
    }
    auto key = [&](size_t i) {
      int best = firstSide ? 1000 : -1;
      for (int k : members[i])
        if (m[size_t(k)] >= 0)
          best = firstSide ? std::min(best, m[size_t(k)]) : std::max(best, m[size_t(k)]);
      return firstSide ? best : -best;
    };
    std::vector<size_t> turn(centres.size());
    for (size_t i = 0; i < turn.size(); ++i) turn[i] = i;
    std::stable_sort(turn.begin(), turn.end(), [&](size_t x, size_t y) { return key(x) < key(y); });
    if (s.paired) {
      std::vector<size_t> paired;
      std::vector<bool> seen(centres.size(), false);
      for (size_t i : turn) {
        if (seen[i]) continue;
        seen[i] = true;
        paired.push_back(i);
        const std::pair<int, int> twin{Wrap(centres[i].first + n, 2 * n),
                                       Wrap(centres[i].second + n, 2 * n)};
        for (size_t j = 0; j < centres.size(); ++j)
          if (!seen[j] && centres[j] == twin) seen[j] = true, paired.push_back(j);
      }
      turn = paired;
    }
    std::vector<int> order;
    for (size_t round = 0;; ++round) {
      bool any = false;
      for (size_t i : turn)
        if (round < members[i].size()) order.push_back(members[i][round]), any = true;
      if (!any) break;
    }
    return order;
  };
  // The first side's dots from their centres outwards, then the other side's from the rim
  // of their dots in to their centres, which turn last.
  std::vector<int> order = growInTurn(first, true);
  const std::vector<int> last = growInTurn(other, false);
  order.insert(order.end(), last.rbegin(), last.rend());

  // The free dots, in growing order, take what the printer's rows leave of the set.
  std::vector<int> free = ThresholdSet(s);
  std::vector<bool> fixedCell(static_cast<size_t>(cells));
  for (int k = 0; k < cells; ++k) fixedCell[size_t(k)] = m[size_t(k)] >= 0;
  for (int k = 0; k < cells; ++k) {
    if (!fixedCell[size_t(k)] || (s.paired && partner(k) < k)) continue;
    const auto at = std::find(free.begin(), free.end(), m[size_t(k)]);
    if (at != free.end()) free.erase(at);
  }
  // The printer's thresholds stand where they are in the growth: a dot's place is its own
  // threshold if the printer's rows give one, else the threshold its rank would take in
  // the whole set; the free dots take the free thresholds in the order of their places.
  std::vector<std::pair<int, size_t>> places;
  for (size_t rank = 0; rank < order.size(); ++rank) {
    const int k = order[rank];
    places.push_back({fixedCell[size_t(k)] ? m[size_t(k)] : whole[rank], rank});
  }
  std::stable_sort(places.begin(), places.end());
  size_t next = 0;
  for (const auto& place : places) {
    const int k = order[place.second];
    if (m[size_t(k)] >= 0) continue;
    if (next >= free.size()) break;
    m[size_t(k)] = free[next++];
    if (s.paired) m[size_t(partner(k))] = m[size_t(k)];
  }
  return m;
}

// The colour screen by its rule (see the banner).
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
      "#pragma once\n\n#include <cstdint>\n\nnamespace tarn5 {\n\n"
      "inline constexpr uint8_t ColourScreen16[16][16] = {\n");
  for (int r = 0; r < 16; ++r) {
    std::printf("    {");
    for (int c = 0; c < 16; ++c) std::printf("%s%d", c ? ", " : "", m[size_t(r * 16 + c)]);
    std::printf("},\n");
  }
  std::printf("};\n\n}  // namespace tarn5\n");
}

bool Ink(const ScreenDesign& s, int threshold, int level) {
  return s.inkBelowThreshold ? threshold < level : level > 255 - threshold;
}

// One 8-bit grey PNG: a row of 17 tiles per matrix, ink black.
bool WriteRamp(const std::string& path, const ScreenDesign& s, const std::vector<Matrix>& rows) {
  const int scale = 4, gap = 6, side = 2 * s.n * scale, levels = 17;
  const int width = gap + levels * (side + gap), height = gap + int(rows.size()) * (side + gap);
  std::vector<uint8_t> image(size_t(width) * size_t(height), 200);
  for (size_t row = 0; row < rows.size(); ++row)
    for (int l = 0; l < levels; ++l) {
      const int level = std::min(255, l * 16);
      const int x0 = gap + l * (side + gap), y0 = gap + int(row) * (side + gap);
      for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
          const int r = (y / scale) % s.n, c = (x / scale) % s.n;
          image[size_t(y0 + y) * size_t(width) + size_t(x0 + x)] =
              Ink(s, rows[row][size_t(r * s.n + c)], level) ? 0 : 255;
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

std::vector<ScreenDesign> Designs() {
  std::vector<ScreenDesign> designs(3);
  designs[0] = {
      .name = "MonoScreen16",
      .n = 16,
      .half = 4,
      .firstRow2 = 0,
      .firstCol2 = 0,
      .otherRow2 = 8,
      .otherCol2 = 0,
      .paired = false,
      .inkBelowThreshold = false,
      .lowest = 1,
      .highest = 252,
      .distinct = 252,
      .given = {{0, {9, 41, 168, 224, 250, 210, 83, 27, 11, 43, 170, 226, 248, 208, 81, 25}},
                {7, {4, 36, 163, 238, 246, 217, 90, 18, 2, 34, 161, 237, 245, 219, 92, 20}},
                {15, {1, 33, 160, 236, 244, 218, 91, 19, 3, 35, 162, 239, 247, 216, 89, 17}}},
      .committed = &tarn5::MonoScreen16[0][0]};
  designs[1] = {.name = "MonoScreen12",
                .n = 12,
                .half = 3,
                .firstRow2 = 3,
                .firstCol2 = 3,
                .otherRow2 = 3,
                .otherCol2 = 9,
                .paired = false,
                .inkBelowThreshold = false,
                .lowest = 1,
                .highest = 254,
                .distinct = 144,
                .given = {{0, {70, 84, 127, 191, 177, 134, 65, 79, 122, 185, 171, 129}},
                          {4, {208, 251, 166, 49, 7, 92, 210, 253, 168, 44, 1, 86}}},
                .committed = &tarn5::MonoScreen12[0][0]};
  // Ink grows from the lowest thresholds here: a colour sample is an ink amount.
  designs[2] = {
      .name = "ColourScreen16",
      .n = 16,
      .half = 4,
      .firstRow2 = 15,
      .firstCol2 = 3,
      .otherRow2 = 15,
      .otherCol2 = 11,
      .paired = true,
      .inkBelowThreshold = true,
      .lowest = 0,
      .highest = 254,
      .distinct = 128,
      .given = {{0, {182, 98, 66, 194, 186, 106, 74, 202, 180, 96, 64, 192, 184, 104, 72, 200}},
                {7, {128, 0, 32, 240, 136, 8, 40, 252, 130, 2, 34, 242, 138, 10, 42, 254}}},
      .committed = &tarn5::ColourScreen16[0][0]};
  return designs;
}

// What the screen's description fixes: the printer's rows, the range, the distinct values.
std::string Faults(const ScreenDesign& s, const Matrix& m) {
  std::string faults;
  for (const GivenRow& g : s.given)
    for (int c = 0; c < s.n; ++c)
      if (m[size_t(g.row * s.n + c)] != g.values[size_t(c)])
        faults += " row " + std::to_string(g.row) + " changed;";
  std::vector<int> sorted = m, wanted = ThresholdSet(s);
  if (s.paired) {
    std::vector<int> twice;
    for (int v : wanted) twice.push_back(v), twice.push_back(v);
    wanted = twice;
  }
  std::sort(sorted.begin(), sorted.end());
  if (sorted != wanted) faults += " the thresholds are not the screen's set;";
  if (sorted.front() != s.lowest || sorted.back() != s.highest)
    faults += " the thresholds run from " + std::to_string(sorted.front()) + " to " +
              std::to_string(sorted.back()) + ";";
  if (std::unique(sorted.begin(), sorted.end()) - sorted.begin() != s.distinct)
    faults += " not " + std::to_string(s.distinct) + " distinct values;";
  return faults;
}

void PrintTable(const ScreenDesign& s, const Matrix& m) {
  std::printf("inline constexpr uint8_t %s[%d][%d] = {\n", s.name, s.n, s.n);
  for (int r = 0; r < s.n; ++r) {
    std::printf("    {");
    for (int c = 0; c < s.n; ++c) std::printf("%s%d", c ? ", " : "", m[size_t(r * s.n + c)]);
    std::printf("},\n");
  }
  std::printf("};\n");
}

const char kHelp[] =
    "usage: screen_gen [--png-dir DIR] [--tables] [--colour-header]\n"
    "Builds the colour screen by its rule and sketches the monochrome screens by rule\n"
    "around the printer's own rows.\n"
    "  --colour-header  print colour/colour_screen16.h, the colour screen by its rule\n"
    "  --png-dir DIR  write DIR/<screen>.png: a grey ramp of 17 levels per screen, the\n"
    "                 committed screen above, the sketched one below\n"
    "  --tables       print the sketched matrices as C++ rows\n"
    "Without options it prints, for each screen, how many thresholds differ from the\n"
    "committed table. The monochrome tables are not switched to this output.\n";

}  // namespace

int main(int argc, char** argv) {
  std::string pngDir;
  bool tables = false;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
      std::fputs(kHelp, stdout);
      return 0;
    }
    if (!std::strcmp(argv[i], "--tables")) {
      tables = true;
    } else if (!std::strcmp(argv[i], "--colour-header")) {
      PrintColourHeader(ColourScreenByRule());
      return 0;
    } else if (!std::strcmp(argv[i], "--png-dir") && i + 1 < argc) {
      pngDir = argv[++i];
    } else {
      std::fprintf(stderr, "screen_gen: unknown argument \"%s\"\n%s", argv[i], kHelp);
      return 2;
    }
  }
  int status = 0;
  for (const ScreenDesign& s : Designs()) {
    const Matrix sketch = s.paired ? ColourScreenByRule() : Sketch(s);
    std::vector<Matrix> rows;
    if (s.committed) rows.emplace_back(s.committed, s.committed + s.n * s.n);
    rows.push_back(sketch);
    if (const std::string faults = Faults(s, sketch); !faults.empty()) {
      std::fprintf(stderr, "screen_gen: %s:%s\n", s.name, faults.c_str());
      status = 1;
    }
    if (tables) PrintTable(s, sketch);
    if (s.committed) {
      int differ = 0;
      for (int k = 0; k < s.n * s.n; ++k) differ += sketch[size_t(k)] != s.committed[k];
      std::fprintf(stderr, "%s: %d of %d thresholds differ from the committed table\n", s.name,
                   differ, s.n * s.n);
    } else {
      std::fprintf(stderr, "%s: no committed table\n", s.name);
    }
    if (!pngDir.empty()) {
      const std::string path = pngDir + "/" + s.name + ".png";
      if (!WriteRamp(path, s, rows)) {
        std::fprintf(stderr, "screen_gen: cannot write %s\n", path.c_str());
        status = 1;
      }
    }
  }
  return status;
}
