// instruction_pages_gen: draws the driver's three instruction pages, the side files
// driver/tarn5le.hlp (manual duplex, long edge), driver/tarn5se.hlp (manual duplex, short
// edge) and driver/tarn5bo.hlp (booklet), printed in front of a two-pass job. Run from the
// repository root:
//
//   build/release/gen/instruction_pages_gen --out driver
//
// Each page is one A4 sheet at 600 dpi: a title, a row of pictures of the steps (the stack
// taken out of the output tray, turned, put back into the manual feed; for the booklet also
// the fold), and a few lines of text. The pictures are filled polygons, rectangles and lines;
// the text is glyphs rendered one bit deep by FreeType from a DejaVu font, downloaded once per
// character and drawn with glyph commands. Each file is a list of records [u32 length]
// [u32 tag 0][display-list bytes], little-endian, as the replay reads them. The drawing uses
// no trigonometry, so the bytes depend only on the font and the FreeType version.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dltext/dl_writer.h"
#include "include/byte_order.h"

namespace {

using tarn5::tools::DisplayListWriter;

// The printable part of A4 at 600 dpi, in the page's rows and dots.
constexpr int kPageRows = 6814, kPageDots = 4768;
constexpr int kMargin = 300;

constexpr uint32_t kBlack = 0x81000000;
constexpr uint32_t kWhite = 0x81FF0000;
constexpr uint32_t kLightGrey = 0x81D80000;
constexpr uint32_t kMidGrey = 0x81A00000;
constexpr uint32_t kDarkGrey = 0x81600000;
constexpr uint32_t kAccent = 0x870030D0;  // an orange red: red in the low byte

constexpr uint8_t kRopPatternCopy = 0xF0;
constexpr uint8_t kRopText = 0xB8;  // the brush where the glyph has ink, the page elsewhere

struct Point {
  double row, col;
};

// One page's display list, with the glyphs it has downloaded.
class Page {
 public:
  explicit Page(FT_Face body, FT_Face bold) : body_(body), bold_(bold) {}

  DisplayListWriter& dl() { return dl_; }
  bool ok() const { return ok_; }

  void Colour(uint32_t colour) { dl_.SetRopColour(kRopPatternCopy, colour); }

  void Rect(int row, int col, int rows, int dots) {
    Clip(row, col, rows, dots);
    if (rows <= 0 || dots <= 0) return;
    dl_.SetRow(uint16_t(row));
    dl_.SetColumn(uint16_t(col));
    dl_.FillRect(uint16_t(rows), uint16_t(dots));
  }

  void Frame(int row, int col, int rows, int dots, int thick) {
    Rect(row, col, thick, dots);
    Rect(row + rows - thick, col, thick, dots);
    Rect(row, col, rows, thick);
    Rect(row, col + dots - thick, rows, thick);
  }

  // A convex polygon, row by row: each row's span is the dots whose centres lie inside.
  void Polygon(const std::vector<Point>& p) {
    double top = p[0].row, bottom = p[0].row;
    for (const Point& q : p) top = std::min(top, q.row), bottom = std::max(bottom, q.row);
    for (int row = int(std::ceil(top - 0.5)); row + 0.5 <= bottom; ++row) {
      const double y = row + 0.5;
      double left = 1e9, right = -1e9;
      for (std::size_t i = 0; i < p.size(); ++i) {
        const Point a = p[i], b = p[(i + 1) % p.size()];
        if ((y < a.row && y < b.row) || (y > a.row && y > b.row)) continue;
        if (a.row == b.row) {
          left = std::min({left, a.col, b.col});
          right = std::max({right, a.col, b.col});
          continue;
        }
        const double x = a.col + (y - a.row) * (b.col - a.col) / (b.row - a.row);
        left = std::min(left, x);
        right = std::max(right, x);
      }
      const int first = int(std::ceil(left - 0.5)), last = int(std::floor(right - 0.5));
      if (last >= first) Rect(row, first, 1, last - first + 1);
    }
  }

  void Disc(double row, double col, double radius) {
    for (int r = int(std::ceil(row - radius)); r < row + radius; ++r) {
      const double dy = r + 0.5 - row;
      if (dy * dy >= radius * radius) continue;
      const double half = std::sqrt(radius * radius - dy * dy);
      const int first = int(std::ceil(col - half - 0.5)), last = int(std::floor(col + half - 0.5));
      if (last >= first) Rect(r, first, 1, last - first + 1);
    }
  }

  // A straight stroke of the given width, as a quadrilateral.
  void Stroke(Point a, Point b, double width) {
    const double dr = b.row - a.row, dc = b.col - a.col;
    const double length = std::sqrt(dr * dr + dc * dc);
    if (length == 0) return;
    const double nr = -dc / length * width / 2, nc = dr / length * width / 2;
    Polygon({{a.row + nr, a.col + nc},
             {b.row + nr, b.col + nc},
             {b.row - nr, b.col - nc},
             {a.row - nr, a.col - nc}});
  }

  // A path of strokes with round joints, ending in an arrowhead at its last point.
  void Arrow(const std::vector<Point>& path, double width) {
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
      Point end = path[i + 1];
      if (i + 2 == path.size()) end = Back(path[i], path[i + 1], width * 2.5);
      Stroke(path[i], end, width);
      if (i > 0) Disc(path[i].row, path[i].col, width / 2);
    }
    const Point tip = path.back(), from = path[path.size() - 2];
    const double dr = tip.row - from.row, dc = tip.col - from.col;
    const double length = std::sqrt(dr * dr + dc * dc);
    const double ur = dr / length, uc = dc / length, head = width * 3.2;
    const Point base{tip.row - ur * head, tip.col - uc * head};
    Polygon({tip,
             {base.row - uc * head * 0.6, base.col + ur * head * 0.6},
             {base.row + uc * head * 0.6, base.col - ur * head * 0.6}});
  }

  // A thin line with the line commands, solid or in a dash style.
  void Line(int row0, int col0, int row1, int col1, uint8_t style = 0) {
    dl_.SetPenStyle(style);
    dl_.SetRow(uint16_t(row0));
    dl_.SetColumn(uint16_t(col0));
    dl_.LineTo(uint16_t(row1), uint16_t(col1));
    dl_.SetPenStyle(0);
  }

  // A thin frame drawn with the line commands.
  void LineFrame(int row, int col, int rows, int dots) {
    dl_.SetPenStyle(0);
    dl_.SetRow(uint16_t(row));
    dl_.SetColumn(uint16_t(col));
    dl_.LineTo(uint16_t(row), uint16_t(col + dots - 1));
    dl_.LineTo(uint16_t(row + rows - 1), uint16_t(col + dots - 1));
    dl_.LineTo(uint16_t(row + rows - 1), uint16_t(col));
    dl_.LineTo(uint16_t(row), uint16_t(col));
  }

  // Text with its top-left corner's baseline at `baseline`; returns the column after it.
  int Text(int baseline, int col, std::string_view text, bool boldFace, int pixels,
           uint32_t colour = kBlack) {
    FT_Face face = boldFace ? bold_ : body_;
    if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixels)) != 0) return ok_ = false, col;
    dl_.SetRopColour(kRopText, colour);
    double pen = col;
    for (char c : text) {
      const auto key = std::make_pair(std::make_pair(boldFace, pixels), c);
      auto found = glyphs_.find(key);
      if (found == glyphs_.end()) found = glyphs_.emplace(key, Load(face, c)).first;
      const GlyphInfo& g = found->second;
      if (g.slot >= 0) {
        dl_.SetRow(uint16_t(baseline - g.top));
        dl_.SetColumn(uint16_t(int(std::lround(pen)) + g.left));
        dl_.GlyphDraw(uint16_t(g.slot));
      }
      pen += g.advance;
    }
    return int(std::lround(pen));
  }

 private:
  struct GlyphInfo {
    int slot = -1;  // -1: nothing to draw (a space)
    int top = 0, left = 0;
    double advance = 0;
  };

  static void Clip(int& row, int& col, int& rows, int& dots) {
    if (row < 0) rows += row, row = 0;
    if (col < 0) dots += col, col = 0;
    rows = std::min(rows, kPageRows - row);
    dots = std::min(dots, kPageDots - col);
  }

  static Point Back(Point from, Point to, double by) {
    const double dr = to.row - from.row, dc = to.col - from.col;
    const double length = std::sqrt(dr * dr + dc * dc);
    if (length <= by) return from;
    return {to.row - dr / length * by, to.col - dc / length * by};
  }

  GlyphInfo Load(FT_Face face, char c) {
    GlyphInfo info;
    if (FT_Load_Char(face, FT_ULong(static_cast<unsigned char>(c)),
                     FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) != 0) {
      ok_ = false;
      return info;
    }
    const FT_GlyphSlot g = face->glyph;
    info.advance = double(g->advance.x) / 64.0;
    const FT_Bitmap& bm = g->bitmap;
    if (bm.rows == 0 || bm.width == 0) return info;
    if (bm.pixel_mode != FT_PIXEL_MODE_MONO) return ok_ = false, info;
    const std::size_t words = (bm.width + 31) / 32;
    std::vector<uint8_t> image(bm.rows * words * 4, 0);
    for (unsigned r = 0; r < bm.rows; ++r)
      std::memcpy(&image[r * words * 4], bm.buffer + std::ptrdiff_t(r) * bm.pitch,
                  (bm.width + 7) / 8);
    info.slot = nextSlot_++;
    info.top = g->bitmap_top;
    info.left = g->bitmap_left;
    if (!dl_.GlyphDownload(uint16_t(info.slot), uint16_t(bm.rows), uint16_t(bm.width), image))
      ok_ = false;
    return info;
  }

  FT_Face body_, bold_;
  DisplayListWriter dl_;
  std::map<std::pair<std::pair<bool, int>, char>, GlyphInfo> glyphs_;
  int nextSlot_ = 0;
  bool ok_ = true;
};

// ---- the pictures ---------------------------------------------------------------------

// A sheet of paper, white with a black border; a printed one carries grey lines of text; the
// bar marks the edge the first page's top is printed at.
enum class Bar { None, Top, Bottom };
void Sheet(Page& p, int row, int col, int rows, int dots, bool printed, Bar bar) {
  p.Colour(kWhite);
  p.Rect(row, col, rows, dots);
  p.Colour(kBlack);
  p.Frame(row, col, rows, dots, 10);
  const int inset = dots / 8;
  if (printed) {
    p.Colour(kMidGrey);
    for (int r = row + rows / 5; r + 20 < row + rows - rows / 8; r += rows / 12)
      p.Rect(r, col + inset, 22, (r / 7) % 3 == 0 ? dots - 3 * inset : dots - 2 * inset);
  }
  if (bar != Bar::None) {
    p.Colour(kAccent);
    const int barRow = bar == Bar::Top ? row + 30 : row + rows - 30 - 50;
    p.Rect(barRow, col + inset, 50, dots - 2 * inset);
  }
}

// A stack of sheets, the top one last so that it hides the others.
void Stack(Page& p, int row, int col, int rows, int dots, bool printed, Bar bar) {
  for (int i = 3; i >= 0; --i)
    Sheet(p, row + 28 * i, col + 28 * i, rows, dots, i == 0 && printed, i == 0 ? bar : Bar::None);
}

// The printer seen from the front: its body, the output tray on top, the manual feed's
// opened tray at its foot.
void Printer(Page& p, int row, int col, int rows, int dots, bool feedOpen) {
  p.Colour(kLightGrey);
  p.Rect(row, col, rows, dots);
  p.Colour(kBlack);
  p.Frame(row, col, rows, dots, 14);
  p.Colour(kDarkGrey);
  p.Rect(row + 60, col + dots / 6, 40, dots * 2 / 3);          // the output slot
  p.Rect(row + rows - 180, col + dots / 5, 30, dots * 3 / 5);  // the manual-feed slot
  if (feedOpen) {
    p.Colour(kBlack);
    p.Polygon({{double(row + rows - 150), double(col + dots / 5)},
               {double(row + rows - 150), double(col + dots * 4 / 5)},
               {double(row + rows + 60), double(col + dots * 4 / 5 + 120)},
               {double(row + rows + 60), double(col + dots / 5 - 120)}});
    p.Colour(kLightGrey);
    p.Polygon({{double(row + rows - 136), double(col + dots / 5 + 10)},
               {double(row + rows - 136), double(col + dots * 4 / 5 - 10)},
               {double(row + rows + 46), double(col + dots * 4 / 5 + 102)},
               {double(row + rows + 46), double(col + dots / 5 - 102)}});
  }
  // A little panel of buttons.
  p.Colour(kBlack);
  p.Disc(row + rows / 2.0, col + dots - 110.0, 26);
  p.Disc(row + rows / 2.0, col + dots - 190.0, 26);
}

// The number of a step in a black disc.
void StepNumber(Page& p, int row, int col, char number) {
  p.Colour(kBlack);
  p.Disc(row, col, 90);
  // White digits: glyphs drawn with the white brush.
  p.Text(row + 45, col - 38, std::string_view(&number, 1), true, 130, kWhite);
}

// Panel 1: the printed stack lifted out of the output tray.
void TakeOut(Page& p, int top, int col, int width) {
  Printer(p, top + 1100, col + 60, 900, width - 120, false);
  Stack(p, top + 150, col + width / 2 - 330, 760, 540, true, Bar::Top);
  p.Colour(kAccent);
  p.Arrow({{double(top + 1150), double(col + width - 150)},
           {double(top + 500), double(col + width - 150)}},
          40);
}

// Panel 2: the stack turned over, about its long edge (the marked top stays at the top) or
// its short edge (the marked top goes to the bottom).
void TurnOver(Page& p, int top, int col, int width, bool longEdge) {
  const int sheetRows = 760, sheetDots = 540;
  const int mid = col + width / 2;
  if (longEdge) {
    Stack(p, top + 300, col + 60, sheetRows, sheetDots, true, Bar::Top);
    Stack(p, top + 1400, col + width - sheetDots - 120, sheetRows, sheetDots, false, Bar::Top);
    // Round over the long (left-right) edge: an arc from the first stack to the second.
    std::vector<Point> arc;
    const double cr = top + 1250, cc = mid + 40, rr = 380, rc = 340;
    for (int i = 0; i <= 16; ++i) {
      const double t = -1 + i / 8.0;  // -1 .. 1 across the arc, as a parameter of columns
      arc.push_back({cr - rr * std::sqrt(std::max(0.0, 1 - t * t)) * 0.9, cc + rc * t});
    }
    p.Colour(kAccent);
    p.Arrow(arc, 36);
  } else {
    Stack(p, top + 300, col + 60, sheetRows, sheetDots, true, Bar::Top);
    Stack(p, top + 1400, col + width - sheetDots - 120, sheetRows, sheetDots, false, Bar::Bottom);
    // End over end: an arc down the panel's right side, from the first stack to the second.
    std::vector<Point> arc;
    const double cr = top + 1150, cc = col + width - 420, rr = 480, rc = 260;
    for (int i = 0; i <= 16; ++i) {
      const double t = -1 + i / 8.0;  // -1 .. 1 down the arc, as a parameter of rows
      arc.push_back({cr + rr * t, cc + rc * std::sqrt(std::max(0.0, 1 - t * t))});
    }
    p.Colour(kAccent);
    p.Arrow(arc, 36);
  }
}

// Panel 3: the turned stack pushed into the manual feed.
void PutIn(Page& p, int top, int col, int width, Bar bar) {
  Printer(p, top + 700, col + 60, 900, width - 120, true);
  Sheet(p, top + 1700, col + width / 2 - 250, 380, 500, false, bar);
  p.Colour(kAccent);
  p.Arrow({{double(top + 2250), double(col + width / 2 + 380)},
           {double(top + 1700), double(col + width / 2 + 380)}},
          40);
}

// The booklet's last step: the stack folded down its middle.
void Fold(Page& p, int top, int col, int width) {
  // The flat stack, lying sideways, with the fold line dashed down its middle.
  const int rows = 700, dots = 1000, left = col + 60;
  Sheet(p, top, left, rows, dots, true, Bar::None);
  p.Colour(kBlack);
  for (int k = -2; k <= 2; ++k)
    p.Line(top + 20, left + dots / 2 + k, top + rows - 20, left + dots / 2 + k, 1);
  p.Colour(kAccent);
  p.Arrow({{double(top + rows / 2), double(left + dots + 80)},
           {double(top + rows / 2), double(left + dots + 520)}},
          40);
  // The folded booklet: a half-width sheet with its spine on the left, the back half showing
  // as a thin edge.
  const int bleft = left + dots + 700;
  Sheet(p, top + 20, bleft + 30, rows, dots / 2, false, Bar::None);
  Sheet(p, top, bleft, rows, dots / 2, true, Bar::None);
  p.Colour(kBlack);
  p.Rect(top, bleft, rows, 24);  // the spine
  (void)width;
}

struct Instructions {
  const char* file;
  const char* title;
  bool longEdge;
  bool booklet;
  std::vector<const char*> lines;  // a line starting with a digit begins a step
};

std::vector<Instructions> AllPages() {
  return {
      {"tarn5le.hlp",
       "Printing on both sides: long edge",
       true,
       false,
       {"1  When the first sides are printed, take the whole stack out of",
        "   the output tray. Keep the sheets in their order.",
        "2  Turn the stack over sideways, about its long edge: the marked top",
        "   edge of the first page stays at the top.",
        "3  Put the stack into the manual feed, printed sides up, and press OK",
        "   on the screen. The printer waits for the paper, then prints the", "   second sides."}},
      {"tarn5se.hlp",
       "Printing on both sides: short edge",
       false,
       false,
       {"1  When the first sides are printed, take the whole stack out of",
        "   the output tray. Keep the sheets in their order.",
        "2  Turn the stack over end over end, about its short edge: the",
        "   marked top edge of the first page goes to the bottom.",
        "3  Put the stack into the manual feed, printed sides up, and press OK",
        "   on the screen. The printer waits for the paper, then prints the", "   second sides."}},
      {"tarn5bo.hlp",
       "Printing a booklet",
       false,
       true,
       {"1  When the first sides are printed, take the whole stack out of",
        "   the output tray. Keep the sheets in their order.",
        "2  Turn the stack over end over end, about its short edge: the",
        "   marked top edge goes to the bottom.",
        "3  Put the stack into the manual feed, printed sides up, and press OK",
        "   on the screen. The printer waits for the paper.",
        "4  When every sheet is printed, fold the stack down the middle, as",
        "   one, and staple it along the fold if you like."}},
  };
}

std::vector<uint8_t> DrawPage(const Instructions& in, FT_Face body, FT_Face bold, bool& ok) {
  Page p(body, bold);
  const int panelWidth = (kPageDots - 2 * kMargin - 2 * 120) / 3;
  const int panelTop = 900;
  // Title and a rule under it.
  p.Text(kMargin + 190, kMargin, in.title, true, 200);
  p.Colour(kBlack);
  p.Rect(kMargin + 290, kMargin, 16, kPageDots - 2 * kMargin);
  const char numbers[] = {'1', '2', '3'};
  for (int i = 0; i < 3; ++i) {
    const int col = kMargin + i * (panelWidth + 120);
    p.Colour(kBlack);
    p.LineFrame(panelTop, col, 2500, panelWidth);
    StepNumber(p, panelTop + 130, col + 130, numbers[i]);
    switch (i) {
      case 0: TakeOut(p, panelTop, col, panelWidth); break;
      case 1: TurnOver(p, panelTop, col, panelWidth, in.longEdge); break;
      default: PutIn(p, panelTop, col, panelWidth, in.longEdge ? Bar::Top : Bar::Bottom); break;
    }
  }
  int textTop = panelTop + 2500 + 300;
  if (in.booklet) {
    const int col = kMargin;
    p.Colour(kBlack);
    p.LineFrame(textTop - 100, col, 1000, kPageDots - 2 * kMargin);
    StepNumber(p, textTop + 30, col + 130, '4');
    Fold(p, textTop + 50, col + 300, kPageDots - 2 * kMargin - 300);
    textTop += 1100;
  }
  int baseline = textTop + 100;
  for (const char* line : in.lines) {
    p.Text(baseline, kMargin, line, false, 104);
    baseline += 150;
  }
  ok = p.ok();
  // Records of at most 65535 bytes, cut between commands, each with tag 0.
  std::vector<uint8_t> file;
  for (const tarn5::tools::DlBlock& block : p.dl().Blocks(0)) {
    uint8_t head[8];
    tarn5::StoreLe32(head, uint32_t(block.length));
    tarn5::StoreLe32(head + 4, block.tag);
    file.insert(file.end(), head, head + 8);
    const auto bytes = p.dl().BlockBytes(block);
    file.insert(file.end(), bytes.begin(), bytes.end());
  }
  return file;
}

std::vector<uint8_t> ReadFile(const std::string& path, bool& found) {
  std::ifstream in(path, std::ios::binary);
  found = bool(in);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Usage(std::FILE* to) {
  std::fputs(
      "usage: instruction_pages_gen (--out DIR | --check DIR) [--font FILE] [--bold-font FILE]\n"
      "\n"
      "Draws the three instruction pages (tarn5le.hlp, tarn5se.hlp, tarn5bo.hlp) as side files\n"
      "of display-list records.\n"
      "  --out DIR         write them into DIR\n"
      "  --check DIR       compare them with the files in DIR; exit status 1 when one differs\n"
      "  --font FILE       the text's font (default: DejaVu Sans of fonts-dejavu-core)\n"
      "  --bold-font FILE  the titles' font (default: DejaVu Sans Bold)\n"
      "  -h, --help        this text\n",
      to);
}

}  // namespace

int main(int argc, char** argv) {
  std::string out, check;
  std::string font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  std::string boldFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    auto value = [&](std::string& into) {
      if (i + 1 >= argc) return false;
      into = argv[++i];
      return true;
    };
    if (a == "-h" || a == "--help") {
      Usage(stdout);
      return 0;
    }
    if ((a == "--out" && value(out)) || (a == "--check" && value(check)) ||
        (a == "--font" && value(font)) || (a == "--bold-font" && value(boldFont)))
      continue;
    std::fprintf(stderr, "instruction_pages_gen: unknown or incomplete option '%s'\n", argv[i]);
    Usage(stderr);
    return 2;
  }
  if (out.empty() == check.empty()) {
    Usage(stderr);
    return 2;
  }
  FT_Library library = nullptr;
  FT_Face body = nullptr, bold = nullptr;
  if (FT_Init_FreeType(&library) != 0) {
    std::fprintf(stderr, "instruction_pages_gen: FreeType does not start\n");
    return 1;
  }
  if (FT_New_Face(library, font.c_str(), 0, &body) != 0 ||
      FT_New_Face(library, boldFont.c_str(), 0, &bold) != 0) {
    std::fprintf(stderr, "instruction_pages_gen: cannot load the fonts %s and %s\n", font.c_str(),
                 boldFont.c_str());
    FT_Done_FreeType(library);
    return 1;
  }
  int status = 0;
  for (const Instructions& page : AllPages()) {
    bool ok = true;
    const std::vector<uint8_t> bytes = DrawPage(page, body, bold, ok);
    if (!ok) {
      std::fprintf(stderr, "instruction_pages_gen: %s: a glyph could not be drawn\n", page.file);
      status = 1;
      continue;
    }
    if (!out.empty()) {
      const std::string path = out + "/" + page.file;
      std::ofstream file(path, std::ios::binary | std::ios::trunc);
      file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
      file.close();
      if (!file) {
        std::fprintf(stderr, "instruction_pages_gen: cannot write %s\n", path.c_str());
        status = 1;
        continue;
      }
      std::printf("%s: %zu bytes\n", path.c_str(), bytes.size());
    } else {
      bool found = false;
      const std::string path = check + "/" + page.file;
      if (ReadFile(path, found) != bytes) {
        std::fprintf(stderr, "instruction_pages_gen: %s %s what this program draws\n", path.c_str(),
                     found ? "differs from" : "is missing, unlike");
        status = 1;
      }
    }
  }
  FT_Done_Face(bold);
  FT_Done_Face(body);
  FT_Done_FreeType(library);
  return status;
}
