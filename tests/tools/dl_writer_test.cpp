// The typed display-list writer: each call gives the bytes the assembler gives for the same
// command, the disassembler reads the writer's bytes back as those commands, refused data
// leaves the list untouched, the blocks cut between commands, and a page written by the writer
// prints as the same page written as text.
#include "dltext/dl_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "displaylist/accumulator.h"
#include "displaylist/glyph_brush_cache.h"
#include "include/display_list_ops.h"
#include "include/job_settings.h"
#include "include/tarn5um.h"
#include "tests/support/case_rng.h"
#include "tests/support/recording_spooler.h"
#include "tests/support/test_job.h"

namespace tarn5::tools {
namespace {

using ::tarn5::testing::CaseRng;

// Uses the text assembler as the reference for DisplayListWriter. The same commands are given to
// the writer and written as text, and the bytes, command starts and blocks are compared. A table
// covers single commands; RandomCommand builds longer lists, adding each command to both halves of
// a Written so that they stay in step. The last tests send blocks on to the interpreter, first
// through the printer entry points and then by appending them directly, to show that the cuts and
// tags are understood there. Random cases are seeded by their number and can be repeated.
std::vector<uint8_t> Asm(const std::string& text, bool mono = false) {
  DlAssembly a;
  std::string error;
  EXPECT_TRUE(AssembleDisplayList(text, "w.dl", 1, mono, a, error)) << error << "\n" << text;
  return a.bytes;
}

std::string BytesLine(std::span<const uint8_t> data) {
  // Empty data gives an empty string rather than a bare `bytes` line, so callers can append the
  // result without checking whether the command has data.
  std::string out = data.empty() ? "" : "bytes";
  char b[4];
  for (uint8_t v : data) {
    std::snprintf(b, sizeof b, " %02x", unsigned(v));
    out += b;
  }
  return out.empty() ? out : out + "\n";
}

// The command lines of a disassembly, without its banner, mode line, data lines and comments.
std::vector<std::string> CommandLines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    // Data lines are dropped because they are indented. A `bytes` line for something unreadable
    // starts at the margin and stays in, so a command that was not recognised makes the comparison
    // fail.
    if (line.empty() || line[0] == '#' || line[0] == ' ' || line.rfind("mode ", 0) == 0) continue;
    // Two spaces before the # mark a trailing comment; cutting there leaves the command without
    // spaces at its end.
    if (const std::size_t c = line.find("  #"); c != std::string::npos) line.resize(c);
    out.push_back(line);
  }
  return out;
}

// The command starts the interpreter's measure finds.
std::vector<std::size_t> MeasuredStarts(std::span<const uint8_t> bytes, bool mono) {
  std::vector<std::size_t> starts;
  for (std::size_t pos = 0; pos < bytes.size();) {
    starts.push_back(pos);
    const ::tarn5::CommandSize size = ::tarn5::MeasureCommand(bytes.subspan(pos), mono);
    EXPECT_EQ(size.fit, CommandFit::Whole) << "at " << pos;
    // The length of a cut-off or unmeasurable command does not lead to a next command, so the walk
    // ends here instead of reporting false starts.
    if (size.fit != CommandFit::Whole) break;
    pos += std::size_t(size.length);
  }
  return starts;
}

TEST(DlWriter, EachCommandIsTheAssembledCommandAndDisassemblesAsIt) {
  // Nine dots fit one 4-byte word, so three rows need 12 bytes.
  const std::vector<uint8_t> glyph = {0x80, 0, 0, 0, 0x40, 0, 0, 0, 0x20, 0, 0, 0};  // 3 x 9
  // The sizes belong to brush formats 0, 1 and 2; the 136 bytes of format 1 are an 8-byte table
  // and 128 bytes of pattern.
  std::vector<uint8_t> brush0(128), brush1(136), brush2(1024);
  // Multiplying by 7 gives 136 different byte values, so data that is shifted or reordered cannot
  // compare equal.
  for (std::size_t i = 0; i < brush1.size(); ++i) brush1[i] = uint8_t(i * 7);
  brush2[5] = 0xFF;
  const std::vector<uint8_t> column = {0xF0, 0x0F};
  std::vector<uint8_t> bitmap1(8 + 2 * 4);  // table, then 2 rows of one word
  bitmap1[8] = 0xC0;

  struct Case {
    std::function<bool(DisplayListWriter&)> write;
    std::string command;  // as the disassembler shows it
    // A view only: it refers to the vectors above, which outlive the loop over the cases. Commands
    // without data leave it empty.
    std::span<const uint8_t> data = {};
  };
  // Calls that cannot be refused return nothing, so this wraps them to report success and fit the
  // same table. The inner lambda copies `f` because it is called after this one has returned.
  auto fixed = [](auto f) {
    return [f](DisplayListWriter& w) {
      f(w);
      return true;
    };
  };
  // The command text must be exactly what the disassembler prints, since it is compared as a
  // string too: 0x1234 rows appear as 4660, while colours and rops appear in upper-case hex.
  const Case cases[] = {
      {fixed([](auto& w) { w.SetRow(65535); }), "row 65535"},
      {fixed([](auto& w) { w.MoveRow(-128); }), "row-by -128"},
      {fixed([](auto& w) { w.SetColumn(300); }), "col 300"},
      {fixed([](auto& w) { w.MoveColumn(127); }), "col-by 127"},
      {fixed([](auto& w) { w.SetRightEdge(4000); }), "right 4000"},
      {fixed([](auto& w) { w.MoveRightEdge(-3); }), "right-by -3"},
      {fixed([](auto& w) { w.SetRunHeight(12); }), "height 12"},
      {fixed([](auto& w) { w.MoveRunHeight(1); }), "height-by 1"},
      {fixed([](auto& w) { w.FillRect(0x1234, 600); }), "rect 4660 600"},
      {fixed([](auto& w) { w.FillSmall(255, 7); }), "rect8 255 7"},
      {fixed([](auto& w) { w.FillRows(3); }), "fill-rows 3"},
      {fixed([](auto& w) { w.FillRowStep(-1, 2); }), "span-step -1 2"},
      {fixed([](auto& w) { w.FillRun(5); }), "fill-run 5"},
      {[&](auto& w) { return w.GlyphDownload(4095, 3, 9, glyph); }, "glyph-def 4095 3 9", glyph},
      {[](auto& w) { return w.GlyphDraw(65); }, "glyph 65"},
      {[](auto& w) { return w.GlyphStepDraw(7, -1, 12); }, "step-glyph 7 -1 12"},
      {fixed([](auto& w) { w.GlyphDrawStep(0, 6); }), "glyph-step 0 6"},
      {fixed([](auto& w) { w.SetColour(0x81000000); }), "colour 0x81000000"},
      {fixed([](auto& w) { w.SetColourAlt(0x87FF00FF); }), "colour-alt 0x87FF00FF"},
      {fixed([](auto& w) { w.SetRop(0xF0); }), "rop 0xF0"},
      {fixed([](auto& w) { w.SetRopColour(0x5A, 0x91000003); }), "rop-colour 0x5A 0x91000003"},
      {[&](auto& w) { return w.BrushDownload(3, 0, brush0); }, "brush-def 3 0", brush0},
      {[&](auto& w) { return w.BrushDownload(255, 1, brush1); }, "brush-def 255 1", brush1},
      {[&](auto& w) { return w.BrushDownload(9, 2, brush2); }, "brush-def 9 2", brush2},
      {fixed([](auto& w) { w.LineTo(100, 200); }), "line-to 100 200"},
      {fixed([](auto& w) { w.LineBy(-5, 9); }), "line-by -5 9"},
      {fixed([](auto& w) { w.LineToStay(100, 200); }), "line-to-stay 100 200"},
      {fixed([](auto& w) { w.SetPenStyle(2); }), "pen 2"},
      {fixed([](auto& w) { w.SetDashPhase(17); }), "dash-phase 17"},
      {[&](auto& w) { return w.RasterColumn(1, 16, 16, column); }, "raster-column 1 16 16", column},
      {[&](auto& w) {
         return w.Bitmap({0, 1, 1, 2, 2, 2, 4, 4}, bitmap1);
       },
       "bitmap 0 1 1 2 2 2 4 4", bitmap1},
      {[](auto& w) {
         // Depth 24 carries no data after its header, so an empty span is the right length here
         // and not a missing argument.
         return w.Bitmap({0, 24, 0, 0, 50, 50, 50, 50}, {});
       },
       "bitmap 0 24 0 0 50 50 50 50"},
      {fixed([](auto& w) { w.Skip88(0xAB); }), "skip88 0xAB"},
      {fixed([](auto& w) { w.Skip112(); }), "skip112 0x00"},
  };
  for (const Case& c : cases) {
    DisplayListWriter w;
    ASSERT_TRUE(c.write(w)) << c.command;
    EXPECT_EQ(w.Bytes().size() == 0, false) << c.command;
    // The assembler gets the data as a `bytes` line below the command, which checks the header and
    // the payload together.
    const std::vector<uint8_t> expected = Asm(c.command + "\n" + BytesLine(c.data));
    EXPECT_EQ(std::vector<uint8_t>(w.Bytes().begin(), w.Bytes().end()), expected) << c.command;
    EXPECT_EQ(CommandLines(DisassembleDisplayList(w.Bytes(), {})),
              std::vector<std::string>{c.command});
    // Each case has its own writer, so the only command starts at 0, and its data must not be
    // counted as another command.
    EXPECT_EQ(std::vector<std::size_t>(w.CommandStarts().begin(), w.CommandStarts().end()),
              std::vector<std::size_t>{0});
  }
}

TEST(DlWriter, DataOfTheWrongLengthOrABadSlotWritesNothing) {
  const std::vector<uint8_t> twelve(12), many(2000);
  DisplayListWriter w;
  w.SetRow(1);
  // Three rows of one word need exactly 12 bytes, so both 11 and 2000 are refused. The data length
  // must match the header; surplus bytes are not cut off.
  EXPECT_FALSE(w.GlyphDownload(1, 3, 9, std::span(twelve).first(11)));
  EXPECT_FALSE(w.GlyphDownload(1, 3, 9, many));
  EXPECT_FALSE(w.GlyphDownload(4096, 3, 9, twelve));
  EXPECT_FALSE(w.GlyphDraw(4096));
  EXPECT_FALSE(w.GlyphStepDraw(5000, 0, 0));
  // 136 bytes suit format 1, not format 0, which takes 128.
  EXPECT_FALSE(w.BrushDownload(1, 0, std::span(many).first(136)));
  EXPECT_FALSE(w.BrushDownload(1, 7, std::span(many).first(128)));
  // Format 1 packs eight dots to a byte, so 16 dots need 2 bytes and 3 are refused.
  EXPECT_FALSE(w.RasterColumn(1, 16, 16, std::span(many).first(3)));
  EXPECT_FALSE(w.Bitmap({0, 2, 0, 0, 4, 4, 4, 4}, {}));  // depth 2 cannot be measured
  EXPECT_FALSE(w.Bitmap({0, 24, 0, 0, 4, 4, 4, 4}, twelve));
  // A command must fit the module's buffer below its early-interpretation mark.
  const std::vector<uint8_t> rows(65408 * 64);
  EXPECT_FALSE(w.GlyphDownload(1, 65408, 512, rows));  // 4186120 bytes
  // Only the 3 bytes of SetRow are there. A refused call must add neither bytes nor a command
  // start, or the blocks would later be cut in the wrong places.
  EXPECT_EQ(w.Size(), 3u);
  EXPECT_EQ(w.CommandStarts().size(), 1u);
  // One row less is taken, which places the limit between 4186056 and 4186120 bytes, header
  // included.
  EXPECT_TRUE(w.GlyphDownload(1, 65407, 512, std::span(rows).first(65407 * 64)));  // 4186056
  // The raster column and the eight-bit bitmap measure by the kind of job.
  DisplayListWriter mono(true), colour(false);
  // Five entries take one byte each in a mono job and four each in a colour job, so the same 5
  // bytes are right for one writer and too short for the other.
  EXPECT_TRUE(mono.RasterColumn(0, 5, 5, std::span(many).first(5)));
  EXPECT_FALSE(colour.RasterColumn(0, 5, 5, std::span(many).first(5)));
  EXPECT_TRUE(colour.RasterColumn(0, 5, 5, std::span(many).first(20)));
  // Samples: a colour column carries n = 4 x samples and 4 x n bytes, the samples first.
  DisplayListWriter samples(false), greys(true);
  const uint8_t kymc[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  ASSERT_TRUE(samples.RasterColumnSamples(30, kymc));
  // The header reads format 2, count 8 and 30 dots. Count 8 in colour means 32 data bytes, of
  // which the 8 samples come first and the other 24 are zero.
  std::vector<uint8_t> expected = {4, 0, 2, 8, 0, 30, 0, 1, 2, 3, 4, 5, 6, 7, 8};
  expected.resize(7 + 32, 0);
  EXPECT_EQ(std::vector<uint8_t>(samples.Bytes().begin(), samples.Bytes().end()), expected);
  // Colour samples come in groups of four, so 6 bytes are refused; the next call is refused
  // because 65536 does not fit the 16-bit count.
  EXPECT_FALSE(samples.RasterColumnSamples(30, std::span(kymc).first(6)));
  EXPECT_FALSE(samples.RasterColumnSamples(30, std::vector<uint8_t>(65536)));
  // In a mono job the count is the number of samples, so 3 bytes go in as they are, with no
  // padding.
  ASSERT_TRUE(greys.RasterColumnSamples(30, std::span(kymc).first(3)));
  EXPECT_EQ(std::vector<uint8_t>(greys.Bytes().begin(), greys.Bytes().end()),
            (std::vector<uint8_t>{4, 0, 2, 3, 0, 30, 0, 1, 2, 3}));
  // Five dots are padded to 8 bytes per row, 16 for two rows. The colour writer expects a
  // 1024-byte table in front of them.
  EXPECT_TRUE(mono.Bitmap({0, 8, 0, 0, 2, 5, 2, 5}, std::span(many).first(16)));
  EXPECT_TRUE(colour.Bitmap({0, 8, 0, 0, 2, 5, 2, 5}, std::span(many).first(1024 + 16)));
}

// Case n writes a random list both with the writer and as text: the bytes agree, the measure
// finds the writer's command starts, and dis then asm gives the bytes back.
struct Written {
  DisplayListWriter writer;
  std::string text;
  // The text opens with a mode line because Asm starts in colour by default. Without it, a mono
  // list would be assembled with the colour lengths of raster columns and bitmaps.
  explicit Written(bool mono) : writer(mono), text(mono ? "mode mono\n" : "mode colour\n") {}
};

// Adds one random command to the writer and the same one to the text. What it draws depends only
// on the generator and the writer's mode, so two equal generators with writers of the same mode
// produce identical lists. Data sizes are worked out here and not asked of the writer, which makes
// them an independent check of its length rules. A new command must add to both halves.
void RandomCommand(CaseRng& rng, Written& out) {
  auto& w = out.writer;
  auto& t = out.text;
  auto u16 = [&] { return uint16_t(rng.Below(7000)); };
  // Covers the whole signed byte, -128 to 127. The conversion to int comes before the subtraction,
  // which would otherwise wrap in unsigned arithmetic.
  auto s8 = [&] { return int8_t(int(rng.Below(256)) - 128); };
  auto data = [&](std::size_t n) {
    std::vector<uint8_t> d(n);
    for (auto& b : d) b = uint8_t(rng.Below(256));
    return d;
  };
  auto line = [&](const std::string& s) { t += s + "\n"; };
  // There are 21 numbered cases, 0 to 20, and the default takes the one value left. When adding a
  // case, raise the bound too.
  switch (rng.Below(22)) {
    case 0: {
      const uint16_t v = u16();
      w.SetRow(v);
      line("row " + std::to_string(v));
      break;
    }
    case 1: {
      const int8_t v = s8();
      w.MoveColumn(v);
      line("col-by " + std::to_string(v));
      break;
    }
    case 2: {
      const uint16_t v = u16();
      w.SetColumn(v);
      line("col " + std::to_string(v));
      break;
    }
    case 3: {
      const uint16_t r = uint16_t(rng.Below(300)), c = uint16_t(rng.Below(2000));
      w.FillRect(r, c);
      line("rect " + std::to_string(r) + " " + std::to_string(c));
      break;
    }
    case 4: {
      // At least one, because the text form refuses a count of 0.
      const uint16_t k = uint16_t(1 + rng.Below(5));
      w.FillRows(k);
      line("fill-rows " + std::to_string(k));
      break;
    }
    case 5: {
      const uint16_t k = uint16_t(1 + rng.Below(5));
      w.FillRun(k);
      line("fill-run " + std::to_string(k));
      break;
    }
    case 6: {
      const uint16_t slot = uint16_t(rng.Below(4096)), rows = uint16_t(1 + rng.Below(40)),
                     width = uint16_t(1 + rng.Below(70));
      // Rows are whole 4-byte words: width 33 gives (33 + 31) / 32 = 2 words, so 8 bytes per row.
      const auto image = data(std::size_t(rows) * 4 * ((width + 31) / 32));
      EXPECT_TRUE(w.GlyphDownload(slot, rows, width, image));
      line("glyph-def " + std::to_string(slot) + " " + std::to_string(rows) + " " +
           std::to_string(width));
      t += BytesLine(image);
      break;
    }
    case 7: {
      const uint16_t slot = uint16_t(rng.Below(4096));
      EXPECT_TRUE(w.GlyphDraw(slot));
      line("glyph " + std::to_string(slot));
      break;
    }
    case 8: {
      const uint16_t slot = uint16_t(rng.Below(4096));
      const int8_t a = s8(), b = s8();
      EXPECT_TRUE(w.GlyphStepDraw(slot, a, b));
      line("step-glyph " + std::to_string(slot) + " " + std::to_string(a) + " " +
           std::to_string(b));
      break;
    }
    case 9: {
      const uint32_t word = rng.Next();
      w.SetColour(word);
      line("colour " + std::to_string(word));
      break;
    }
    case 10: {
      const uint8_t rop = uint8_t(rng.Below(256));
      const uint32_t word = rng.Next();
      w.SetRopColour(rop, word);
      line("rop-colour " + std::to_string(rop) + " " + std::to_string(word));
      break;
    }
    case 11: {
      const uint8_t rop = uint8_t(rng.Below(256));
      w.SetRop(rop);
      line("rop " + std::to_string(rop));
      break;
    }
    case 12: {
      const uint8_t slot = uint8_t(rng.Below(256)), format = uint8_t(rng.Below(4));
      // Formats 2 and 3 both take the 1024-byte size, so a format number above the three basic
      // ones is tried as well.
      const auto pattern = data(format == 0 ? 128 : format == 1 ? 136 : 1024);
      EXPECT_TRUE(w.BrushDownload(slot, format, pattern));
      line("brush-def " + std::to_string(slot) + " " + std::to_string(format));
      t += BytesLine(pattern);
      break;
    }
    case 13: {
      const uint16_t r = u16(), c = u16();
      // Both forms take row and column in the same order in the text, although the bytes of
      // line-to-stay have the column first. Mixing them catches a swap.
      if (rng.Below(2)) {
        w.LineTo(r, c);
        line("line-to " + std::to_string(r) + " " + std::to_string(c));
      } else {
        w.LineToStay(r, c);
        line("line-to-stay " + std::to_string(r) + " " + std::to_string(c));
      }
      break;
    }
    case 14: {
      const int8_t a = s8(), b = s8();
      w.LineBy(a, b);
      line("line-by " + std::to_string(a) + " " + std::to_string(b));
      break;
    }
    case 15: {
      const uint8_t format = uint8_t(rng.Below(3));
      // The two are drawn separately because only `count` decides the data length. A count of 0 is
      // possible and gives a command without data.
      const uint16_t count = uint16_t(rng.Below(60)), dots = uint16_t(rng.Below(60));
      // For a count of 9, format 1 needs 2 bytes; the other formats need 9 in a mono job and 36 in
      // colour.
      const std::size_t bytes = format == 1 ? (count + 7) / 8
                                : w.Mono()  ? count
                                            : 4 * std::size_t(count);
      const auto d = data(bytes);
      EXPECT_TRUE(w.RasterColumn(format, count, dots, d));
      line("raster-column " + std::to_string(format) + " " + std::to_string(count) + " " +
           std::to_string(dots));
      t += BytesLine(d);
      break;
    }
    case 16: {
      // Restricted to depths the writer can measure; it refuses depth 2, for example, and the
      // EXPECT_TRUE below would fail.
      static const uint8_t kDepths[] = {1, 4, 8, 24};
      BitmapHeader h;
      h.firstBit = uint8_t(rng.Below(32));
      h.depth = kDepths[rng.Below(4)];
      h.colourTable = uint8_t(rng.Below(2));
      h.flags = uint8_t(rng.Below(4));
      h.sourceRows = uint16_t(rng.Below(12));
      h.sourceWidth = uint16_t(rng.Below(50));
      h.targetRows = uint16_t(rng.Below(100));
      h.targetWidth = uint16_t(rng.Below(100));
      std::size_t bytes = 0;
      switch (h.depth) {
        // The table is present only when colourTable is set. The first bit shifts the row and so
        // counts towards its length: bit 5 with width 59 gives (5 + 59 + 31) / 32 = 2 words, and
        // width 60 gives 3.
        case 1:
          bytes = (h.colourTable ? 8 : 0) +
                  std::size_t(h.sourceRows) * 4 * ((h.firstBit + h.sourceWidth + 31) / 32);
          break;
        // Eight dots of 4 bits fill a word, so width 9 takes two words. The 64-byte table is there
        // whatever colourTable says.
        case 4: bytes = 64 + std::size_t(h.sourceRows) * 4 * ((h.sourceWidth + 7) / 8); break;
        case 8:
          // Rounds the width up to a multiple of 4, so 5 dots take 8 bytes. The 1024-byte table
          // belongs to colour jobs only.
          bytes = (w.Mono() ? 0 : 1024) + std::size_t(h.sourceRows) * ((h.sourceWidth + 3) & ~3u);
          break;
        default: break;
      }
      const auto d = data(bytes);
      EXPECT_TRUE(w.Bitmap(h, d));
      char head[96];
      std::snprintf(head, sizeof head, "bitmap %u %u %u %u %u %u %u %u", h.firstBit, h.depth,
                    h.colourTable, h.flags, h.sourceRows, h.sourceWidth, h.targetRows,
                    h.targetWidth);
      line(head);
      t += BytesLine(d);
      break;
    }
    case 17: {
      const int8_t a = s8(), b = s8();
      w.FillRowStep(a, b);
      line("span-step " + std::to_string(a) + " " + std::to_string(b));
      break;
    }
    case 18: {
      const uint16_t v = u16();
      w.SetRightEdge(v);
      line("right " + std::to_string(v));
      break;
    }
    case 19: {
      const uint16_t v = uint16_t(rng.Below(200));
      w.SetRunHeight(v);
      line("height " + std::to_string(v));
      break;
    }
    case 20: {
      const int8_t a = s8(), b = s8();
      w.GlyphDrawStep(a, b);
      line("glyph-step " + std::to_string(a) + " " + std::to_string(b));
      break;
    }
    // Writes two commands in one go, so a list can hold more commands than the number of calls
    // made.
    default: {
      const uint8_t style = uint8_t(rng.Below(8));
      const uint16_t phase = u16();
      w.SetPenStyle(style);
      w.SetDashPhase(phase);
      line("pen " + std::to_string(style) + "\ndash-phase " + std::to_string(phase));
      break;
    }
  }
}

TEST(DlWriter, RandomListsAgreeWithTheAssemblerByCaseNumber) {
  for (uint32_t n = 0; n < 300; ++n) {
    CaseRng rng(n);
    // One case in three is mono, so the lengths that depend on the mode are tried both ways.
    Written out(n % 3 == 0);
    const uint32_t commands = 1 + rng.Below(40);
    for (uint32_t i = 0; i < commands; ++i) RandomCommand(rng, out);
    const std::vector<uint8_t> bytes(out.writer.Bytes().begin(), out.writer.Bytes().end());
    ASSERT_EQ(bytes, Asm(out.text)) << "case " << n << "\n" << out.text;
    // Neighbouring runs are the delicate part: FillRows(3) followed by FillRows(2) leaves five
    // equal opcodes, which the measure takes as one command. The writer must then report a single
    // start as well.
    EXPECT_EQ(MeasuredStarts(bytes, out.writer.Mono()),
              std::vector<std::size_t>(out.writer.CommandStarts().begin(),
                                       out.writer.CommandStarts().end()))
        << "case " << n;
    const std::string dis = DisassembleDisplayList(bytes, {out.writer.Mono(), false});
    // Asm is called without a mode, so for mono lists this works only through the mode line in the
    // disassembly.
    EXPECT_EQ(Asm(dis), bytes) << "case " << n << "\n" << dis;
  }
}

TEST(DlWriter, BlocksEndBetweenCommandsAndALongCommandAnnouncesItsRest) {
  DisplayListWriter w;
  const std::vector<uint8_t> image(300 * 4 * 2, 0x5A);  // 300 rows of 64 dots: 2408 bytes
  for (uint16_t slot = 0; slot < 100; ++slot) {
    ASSERT_TRUE(w.GlyphDownload(slot, 300, 64, image));
    w.SetRow(slot);
    ASSERT_TRUE(w.GlyphDraw(slot));
  }
  const std::vector<DlBlock> blocks = w.Blocks(7);
  // Each round adds 2408 + 3 + 3 bytes, 241400 in all, which cannot fit in three blocks of 65535.
  ASSERT_GT(blocks.size(), 3u);
  std::size_t next = 0;
  const auto starts = w.CommandStarts();
  for (const DlBlock& b : blocks) {
    EXPECT_EQ(b.offset, next);
    EXPECT_LE(b.length, 65535u);
    // No command here is longer than a block, so the caller's tag stays on each of them; it is
    // replaced only while part of a command is still to come.
    EXPECT_EQ(b.tag, 7u);
    // Relies on the starts being in ascending order. An offset that is not among them would mean a
    // command was cut in two.
    EXPECT_TRUE(std::binary_search(starts.begin(), starts.end(), b.offset)) << b.offset;
    // Each block but the last is as full as whole commands make it.
    if (b.offset + b.length < w.Size()) {
      // A block ends early only because the next command did not fit, and the longest one here is
      // the glyph download. More free space than that would mean the block was closed too soon.
      EXPECT_GT(b.length + 2408 + 8 + 3 + 3, 65535u);
    }
    next = b.offset + b.length;
  }
  EXPECT_EQ(next, w.Size());

  // A glyph of 100008 bytes after a row command: the row goes alone, then the glyph in two
  // pieces, the first announcing what is still to come.
  DisplayListWriter big;
  big.SetRow(1);
  // 320 dots are 10 words, so 2500 rows take 100000 bytes, plus the 8-byte header.
  const std::vector<uint8_t> huge(2500 * 4 * 10);
  ASSERT_TRUE(big.GlyphDownload(1, 2500, 320, huge));
  const std::vector<DlBlock> pieces = big.Blocks(0);
  ASSERT_EQ(pieces.size(), 3u);
  // A command too long for one block begins a block of its own, even though the row command before
  // it leaves nearly all of this one free.
  EXPECT_EQ(pieces[0].length, 3u);
  EXPECT_EQ(pieces[1].length, 65535u);
  // The first piece announces the remaining 34473 bytes. The second completes the command and goes
  // back to the caller's tag, 0.
  EXPECT_EQ(pieces[1].tag, 100008u - 65535u);
  EXPECT_EQ(pieces[2].length, 100008u - 65535u);
  EXPECT_EQ(pieces[2].tag, 0u);
}

// Taking the full blocks as the list grows sends the same blocks as cutting the whole list.
TEST(DlWriter, BlocksTakenAsTheListGrowsAreTheBlocksOfTheWholeList) {
  std::size_t takenEarly = 0;
  for (uint32_t n = 0; n < 40; ++n) {
    // `a` and `b` have the same seed and so write the same commands to both lists. Sizes and
    // moments of taking come from a third generator, so those draws do not put the two out of
    // step.
    CaseRng a(n), b(n), sizes(5000 + n);
    Written streamed(n % 2 == 0), whole(n % 2 == 0);
    // Every third case uses the full block size; the others use a small limit, so that many
    // commands are longer than a block and have to be split.
    const std::size_t maxBlock = n % 3 == 0 ? 65535 : 300 + sizes.Below(3000);
    std::vector<DisplayListWriter::OwnedBlock> sent;
    for (uint32_t i = 0, count = 50 + sizes.Below(400); i < count; ++i) {
      if (sizes.Chance(40)) {  // now and then a glyph longer than a block
        const uint16_t rows = uint16_t(1 + sizes.Below(2000));
        const std::vector<uint8_t> image(std::size_t(rows) * 4 * 8, uint8_t(i));
        ASSERT_TRUE(streamed.writer.GlyphDownload(7, rows, 256, image));
        ASSERT_TRUE(whole.writer.GlyphDownload(7, rows, 256, image));
      }
      RandomCommand(a, streamed);
      RandomCommand(b, whole);
      // Taking happens at random moments, so blocks are taken while the list ends at very
      // different distances from the next cut. A writer that closed a block before knowing what
      // follows would give other cuts than the whole list.
      if (sizes.Chance(3))
        for (auto& block : streamed.writer.TakeFullBlocks(9, maxBlock))
          sent.push_back(std::move(block));
      // Taking blocks may only remove bytes, so the streamed writer cannot hold more than the one
      // that keeps its whole list.
      EXPECT_LE(streamed.writer.Size(), std::max<std::size_t>(whole.writer.Size(), 1));
    }
    takenEarly += sent.size();
    // Sends what is left, with the same tag and limit as before; other values would make the
    // comparison meaningless.
    for (auto& block : streamed.writer.TakeAllBlocks(9, maxBlock)) sent.push_back(std::move(block));
    EXPECT_EQ(streamed.writer.Size(), 0u);
    const std::vector<DlBlock> cuts = whole.writer.Blocks(9, maxBlock);
    // Must stop on a difference, because the loop below uses one index for both lists.
    ASSERT_EQ(sent.size(), cuts.size()) << "case " << n;
    for (std::size_t i = 0; i < cuts.size(); ++i) {
      const auto want = whole.writer.BlockBytes(cuts[i]);
      EXPECT_EQ(sent[i].bytes, std::vector<uint8_t>(want.begin(), want.end()))
          << "case " << n << " block " << i;
      EXPECT_EQ(sent[i].tag, cuts[i].tag) << "case " << n << " block " << i;
    }
  }
  // Makes sure that blocks really were taken while the lists grew. If TakeFullBlocks gave nothing,
  // TakeAllBlocks alone would satisfy the checks above.
  EXPECT_GT(takenEarly, 400u);
}

// Plays one page through the entry points, the display list given as blocks.
std::string PlayPage(bool mono, const std::vector<std::vector<uint8_t>>& blocks,
                     const std::vector<uint32_t>& tags) {
  ::tarn5::testing::RecordingSpooler spooler;
  // The same settings go to the start of the document and of the page, so the job's mode matches
  // the one the display list was written for.
  auto settings = ::tarn5::PlainJobSettings();
  if (mono) ::tarn5::testing::Set32(settings, settings::MonoMode, 1);
  const char16_t name[] = u"writer";
  const uintptr_t job = DrvFBStartDoc(spooler.Handle(), 0, 0, 0, reinterpret_cast<uintptr_t>(name),
                                      reinterpret_cast<uintptr_t>(settings.data()));
  EXPECT_NE(job, 0u);
  EXPECT_EQ(DrvFBStartPage(job, 0, 0, 0, 0, reinterpret_cast<uintptr_t>(settings.data())), 1u);
  // Each block is sent with the tag of the same index, so both vectors need the same length. The
  // order matters too: a tag announces bytes that the following calls must bring.
  for (std::size_t i = 0; i < blocks.size(); ++i)
    EXPECT_EQ(DrvFBWritePrinter(job, blocks[i].size(), tags[i], 0, 0,
                                reinterpret_cast<uintptr_t>(blocks[i].data())),
              1u);
  EXPECT_EQ(DrvFBEndPage(job, 1, 0, 0, 0, 0), 1u);
  EXPECT_EQ(DrvFBEndDoc(job, 0, 0, 0, 0, 0), 1u);
  // Read only after the page and the document have ended, so that the text covers the complete
  // job.
  return spooler.StreamText();
}

std::string PlayInBlocks(bool mono, std::span<const uint8_t> bytes,
                         const std::vector<DlBlock>& cuts) {
  // Each piece is copied to a buffer of its own, since the entry point receives just an address
  // and a length. The blocks are then not neighbours in memory, as they were in the list.
  std::vector<std::vector<uint8_t>> blocks;
  std::vector<uint32_t> tags;
  for (const DlBlock& b : cuts) {
    const auto piece = bytes.subspan(b.offset, b.length);
    blocks.emplace_back(piece.begin(), piece.end());
    tags.push_back(b.tag);
  }
  return PlayPage(mono, blocks, tags);
}

TEST(DlWriter, PagesWrittenByTheWriterPrintAsTheirText) {
  for (uint32_t n = 0; n < 12; ++n) {
    CaseRng rng(1000 + n);
    Written out(n % 4 == 1);
    // Ink that shows: a glyph, black and coloured rectangles, then random commands.
    out.writer.SetRopColour(0xF0, 0x81000000);
    // These lines are added by hand to match the writer calls; any change to one side needs the
    // same change on the other.
    out.text += "rop-colour 0xF0 0x81000000\n";
    for (uint32_t i = 0; i < 30; ++i) RandomCommand(rng, out);
    const uint16_t row = uint16_t(rng.Below(6000)), column = uint16_t(rng.Below(4000));
    // The random commands may leave any colour, rop or position behind, so all of them are set
    // again before the last rectangle is drawn.
    out.writer.SetRopColour(0xF0, 0x870000FF);
    out.writer.SetRow(row);
    out.writer.SetColumn(column);
    out.writer.FillRect(50, 300);
    out.text += "rop-colour 0xF0 0x870000FF\nrow " + std::to_string(row) + "\ncol " +
                std::to_string(column) + "\nrect 50 300\n";
    const std::vector<uint8_t> text = Asm(out.text);
    const std::string fromText =
        PlayInBlocks(out.writer.Mono(), text, SplitDisplayList(text, out.writer.Mono(), 0));
    // The two lists are cut differently on purpose, at the default limit and at 512 bytes, so the
    // printed page must not depend on the cuts. A brush of 6 + 1024 bytes is longer than 512 and
    // also tries the announced remainder.
    const std::string fromWriter =
        PlayInBlocks(out.writer.Mono(), out.writer.Bytes(), out.writer.Blocks(0, 512));
    EXPECT_EQ(fromWriter, fromText) << "case " << n;
    // Two pages that both came out empty would be equal as well; the minimum size rules that out.
    EXPECT_GT(fromWriter.size(), 600u) << "case " << n;
  }
}

// The longest command the writer takes reaches the interpreter whole, in 64 pieces; one image
// row more and the module would interpret its buffer in the middle of the command, which is
// why the writer refuses it.
TEST(DlWriter, TheLongestCommandArrivesWhole) {
  for (const uint16_t rows : {uint16_t(65407), uint16_t(65408)}) {
    SCOPED_TRACE(rows);
    // Both sides of the limit are run: 65407 rows must arrive, and 65408 must be refused by the
    // writer and lost when sent anyway.
    const bool taken = rows == 65407;
    // Zero bytes are no command, so the cut command's rest is read harmlessly.
    std::vector<uint8_t> image(std::size_t(rows) * 64);
    // The marks are odd and so not zero. A step of 4093 is no multiple of the 64-byte row, so they
    // fall at changing places in the rows, and a lost or shifted piece shows in the final
    // comparison.
    if (taken)
      for (std::size_t i = 0; i < image.size(); i += 4093) image[i] = uint8_t(i | 1);
    DisplayListWriter w(true);
    w.SetRow(40);  // something in the buffer before the glyph
    EXPECT_EQ(w.GlyphDownload(1, rows, 512, image), taken);
    std::vector<uint8_t> bytes(w.Bytes().begin(), w.Bytes().end());
    if (!taken) {
      // The writer refused this command, so its header is built by hand: 65408 is 0xFF80, stored
      // as 80 ff, and the last two bytes, 0 and 2, are the width 512.
      const uint8_t header[8] = {op::GlyphDownload,  0, 1, 0, uint8_t(rows),
                                 uint8_t(rows >> 8), 0, 2};
      bytes.insert(bytes.end(), header, header + 8);
      bytes.insert(bytes.end(), image.begin(), image.end());
    }
    ASSERT_EQ(bytes.size(), 3 + 8 + image.size());

    ::tarn5::testing::TestJob job(::tarn5::testing::TestJobOptions{.mono = true});
    const std::vector<DlBlock> blocks = SplitDisplayList(bytes, true, 0);
    // The row command takes one block. The glyph, 4186056 or 4186120 bytes long, takes 64 more, as
    // 63 blocks of 65535 bytes are not enough for either.
    EXPECT_EQ(blocks.size(), 65u);
    for (const DlBlock& b : blocks)
      ASSERT_EQ(AppendBlock(std::span(bytes).subspan(b.offset, b.length), b.tag, 0, 0), 1u);
    InterpretDisplayList(0, 0);
    const GlyphView glyph = LookUpGlyph(1);
    if (!taken) {
      // The glyph that was one row too long must not be defined at all, not even in part.
      EXPECT_EQ(glyph.image, nullptr);
      continue;
    }
    ASSERT_NE(glyph.image, nullptr);
    EXPECT_EQ(glyph.rows, rows);
    EXPECT_EQ(glyph.width, 512u);
    // The whole image is compared, so one missing, repeated or misplaced piece among the 64 is
    // enough to fail.
    EXPECT_TRUE(std::equal(image.begin(), image.end(), glyph.image));
  }
}

}  // namespace
}  // namespace tarn5::tools
