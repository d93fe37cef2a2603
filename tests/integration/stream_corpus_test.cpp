// The stream corpus: a few dozen varied jobs played through the seven entry points, each
// printer stream compared by length and 64-bit hash with the values committed in
// stream_corpus.txt, so that a restructuring or a speed-up shows that it changed no byte.
//
// The jobs are job descriptions, written here and played by the job player on a recording
// spooler; their drawing is drawn from numbered random cases. Each job runs on a thread of
// its own, so that it starts from what a fresh thread holds and no job sees another's state.
//
// On a mismatch the job's stream and description are written to
// BUILD/stream_corpus/NAME.prn and NAME.job (`tarn5 decode NAME.prn` lists the stream).
// To regenerate the table after a deliberate change of output only, at the top of the tree:
//   TARN5_CORPUS_UPDATE=tests/integration/stream_corpus.txt build/release/test_integration
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <span>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "dltext/dl_text.h"
#include "include/byte_order.h"
#include "include/display_list_ops.h"
#include "include/tarn5um.h"
#include "jobfiles/job_description.h"
#include "jobfiles/job_player.h"
#include "streamreader/decode_report.h"
#include "streamreader/stream_reader.h"
#include "tests/support/case_rng.h"
#include "tests/support/recording_spooler.h"
#include "tests/support/side_file_record.h"
#include "tests/support/stream_hash.h"

namespace tarn5 {
namespace {

using testing::CaseRng;
using testing::RecordingSpooler;

// ---------------------------------------------------------------------------------------------
// Display-list text for the jobs.

std::string Hex(uint32_t v) {
  char s[16];
  std::snprintf(s, sizeof s, "0x%X", unsigned(v));
  return s;
}

// Raster operations by family, and a few of each family's neighbours.
constexpr uint8_t kConstantRops[] = {0x00, 0xFF, 0x55, 0xAA};
constexpr uint8_t kPatternDestRops[] = {0xF0, 0x0F, 0x5A, 0xA0, 0xFA, 0x50, 0xAF, 0xA5, 0x05};
constexpr uint8_t kSourceDestRops[] = {0xCC, 0x33, 0x88, 0xEE, 0x66, 0x11, 0xBB, 0x44, 0x99};
constexpr uint8_t kGeneralRops[] = {0xB8, 0xCA, 0xE2, 0x6A, 0x1B, 0x96, 0x8B, 0xAC, 0xC0};
// Fills have no source, and under a code that reads one they draw nothing: most fills of a
// page take a code that reads the brush and the destination only, a few a general one.
constexpr uint8_t kFillRops[] = {0xF0, 0x0F, 0x5A, 0xA0, 0xFA, 0x50, 0xAF, 0x00, 0xFF,
                                 0x55, 0xB8, 0xE2, 0x6A, 0x96, 0xF0, 0xF0, 0xFA, 0x5A};

// Which colour words a page draws with.
enum Colours : uint32_t {
  kBlack = 1,
  kGrey = 2,
  kRgb = 4,
  kHatch = 8,
  kHollow = 16,
  kBrush = 32,  // downloaded brushes in slots 0 and 1
  kAllColours = 63,
};

// How a random page draws.
struct Style {
  std::span<const uint8_t> rops = kFillRops;  // empty: any of the 256
  uint32_t colours = kBlack | kGrey | kRgb | kHatch;
  int commands = 60;
  int glyphs = 0;           // glyph slots 0 .. glyphs - 1 downloaded on this page; drawn if nonzero
  bool drawGlyphs = false;  // draw glyphs downloaded on an earlier page
  uint16_t rows = 1500;     // where the drawing falls, from the logical page's origin
  uint16_t columns = 2000;
};

uint32_t ColourWord(CaseRng& rng, uint32_t colours) {
  for (;;) {
    switch (rng.Below(6)) {
      case 0:
        if (colours & kBlack) return rng.Chance(4) ? 0x81FF0000 : 0x81000000;
        break;
      case 1:
        if (colours & kGrey) return 0x81000000 | rng.Below(256) << 16;
        break;
      case 2:
        if (colours & kRgb) return 0x87000000 | (rng.Next() & 0xFFFFFF);
        break;
      case 3:
        if (colours & kHatch) return 0x85000000 | rng.Below(6);
        break;
      case 4:
        if (colours & kHollow) return 0x86000000;
        break;
      default:
        if (colours & kBrush) return 0x91000000 | rng.Below(2);
        break;
    }
  }
}

uint8_t Rop(CaseRng& rng, const Style& style) {
  if (style.rops.empty()) return uint8_t(rng.Below(256));
  return style.rops[rng.Below(uint32_t(style.rops.size()))];
}

void BytesLines(CaseRng& rng, std::size_t count, std::string& out) {
  for (std::size_t i = 0; i < count; i += 32) {
    out += "  bytes";
    for (std::size_t j = i; j < count && j < i + 32; ++j) {
      char b[4];
      std::snprintf(b, sizeof b, " %02x", unsigned(rng.Below(256)));
      out += b;
    }
    out += '\n';
  }
}

std::string GlyphDownloads(CaseRng& rng, int count) {
  std::string out;
  for (int slot = 0; slot < count; ++slot) {
    const uint32_t rows = 1 + rng.Below(48), width = 1 + rng.Below(72);
    out += "glyph-def " + std::to_string(slot) + " " + std::to_string(rows) + " " +
           std::to_string(width) + "\n";
    BytesLines(rng, rows * 4 * ((width + 31) / 32), out);
  }
  return out;
}

std::string BrushDownloads(CaseRng& rng) {
  std::string out;
  for (int slot = 0; slot < 2; ++slot) {
    out += "brush-def " + std::to_string(slot) + " 0\n";
    BytesLines(rng, 128, out);
  }
  return out;
}

// Brushes of the given formats in slots 0 and 1 (0: bits; 1: a two-entry table and bits;
// 2 and above: one value per dot).
std::string BrushDownloadsOf(CaseRng& rng, int format0, int format1) {
  std::string out;
  const int formats[2] = {format0, format1};
  for (int slot = 0; slot < 2; ++slot) {
    const int f = formats[slot];
    out += "brush-def " + std::to_string(slot) + " " + std::to_string(f) + "\n";
    BytesLines(rng, f == 0 ? 128 : f == 1 ? 136 : 1024, out);
  }
  return out;
}

// One command line. The operands are drawn in a braced list, whose elements are evaluated in
// order: the operands of `+` are not, and compilers differ in the order they take.
void Command(std::string& out, const char* mnemonic, std::initializer_list<int64_t> operands) {
  out += mnemonic;
  for (const int64_t v : operands) out += " " + std::to_string(v);
  out += '\n';
}

// A small picture sent as raster columns from (row, column) leftwards, as a front end sends
// one: `columns` columns of m dots, each from n samples (a colour job's conversion reads n / 4
// of its four-byte samples) or, for format 1, from n dots. Now and then a column with other
// counts or another raster operation breaks the run.
std::string RasterPicture(CaseRng& rng, bool mono, uint32_t row, uint32_t column, int columns,
                          uint8_t format, uint16_t n, uint16_t m) {
  std::string out;
  Command(out, "row", {row});
  Command(out, "col", {column});
  for (int c = 0; c < columns; ++c) {
    uint16_t cn = n, cm = m;
    if (rng.Chance(16)) cn = uint16_t(rng.Below(2u * n + 1));
    if (rng.Chance(16)) cm = uint16_t(1 + rng.Below(2u * m));
    if (rng.Chance(24)) out += "rop " + Hex(rng.Chance(2) ? 0xCC : 0xB8) + "\n";
    const std::size_t bytes = format == 1 ? (cn + 7u) / 8u : mono ? cn : 4u * cn;
    Command(out, "raster-column", {format, cn, cm});
    BytesLines(rng, bytes, out);
  }
  return out;
}

std::string RandomDrawing(CaseRng& rng, const Style& style) {
  std::string out;
  if (style.glyphs) out += GlyphDownloads(rng, style.glyphs);
  const bool glyphs = style.glyphs || style.drawGlyphs;
  const uint32_t slots = uint32_t(style.glyphs ? style.glyphs : 4);
  auto step = [&](uint32_t span) { return int64_t(rng.Below(2 * span + 1)) - int64_t(span); };
  for (int c = 0; c < style.commands; ++c) {
    switch (rng.Below(glyphs ? 12 : 9)) {
      case 0: {
        const uint8_t rop = Rop(rng, style);
        const uint32_t colour = ColourWord(rng, style.colours);
        out += "rop-colour " + Hex(rop) + " " + Hex(colour) + "\n";
        break;
      }
      case 1: out += "rop " + Hex(Rop(rng, style)) + "\n"; break;
      case 2: out += "colour " + Hex(ColourWord(rng, style.colours)) + "\n"; break;
      case 3:
        Command(out, "row", {rng.Below(style.rows)});
        Command(out, "col", {rng.Below(style.columns)});
        break;
      case 4:
        Command(out, "rect", {1 + rng.Below(style.rows / 4), 1 + rng.Below(style.columns / 2)});
        break;
      case 5: Command(out, "rect8", {rng.Below(256), rng.Below(256)}); break;
      case 6:
        Command(out, "right", {rng.Below(style.columns)});
        Command(out, "fill-rows", {1 + rng.Below(100)});
        for (uint32_t i = rng.Below(8); i > 0; --i) Command(out, "span-step", {step(4), step(4)});
        break;
      case 7:
        Command(out, "height", {1 + rng.Below(60)});
        Command(out, "fill-run", {1 + rng.Below(400)});
        Command(out, "col-by", {step(60) + 40});
        Command(out, "fill-run", {1 + rng.Below(50)});
        break;
      case 8:
        Command(out, "row-by", {step(127)});
        Command(out, "col-by", {step(127)});
        break;
      case 9: Command(out, "glyph", {rng.Below(slots)}); break;
      case 10:
        for (uint32_t i = 1 + rng.Below(12); i > 0; --i)
          Command(out, "step-glyph", {rng.Below(slots), step(4), rng.Below(80)});
        Command(out, "glyph-step", {2, 40});
        break;
      default: Command(out, "glyph-step", {step(10), step(60) + 40}); break;
    }
  }
  return out;
}

// Bitmap records of every kind the drawing tells apart: one-bit at their own size without a
// table and with a two-colour table, turned, mirrored, resized, with other tables (halftoned
// in a monochrome job), four- and eight-bit (halftoned in a monochrome job, skipped in a
// colour one) and 24-bit, among the fills, under the raster operations of `style`.
std::string RandomBitmaps(CaseRng& rng, const Style& style, int records, bool mono) {
  std::string out;
  static constexpr uint8_t kDepths[] = {1, 1, 1, 1, 4, 8, 8, 24};
  static constexpr uint32_t kEntries[] = {0xFFFFFF, 0x000000, 0xFF0000, 0x808080, 0x40C0FF};
  for (int i = 0; i < records; ++i) {
    if (rng.Chance(2)) {
      // Drawn one at a time: the operands of `+` are evaluated in no fixed order.
      const uint8_t rop = rng.Chance(2) ? 0xCC : Rop(rng, style);
      const uint32_t colour = ColourWord(rng, style.colours);
      out += "rop-colour " + Hex(rop) + " " + Hex(colour) + "\n";
    }
    if (rng.Chance(3)) Command(out, "rect", {1 + rng.Below(200), 1 + rng.Below(600)});
    Command(out, "row", {rng.Below(style.rows)});
    Command(out, "col", {rng.Below(style.columns)});
    uint8_t header[13] = {3};
    header[1] = uint8_t(rng.Below(32));
    header[2] = kDepths[rng.Below(sizeof kDepths)];
    header[3] = uint8_t(rng.Below(2));
    header[4] = uint8_t(rng.Below(4));
    const uint16_t rows = uint16_t(1 + rng.Below(60)), width = uint16_t(1 + rng.Below(150));
    const bool own = rng.Chance(2);
    const uint16_t targetRows = own ? rows : uint16_t(1 + rng.Below(400));
    const uint16_t targetWidth = own ? width : uint16_t(1 + rng.Below(600));
    StoreLe16(header + 5, rows);
    StoreLe16(header + 7, width);
    StoreLe16(header + 9, targetRows);
    StoreLe16(header + 11, targetWidth);
    Command(out, "bitmap",
            {header[1], header[2], header[3], header[4], rows, width, targetRows, targetWidth});
    const BitmapLayout layout = LayoutBitmap(header, mono);
    // Colour tables of plain colours, so that the two-colour pairs come up.
    for (uint64_t e = 0; e < layout.table / 4; ++e) {
      const uint32_t entry = kEntries[rng.Below(sizeof kEntries / sizeof kEntries[0])];
      char line[40];
      std::snprintf(line, sizeof line, "  bytes %02x %02x %02x 00\n", unsigned(entry & 0xFF),
                    unsigned(entry >> 8 & 0xFF), unsigned(entry >> 16));
      out += line;
    }
    BytesLines(rng, std::size_t(layout.rows * layout.rowBytes), out);
  }
  return out;
}

// Lines: solid, dashed and dithered pens under the codes the line pens treat apart and a few
// others, polylines of steps, lines to points past every edge of the page.
std::string RandomLines(CaseRng& rng, int commands, uint16_t rows, uint16_t columns) {
  constexpr uint8_t kLineRops[] = {0xF0, 0xF0, 0xF0, 0x5A, 0x0F, 0xA0, 0xFA,
                                   0x55, 0xCC, 0x88, 0xAF, 0x05, 0xFF};
  auto far = [&](uint32_t extent) -> int64_t {
    // Mostly on the page, now and then past its far edge or before its near one.
    switch (rng.Below(8)) {
      case 0: return int64_t(extent) + rng.Below(300);
      case 1: return 65536 - 1 - int64_t(rng.Below(300));
      default: return rng.Below(extent);
    }
  };
  std::string out;
  for (int c = 0; c < commands; ++c) {
    switch (rng.Below(7)) {
      case 0: {
        const uint8_t rop = kLineRops[rng.Below(sizeof kLineRops)];
        out += "rop-colour " + Hex(rop) + " " + Hex(ColourWord(rng, kBlack | kGrey | kRgb)) + "\n";
        break;
      }
      case 1:
        Command(out, "pen", {rng.Below(8)});
        if (rng.Chance(3)) Command(out, "dash-phase", {rng.Below(200)});
        break;
      case 2:
        Command(out, "row", {rng.Below(rows)});
        Command(out, "col", {rng.Below(columns)});
        break;
      case 3: Command(out, "line-to", {far(rows), far(columns)}); break;
      case 4:
        for (uint32_t i = 1 + rng.Below(10); i > 0; --i)
          Command(out, "line-by", {int64_t(rng.Below(255)) - 127, int64_t(rng.Below(255)) - 127});
        break;
      case 5: Command(out, "line-to-stay", {far(rows), far(columns)}); break;
      default: {
        // A horizontal or vertical line: a two-dot block where the pen takes the span fill.
        const int64_t row = rng.Below(rows), col = rng.Below(columns);
        Command(out, "row", {row});
        Command(out, "col", {col});
        if (rng.Chance(2))
          Command(out, "line-to", {row, rng.Below(columns)});
        else
          Command(out, "line-to", {rng.Below(rows), col});
        break;
      }
    }
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// Job descriptions.

std::string Write(const std::string& dl, uint32_t tag = 0) {
  return "write dl" + (tag ? " tag " + std::to_string(tag) : std::string()) + "\n" + dl + "end\n";
}
std::string Page(const std::string& dl) {
  return "start-page\n" + (dl.empty() ? std::string() : Write(dl)) + "end-page\n";
}

// A job of `pages` random pages of one style, after the given settings lines.
std::string RandomJob(const std::string& settings, uint32_t seed, int pages, Style style) {
  CaseRng rng{seed};
  std::string job = settings + "start-doc \"corpus\"\n";
  for (int p = 0; p < pages; ++p) {
    std::string dl = p == 0 && (style.colours & kBrush) ? BrushDownloads(rng) : std::string();
    Style s = style;
    if (p > 0 && style.glyphs) {
      s.glyphs = 0;  // glyphs downloaded on the first page stay usable on every later one
      s.drawGlyphs = true;
    }
    job += Page(dl + RandomDrawing(rng, s));
  }
  return job + "end-doc\n";
}

// A job whose page is interpreted early, between the blocks of `parts`: every block after the
// first announces more bytes than the buffer has room for.
std::string EarlyJob(const std::string& settings, const std::vector<std::string>& parts,
                     int pages = 1) {
  constexpr uint32_t kMoreThanTheBuffer = 4186112;
  std::string job = settings + "start-doc \"early\"\n";
  for (int p = 0; p < pages; ++p) {
    job += "start-page\n";
    for (std::size_t i = 0; i < parts.size(); ++i)
      job += Write(parts[i], i == 0 ? 0 : kMoreThanTheBuffer);
    job += "end-page\n";
  }
  return job + "end-doc\n";
}

std::string LinesJob(const std::string& settings, uint32_t seed, int pages, int commands,
                     uint16_t rows, uint16_t columns) {
  CaseRng rng{seed};
  std::string job = settings + "start-doc \"lines\"\n";
  for (int p = 0; p < pages; ++p) job += Page(RandomLines(rng, commands, rows, columns));
  return job + "end-doc\n";
}

// A side file a job finds in its system directory before it starts (an overlay, a watermark),
// as display-list text whose records are written in the side files' framing.
struct SideFileText {
  std::string name;
  std::vector<std::pair<std::string, uint32_t>> records;  // display-list text, tag word
};

struct CorpusJob {
  std::string name;
  std::string description;  // "{dir}" stands for the job's system directory
  std::vector<SideFileText> files;
};

std::vector<CorpusJob> Corpus() {
  const std::string mono = "MonoMode = 1\n";
  const Style plain;
  Style text;
  text.glyphs = 24;
  text.colours = kAllColours;
  text.commands = 120;

  auto with = [](Style s, auto&& change) {
    change(s);
    return s;
  };

  std::vector<CorpusJob> jobs;
  auto add = [&](std::string name, std::string description) {
    jobs.push_back({std::move(name), std::move(description), {}});
  };

  // Blank pages.
  add("blank-colour", RandomJob("", 0, 1, with(plain, [](Style& s) { s.commands = 0; })));
  add("blank-mono", RandomJob(mono, 0, 1, with(plain, [](Style& s) { s.commands = 0; })));
  add("blank-between-drawn", "start-doc \"blank between\"\n" +
                                 Page("rop-colour 0xF0 0x870000FF\nrow 10\ncol 10\nrect 40 400\n") +
                                 Page("") + Page("") + Page("row 6000\ncol 4000\nrect 100 700\n") +
                                 "end-doc\n");
  // The hollow brush paints nothing under the codes that read the brush; the page's first
  // fills are black, until a colour word names the hollow brush.
  add("hollow-brush", RandomJob("", 1, 2, with(plain, [](Style& s) {
                                  s.colours = kHollow;
                                  s.rops = kPatternDestRops;
                                })));

  // Resolutions, in colour and monochrome.
  for (const int dpi : {300, 600, 1200}) {
    const std::string res = "Resolution = " + std::to_string(dpi) + "\n";
    const uint16_t scale = uint16_t(dpi / 300);
    Style s = text;
    s.rows = uint16_t(800 * scale);
    s.columns = uint16_t(1000 * scale);
    add("text-colour-" + std::to_string(dpi), RandomJob(res, 10 + scale, 2, s));
    add("text-mono-" + std::to_string(dpi), RandomJob(mono + res, 20 + scale, 2, s));
  }

  // Raster operations by family, and any of the 256, over every kind of colour word.
  const std::pair<const char*, std::span<const uint8_t>> families[] = {
      {"constant", kConstantRops},
      {"pattern-dest", kPatternDestRops},
      {"source-dest", kSourceDestRops},
      {"general", kGeneralRops},
  };
  uint32_t seed = 30;
  for (const auto& [family, rops] : families) {
    Style s = text;
    s.rops = rops;
    add(std::string("rops-") + family + "-colour", RandomJob("", seed++, 1, s));
    add(std::string("rops-") + family + "-mono", RandomJob(mono, seed++, 1, s));
  }
  const auto anyRop = [](Style& s) {
    s.rops = {};
    s.commands = 200;
  };
  add("rops-any-colour", RandomJob("", 40, 3, with(text, anyRop)));
  add("rops-any-mono", RandomJob(mono, 41, 2, with(text, anyRop)));

  // Colour words one kind at a time.
  add("grey-levels-mono", RandomJob(mono, 50, 1, with(plain, [](Style& s) {
                                      s.colours = kGrey;
                                      s.rops = kPatternDestRops;
                                    })));
  add("three-components", RandomJob("", 51, 1, with(plain, [](Style& s) {
                                      s.colours = kRgb;
                                      s.commands = 100;
                                    })));
  add("hatches", RandomJob("", 52, 1, with(plain, [](Style& s) { s.colours = kHatch; })));
  add("downloaded-brushes-colour",
      RandomJob("", 53, 2, with(plain, [](Style& s) { s.colours = kBrush | kBlack; })));
  add("downloaded-brushes-mono",
      RandomJob(mono, 54, 1, with(plain, [](Style& s) { s.colours = kBrush | kGrey; })));
  add("hollow-over-drawing",
      RandomJob("", 55, 1, with(text, [](Style& s) { s.colours = kHollow | kRgb; })));

  // Brush downloads converted from a table of two entries and from one value per dot.
  {
    CaseRng rng{56};
    const std::string brushes = BrushDownloadsOf(rng, 1, 2);
    const Style brushed = with(plain, [](Style& s) { s.colours = kBrush | kBlack | kRgb; });
    add("converted-brushes-colour",
        "start-doc \"brushes\"\n" + Page(brushes + RandomDrawing(rng, brushed)) + "end-doc\n");
    const std::string monoBrushes = BrushDownloadsOf(rng, 2, 1);
    add("converted-brushes-mono", mono + "RetMode = 2\nstart-doc \"brushes\"\n" +
                                      Page(monoBrushes + RandomDrawing(rng, brushed)) +
                                      "end-doc\n");
  }
  // Pictures sent as raster columns: samples in both kinds of job and with both screens, dots
  // of format 1, under the default raster operation and others, across the page's edges.
  {
    CaseRng rng{57};
    // One statement each: the operands of + are evaluated in no fixed order.
    const std::string shaded = RasterPicture(rng, false, 400, 700, 120, 2, 160, 300);
    const std::string belowTheEdges = RasterPicture(rng, false, 6850, 4790, 60, 8, 40, 90);
    const std::string dotsOnly = RasterPicture(rng, false, 30, 90, 100, 1, 60, 80);
    add("raster-columns-colour", "start-doc \"columns\"\n" +
                                     Page("rop-colour 0x88 0x87204060\n" + shaded +
                                          "colour 0x81000000\n" + belowTheEdges + dotsOnly) +
                                     "end-doc\n");
    const std::string grey = RasterPicture(rng, true, 500, 900, 130, 3, 70, 280);
    const std::string hatched = RasterPicture(rng, true, 20, 40, 50, 4, 30, 60);
    add("raster-columns-mono", mono + "start-doc \"columns\"\n" +
                                   Page(grey + "rop-colour 0xB8 0x85000002\n" + hatched) +
                                   "end-doc\n");
    const std::string twelve = RasterPicture(rng, true, 800, 1500, 90, 2, 100, 250);
    add("raster-columns-mono-12",
        mono + "RetMode = 2\nstart-doc \"columns\"\n" + Page(twelve) + "end-doc\n");
  }

  // Several pages per sheet, upright and turned, with a sheet left part-full at the end.
  add("2-up-colour", RandomJob("PagesPerSheet = 2\n", 60, 3, text));
  add("4-up-mono", RandomJob(mono + "PagesPerSheet = 4\n", 61, 6, text));
  add("4-up-landscape", RandomJob("PagesPerSheet = 4\nOrientation = 1\n", 62, 4, text));
  add("9-up-colour-300", RandomJob("PagesPerSheet = 9\nResolution = 300\n", 63, 10,
                                   with(text, [](Style& s) { s.commands = 30; })));
  add("16-up-mono", RandomJob(mono + "PagesPerSheet = 16\n", 64, 17,
                              with(text, [](Style& s) { s.commands = 20; })));

  // Papers: landscape, other sizes, custom paper, later pages on another paper, copies.
  add("landscape-letter", RandomJob("Orientation = 1\nPaperIndex = 0\n", 70, 1, text));
  add("small-papers-mono", RandomJob(mono + "PaperIndex = 12\nPaperSource = 2\n", 71, 2, text));
  add("custom-paper",
      RandomJob("PaperIndex = 14\nCustomWidth = 2500\nCustomHeight = 3100\n", 72, 2, text));
  add("alt-paper-later-pages",
      RandomJob("AltPaperSettings = 1\nAltPaperIndex = 12\nAltPaperSource = 3\nAltPaperType = 2\n",
                73, 3, plain));
  add("copies-colour", RandomJob("Copies = 3\n", 74, 2, text));
  {
    CaseRng rng{75};
    std::string job = "start-doc \"paper changes\"\n";
    const std::string glyphs = GlyphDownloads(rng, 8);
    job += Page(glyphs + RandomDrawing(rng, plain));
    // The same set-up: copies, source and orientation change for the next page.
    job += "Copies = 2\nPaperSource = 3\nOrientation = 1\nupdate-settings\n" +
           Page(RandomDrawing(rng, plain));
    // Another paper, then custom paper, then another resolution: each a new set-up.
    job += "PaperIndex = 3\nupdate-settings\n" + Page(RandomDrawing(rng, plain));
    job += "PaperIndex = 14\nCustomWidth = 3000\nCustomHeight = 2000\nupdate-settings\n" +
           Page(RandomDrawing(rng, plain));
    job += "Resolution = 300\nPaperIndex = 5\nupdate-settings\n" + Page(RandomDrawing(rng, plain));
    add("paper-changes-colour", job + "end-doc\n");
  }
  {
    CaseRng rng{76};
    std::string job = mono + "PagesPerSheet = 4\nstart-doc \"paper change mid-sheet\"\n";
    job += Page(RandomDrawing(rng, plain));
    job += Page(RandomDrawing(rng, plain));
    job += "PaperIndex = 0\nupdate-settings\n" + Page(RandomDrawing(rng, plain));
    job += "PagesPerSheet = 2\nupdate-settings\n" + Page(RandomDrawing(rng, plain));
    add("paper-change-mid-sheet-mono", job + "end-doc\n");
  }

  // Early interpretation: the page is drawn in several passes, each resuming where the
  // last left off, with the raster operation and colour chosen in an earlier pass.
  add("early-rop-zero", EarlyJob("", {"rop-colour 0x00 0x81000000\nrow 100\ncol 100\nrect 50 300\n",
                                      "row 120\ncol 50\nrect 20 600\n"}));
  {
    CaseRng rng{80};
    Style s = text;
    s.glyphs = 12;
    const std::string first = RandomDrawing(rng, s);
    s.glyphs = 0;
    s.drawGlyphs = true;
    const std::string second = RandomDrawing(rng, s), third = RandomDrawing(rng, s);
    add("early-three-passes-colour", EarlyJob("", {first, second, third}, 2));
    add("early-three-passes-mono", EarlyJob(mono, {first, second, third}));
    add("early-4-up", EarlyJob("PagesPerSheet = 4\n", {first, second, "rect 30 30\n"}, 5));
  }
  // A white rectangle before anything is drawn is skipped, but not after a first pass: the
  // second job differs from the first by the early interpretation alone.
  const std::vector<std::string> whiteRectangle = {"rop-colour 0xF0 0x81FF0000\n",
                                                   "row 300\ncol 300\nrect 200 900\n"};
  add("white-rectangle-skipped", "start-doc \"white\"\nstart-page\n" + Write(whiteRectangle[0]) +
                                     Write(whiteRectangle[1]) + "end-page\nend-doc\n");
  add("early-white-rectangle-drawn", EarlyJob("", whiteRectangle));
  add("early-fill-run-resumes",
      EarlyJob("", {"rop-colour 0xFA 0x85000003\nrow 200\ncol 300\nheight 40\nright 900\n",
                    "fill-run 200\nfill-rows 30\n", "span-step 3 -3\nrop 0x5A\nfill-run 100\n"}));

  // The other end of a job: an abort in the middle of a page, after a printed one, with the
  // trailer (a count above 1) and without.
  for (const uint32_t count : {1u, 2u}) {
    CaseRng rng{90};
    std::string job = "Copies = 2\nstart-doc \"aborted\"\n" + Page(RandomDrawing(rng, text));
    job +=
        "start-page\n" + Write(RandomDrawing(rng, plain)) + "abort " + std::to_string(count) + "\n";
    add("abort-mid-page-count-" + std::to_string(count), job);
  }

  // Page borders: every count per sheet with its grid, upright, turned and on a turned sheet,
  // a frame cut by the edge of custom paper, a whole page framed, and a frame drawn after an
  // early interpretation of its page.
  const std::string borders = "PageBorders = 1\n";
  add("borders-2-up-colour", RandomJob(borders + "PagesPerSheet = 2\n", 100, 3, text));
  add("borders-2-up-landscape-mono",
      RandomJob(mono + borders + "PagesPerSheet = 2\nOrientation = 1\n", 101, 2, text));
  add("borders-4-up-colour", RandomJob(borders + "PagesPerSheet = 4\n", 102, 6, text));
  add("borders-4-up-landscape-mono",
      RandomJob(mono + borders + "PagesPerSheet = 4\nOrientation = 1\n", 103, 3, text));
  add("borders-9-up-colour-300", RandomJob(borders + "PagesPerSheet = 9\nResolution = 300\n", 104,
                                           10, with(text, [](Style& s) { s.commands = 30; })));
  add("borders-16-up-mono-1200",
      RandomJob(mono + borders + "PagesPerSheet = 16\nResolution = 1200\n", 105, 5,
                with(text, [](Style& s) { s.commands = 20; })));
  add("borders-2-up-custom-paper",
      RandomJob(borders + "PagesPerSheet = 2\nPaperIndex = 14\nCustomWidth = 2500\n"
                          "CustomHeight = 3100\n",
                106, 2, plain));
  add("borders-1-up-landscape", RandomJob(mono + borders + "Orientation = 1\n", 107, 1, plain));
  {
    // Pages turned against the sheet's first page take the turned places.
    CaseRng rng{108};
    std::string job = borders + "PagesPerSheet = 4\nOrientation = 1\nstart-doc \"turned\"\n";
    job += Page(RandomDrawing(rng, plain));
    job += "Orientation = 0\nupdate-settings\n" + Page(RandomDrawing(rng, plain));
    job += Page(RandomDrawing(rng, plain));
    job += "Orientation = 1\nupdate-settings\n" + Page(RandomDrawing(rng, plain));
    add("borders-4-up-mixed-orientation", job + "end-doc\n");
  }
  add("borders-early-4-up",
      EarlyJob(borders + "PagesPerSheet = 4\n",
               {"rop-colour 0x5A 0x85000002\nrow 100\ncol 100\nrect 300 800\n",
                "rop-colour 0xFA 0x870000FF\nrow 600\ncol 50\nrect 20 600\n"},
               3));
  // Bitmap records in both kinds of job, at both monochrome screens, and several up.
  {
    Style s = plain;
    s.colours = kBlack | kGrey | kHatch | kRgb;
    s.rops = {};
    s.rows = 6000;
    s.columns = 4400;
    CaseRng rng{100};
    // One page at a time: the operands of `+` are evaluated in no fixed order.
    auto pages = [&](bool monoJob, int count, int records) {
      std::string out;
      for (int p = 0; p < count; ++p) out += Page(RandomBitmaps(rng, s, records, monoJob));
      return out;
    };
    std::string colourPages = pages(false, 2, 40);
    add("bitmaps-colour", "start-doc \"bitmaps\"\n" + colourPages + "end-doc\n");
    std::string monoPages = pages(true, 2, 40);
    add("bitmaps-mono", mono + "start-doc \"bitmaps\"\n" + monoPages + "end-doc\n");
    std::string screenPages = pages(true, 1, 40);
    add("bitmaps-mono-12",
        mono + "RetMode = 2\nstart-doc \"bitmaps\"\n" + screenPages + "end-doc\n");
    s.rows = 1500;
    s.columns = 2000;
    std::string upPages = pages(true, 5, 10);
    add("bitmaps-4-up-mono",
        mono + "PagesPerSheet = 4\nstart-doc \"bitmaps\"\n" + upPages + "end-doc\n");
  }
  // Lines in each kind of job, on turned several-up pages (whose origins lie before the
  // sheet's edge), and with the dash phase carried across an early interpretation.
  add("lines-colour", LinesJob("", 100, 2, 300, 6800, 4700));
  add("lines-mono", LinesJob(mono, 101, 2, 300, 6800, 4700));
  add("lines-colour-300-screen-12",
      LinesJob("Resolution = 300\nRetMode = 2\n", 102, 1, 200, 3400, 2350));
  add("lines-mono-1200", LinesJob(mono + "Resolution = 1200\n", 103, 1, 200, 13600, 9400));
  add("lines-4-up-landscape",
      LinesJob("PagesPerSheet = 4\nOrientation = 1\n", 104, 5, 80, 3300, 2300));
  {
    CaseRng rng{105};
    const std::string first =
        "rop-colour 0xF0 0x81000000\npen 3\ndash-phase 5\n" + RandomLines(rng, 60, 3000, 3000);
    add("lines-early-dashes", EarlyJob("", {first, RandomLines(rng, 60, 3000, 3000)}));
  }

  // Side order: recorded whole and printed at the end of the job. The glyphs of the first page
  // are drawn on the pages printed before it.
  add("side-order-reverse-text-mono", RandomJob(mono + "PageOrderMode = 1\n", 200, 3, text));
  add("side-order-odd-2-up-colour",
      RandomJob("PageOrderMode = 2\nPagesPerSheet = 2\n", 201, 5, plain));
  add("side-order-even-4-up-borders-mono",
      RandomJob(mono + "PageOrderMode = 3\nPagesPerSheet = 4\nPageBorders = 1\n", 202, 9,
                with(plain, [](Style& s) { s.commands = 20; })));
  // A job that asks for colour matching prints what it would without: the module's transform
  // is for the front end, and the driver converts no colour through it. Same job as
  // three-components, so the two rows are equal.
  add("colour-matching-asked",
      RandomJob("ColourMatchMode = 2\nColourMatchInput20 = 1\n", 51, 1, with(plain, [](Style& s) {
                  s.colours = kRgb;
                  s.commands = 100;
                })));
  // Overlays and watermarks: side files recorded by earlier jobs, drawn under and over the
  // pages, several up and in both orientations.
  {
    CaseRng rng{110};
    const std::string overlayFirst = RandomDrawing(rng, plain);
    const std::string overlaySecond = RandomDrawing(rng, text);
    const std::string watermark = RandomDrawing(rng, with(plain, [](Style& s) {
                                                  s.rows = 3000;
                                                  s.columns = 4000;
                                                }));
    const SideFileText overlay{"form.ovl", {{overlayFirst, 0}, {overlaySecond, 0x2000}}};
    const SideFileText portrait{"printhru.wmp", {{watermark, 0}}};
    const std::string named = "OverlayName = \"{dir}/form.ovl\"\n";
    jobs.push_back({"overlay-use-colour",
                    RandomJob(named, 111, 2, with(text, [](Style& s) { s.commands = 40; })),
                    {overlay}});
    jobs.push_back({"overlay-use-4-up-mono",
                    RandomJob(mono + named + "PagesPerSheet = 4\n", 112, 6, plain),
                    {overlay}});
    std::string turned = "WatermarkMode = 2\nPagesPerSheet = 2\nstart-doc \"watermark\"\n";
    for (int p = 0; p < 4; ++p)
      turned += "Orientation = " + std::to_string(p == 1 ? 1 : 0) + "\n" +
                Page(RandomDrawing(rng, plain));
    jobs.push_back({"watermark-use-mixed-orientation", turned + "end-doc\n", {portrait}});
    jobs.push_back(
        {"watermark-first-page-only-mono",
         RandomJob(mono + "WatermarkMode = 2\nWatermarkFirstPageOnly = 1\n", 113, 2, plain),
         {portrait}});
    jobs.push_back({"overlay-and-watermark-use",
                    RandomJob(named + "WatermarkMode = 2\n", 114, 2, plain),
                    {overlay, portrait}});
  }
  // The two-pass modes: both spooler documents, one after the other. Without a prompt handler
  // no box can be shown, and the second pass follows at once.
  {
    Style half = text;
    half.rows = 2800;
    half.columns = 4000;
    add("booklet-8-pages-colour",
        RandomJob("BookletMode = 1\nPagesPerSheet = 2\nSecondPassForward = 1\n", 110, 8, half));
    add("booklet-5-pages-mono-landscape",
        RandomJob(mono + "BookletMode = 1\nPagesPerSheet = 2\nOrientation = 1\n", 111, 5, half));
    add("manual-duplex-5-pages-colour",
        RandomJob("ManualDuplexMode = 1\nSecondPassForward = 1\n", 112, 5, text));
    add("manual-duplex-2-up-mono-backward",
        RandomJob(mono + "ManualDuplexMode = 2\nPagesPerSheet = 2\n", 113, 5, plain));
  }
  // Posters: the enlarged page's tiles, each a sheet, in colour and monochrome, with overlaps
  // of whole words and of odd dots, several pages on the enlarged sheet, and the half-size tiles
  // of 6 x 6 at 600 dpi and of 5 x 5 at 1200 dpi.
  {
    Style s = text;
    s.rows = 13000;
    s.columns = 9000;
    add("poster-2x2-colour", RandomJob("PosterTiles = 2\n", 110, 1, s));
    add("poster-3x3-overlap-mono",
        RandomJob(mono + "PosterTiles = 3\nPosterOverlap = 64\n", 111, 1, s));
    add("poster-2x2-odd-overlap-300",
        RandomJob("Resolution = 300\nPosterTiles = 2\nPosterOverlap = 45\n", 112, 1,
                  with(s, [](Style& t) { t.rows = 6500, t.columns = 4500; })));
    add("poster-4x4-4-up-mono",
        RandomJob(mono + "PosterTiles = 4\nPagesPerSheet = 4\n", 113, 3, s));
    add("poster-6x6-half-size-colour", RandomJob("PosterTiles = 6\nPosterOverlap = 128\n", 114, 1,
                                                 with(s, [](Style& t) { t.commands = 60; })));
    add("poster-5x5-half-size-1200-mono",
        RandomJob(mono + "Resolution = 1200\nPaperIndex = 14\nCustomWidth = 1800\n"
                         "CustomHeight = 2400\nPosterTiles = 5\nPosterOverlap = 33\n",
                  115, 1, s));
  }
  return jobs;
}

// ---------------------------------------------------------------------------------------------
// Playing and the table.

// A fresh system directory for one job, holding the job's side files; removed afterwards.
class JobDirectory {
 public:
  explicit JobDirectory(const CorpusJob& job) {
    std::string pattern = (std::filesystem::temp_directory_path() / "tarn5-corpus-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return;
    path_ = pattern;
    for (const SideFileText& file : job.files) {
      std::vector<uint8_t> bytes;
      for (const auto& [text, tag] : file.records) {
        tools::DlAssembly dl;
        std::string error;
        if (!tools::AssembleDisplayList(text, file.name, 1, false, dl, error)) {
          failure_ = error;
          return;
        }
        testing::AddRecord(bytes, dl.bytes, tag);
      }
      std::ofstream(path_ + "/" + file.name, std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    Tarn5SetSystemDirectory(path_.c_str());
  }
  ~JobDirectory() {
    Tarn5SetSystemDirectory(nullptr);
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  JobDirectory(const JobDirectory&) = delete;
  JobDirectory& operator=(const JobDirectory&) = delete;

  const std::string& path() const { return path_; }
  // Why the directory could not be made ready; empty when it is.
  std::string failure() const { return path_.empty() ? "no directory for the job" : failure_; }

 private:
  std::string path_, failure_;
};

std::string WithDirectory(std::string text, const std::string& dir) {
  for (std::size_t at = text.find("{dir}"); at != std::string::npos; at = text.find("{dir}", at))
    text.replace(at, 5, dir);
  return text;
}

struct Played {
  bool ok = false;
  std::string failure;
  std::vector<uint8_t> stream;
};

// Plays one job on a thread of its own.
Played Play(const CorpusJob& job) {
  Played out;
  const JobDirectory dir(job);
  out.failure = dir.failure();
  if (!out.failure.empty()) return out;
  std::thread thread([&] {
    tools::JobDescription description;
    if (!tools::ParseJobDescription(WithDirectory(job.description, dir.path()), job.name + ".job",
                                    "", description, out.failure))
      return;
    RecordingSpooler spooler;
    const tools::PlayResult r =
        tools::PlayJob(description, spooler.Handle(), tools::ModuleEntryPoints(), {});
    out.ok = r.ok;
    out.failure = r.failure;
    out.stream = spooler.Stream();
  });
  thread.join();
  return out;
}

struct Entry {
  uint64_t length = 0;
  uint64_t hash = 0;
};

const char* const kTableBanner =
    "# Printer streams of the jobs of stream_corpus_test.cpp: name, length in bytes, 64-bit\n"
    "# FNV-1a hash of the whole stream. Written by the test itself, at the top of the tree:\n"
    "#   TARN5_CORPUS_UPDATE=tests/integration/stream_corpus.txt build/release/test_integration\n"
    "# Regenerate it only for a deliberate change of the printer stream, and say which jobs\n"
    "# changed and why in the commit; a restructuring or a speed-up leaves every row as it is.\n";

std::map<std::string, Entry> ReadTable(const std::string& path, std::string& error) {
  std::map<std::string, Entry> table;
  std::ifstream in(path);
  if (!in) {
    error = "cannot read " + path;
    return table;
  }
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string name, hash;
    Entry e;
    if (!(fields >> name >> e.length >> hash) || hash.size() != 18 || hash.rfind("0x", 0) != 0) {
      error = path + ":" + std::to_string(number) + ": not 'name length 0xHASH'";
      return {};
    }
    e.hash = std::strtoull(hash.c_str() + 2, nullptr, 16);
    if (!table.emplace(name, e).second) {
      error = path + ":" + std::to_string(number) + ": " + name + " twice";
      return {};
    }
  }
  return table;
}

std::string HashText(uint64_t hash) {
  char s[24];
  std::snprintf(s, sizeof s, "0x%016" PRIx64, hash);
  return s;
}

// Writes a job's stream and description where `tarn5 decode` and `tarn5 run` can take them.
std::string KeepForInspection(const CorpusJob& job, const std::vector<uint8_t>& stream) {
  const std::filesystem::path dir = std::filesystem::path(TARN5_BINARY_DIR) / "stream_corpus";
  std::filesystem::create_directories(dir);
  const auto prn = dir / (job.name + ".prn");
  std::ofstream(prn, std::ios::binary)
      .write(reinterpret_cast<const char*>(stream.data()), std::streamsize(stream.size()));
  std::ofstream(dir / (job.name + ".job")) << job.description;
  return prn.string();
}

TEST(StreamCorpus, EveryJobGivesItsCommittedStream) {
  const std::vector<CorpusJob> jobs = Corpus();
  const char* update = std::getenv("TARN5_CORPUS_UPDATE");
  std::map<std::string, Entry> table;
  if (!update) {
    std::string error;
    table =
        ReadTable(std::string(TARN5_SOURCE_DIR) + "/tests/integration/stream_corpus.txt", error);
    ASSERT_TRUE(error.empty()) << error;
  }

  std::string written = kTableBanner;
  std::map<std::string, int> names;
  for (const CorpusJob& job : jobs) {
    ASSERT_EQ(++names[job.name], 1) << job.name << " names two jobs";
    const Played played = Play(job);
    ASSERT_TRUE(played.ok) << job.name << ": " << played.failure;
    const Entry actual{played.stream.size(), testing::StreamHash(played.stream)};
    written += job.name + " " + std::to_string(actual.length) + " " + HashText(actual.hash) + "\n";
    if (update) continue;

    const auto expected = table.find(job.name);
    if (expected == table.end()) {
      ADD_FAILURE() << job.name << " has no row in stream_corpus.txt; its stream is "
                    << actual.length << " bytes, " << HashText(actual.hash);
      continue;
    }
    if (expected->second.length != actual.length || expected->second.hash != actual.hash)
      ADD_FAILURE() << job.name << ": expected " << expected->second.length << " bytes, "
                    << HashText(expected->second.hash) << "; got " << actual.length << " bytes, "
                    << HashText(actual.hash) << "; the stream is in "
                    << KeepForInspection(job, played.stream)
                    << " (tarn5 decode lists it), its job description beside it";
  }
  for (const auto& [name, entry] : table)
    if (!names.count(name))
      ADD_FAILURE() << "stream_corpus.txt has a row for " << name << ", which is no corpus job";

  if (update) {
    std::ofstream out(update);
    out << written;
    ASSERT_TRUE(out.good()) << "cannot write " << update;
    std::printf("wrote %zu rows to %s\n", jobs.size(), update);
  }
}

// The reader takes every corpus stream as the printer does: it reads cleanly (but for the
// trailer an abort leaves out), in pieces as well as whole. A settings change that lays a job
// out anew starts a PJL job after a page, with no trailer for the one before; the jobs that
// change their paper show it.
TEST(StreamCorpus, EveryStreamReadsCleanlyWholeAndInPieces) {
  std::map<std::string, std::size_t> jobsWithoutTrailer;
  for (const CorpusJob& job : Corpus()) {
    SCOPED_TRACE(job.name);
    const Played played = Play(job);
    ASSERT_TRUE(played.ok) << played.failure;
    const tools::StreamModel whole = tools::ReadStream(played.stream);
    if (job.name == "abort-mid-page-count-1") {
      // An abort with a count of 1 sends no trailer: the stream ends after the last page.
      ASSERT_EQ(whole.errors.size(), 1u) << tools::StreamSummary(whole);
      EXPECT_EQ(whole.errors[0].offset, played.stream.size());
      EXPECT_EQ(whole.errors[0].reason.rfind("the stream ends where a page header", 0), 0u);
    } else {
      EXPECT_TRUE(whole.ok()) << tools::StreamSummary(whole);
    }
    CaseRng rng{uint32_t(played.stream.size())};
    std::size_t at = 0;
    const tools::StreamPull pull = [&](std::span<uint8_t> into) -> int64_t {
      const std::size_t n =
          std::min({into.size(), std::size_t(1 + rng.Below(4096)), played.stream.size() - at});
      std::copy_n(played.stream.begin() + std::ptrdiff_t(at), n, into.begin());
      at += n;
      return int64_t(n);
    };
    tools::StreamModel pieces;
    ASSERT_TRUE(tools::ReadStreamFrom(pull, {}, pieces));
    EXPECT_EQ(tools::DecodeReportText(pieces, job.name), tools::DecodeReportText(whole, job.name));
    for (const tools::StreamJob& j : whole.jobs) jobsWithoutTrailer[job.name] += j.endedByNextJob;
  }
  EXPECT_EQ(jobsWithoutTrailer["paper-changes-colour"], 3u);
  EXPECT_EQ(jobsWithoutTrailer["paper-change-mid-sheet-mono"], 2u);
}

}  // namespace
}  // namespace tarn5
