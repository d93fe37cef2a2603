// Truncated commands and hostile values: the interpreter reads only the bytes it was given
// and writes only inside the planes and its own blocks. Run these under the sanitizer build:
// data placed at the very end of the 4 MB buffer make a read past it fault there.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "displaylist/accumulator.h"
#include "include/byte_order.h"
#include "include/display_list_ops.h"
#include "include/job_state.h"
#include "tests/displaylist/dl_fixture.h"

namespace tarn5 {
namespace {

using dltest::CaseRng;
using dltest::Dl;
using dltest::Sheet;

Dl Bitmap1(uint16_t rows, uint16_t width) {
  Dl dl;
  dl.u8(3).u8(0).u8(1).u8(0).u8(0).u16(rows).u16(width).u16(rows).u16(width);
  return dl.repeat(0xFF, std::size_t(rows) * 4 * ((width + 31) / 32));
}

// One whole command of every kind with operands, each ending the buffer when cut.
std::vector<Dl> EveryCommand() {
  std::vector<Dl> all = {
      Dl().glyphDef(5, 33, {0xFFFFFFFF, 0x80000000, 0xFFFFFFFF, 0x80000000}),
      Dl().u8(2).u8(0).u32(3).repeat(0xAA, 128),
      Dl().u8(2).u8(1).u32(3).repeat(0xAA, 136),
      Dl().u8(2).u8(9).u32(3).repeat(0xAA, 1024),
      Bitmap1(3, 40),
      // Turned and mirrored, first bit 7; a grey table enlarged; eight bits mirrored, enlarged.
      Dl().u8(3).u8(7).u8(1).u8(0).u8(3).u16(3).u16(40).u16(3).u16(40).repeat(0xF0, 3 * 8),
      Dl().u8(3)
          .u8(0)
          .u8(1)
          .u8(1)
          .u8(0)
          .u16(2)
          .u16(9)
          .u16(30)
          .u16(70)
          .u32(0xFFFFFF)
          .u32(0x404040)
          .repeat(0xA5, 8),
      Dl().u8(3).u8(0).u8(8).u8(0).u8(3).u16(2).u16(5).u16(9).u16(20).repeat(0x40, 1024 + 16),
      Dl().u8(4).u8(0).u8(1).u16(20).u16(20).repeat(0xFF, 3),
      Dl().u8(4).u8(0).u8(0).u16(6).u16(20).repeat(0x40, 24),
      Dl().glyph(5),
      Dl().u8(65).u16(0).u16(5).u8(1).u8(1),
      Dl().u8(66).u8(0).u8(1).u8(1),
      Dl().u8(80).u16(10).u16(10),
      Dl().u8(81).u8(1).u8(1),
      Dl().u8(82).u16(10).u16(10),
      Dl().small(3, 3),
      Dl().rect(3, 3),
      Dl().u8(86).u8(1).u8(1),
      Dl().u8(88).u8(1),
      Dl().row(7),
      Dl().u8(97).u8(1),
      Dl().col(7),
      Dl().u8(99).u8(1),
      Dl().right(7),
      Dl().u8(101).u8(1),
      Dl().height(7),
      Dl().u8(103).u8(1),
      Dl().u8(112).u8(1),
      Dl().colour(0x87123456),
      Dl().u8(114).u32(0x87123456),
      Dl().rop(0x5A),
      Dl().u8(116).u8(2),
      Dl().ropColour(0x5A, 0x87123456),
      Dl().u8(118).u16(9),
  };
  return all;
}

struct State {
  uint16_t row, column, rightEdge, runHeight, glyph;
  uint32_t colour;
  uint8_t rop, pen;
  uint16_t dash;
  bool glyph5, brush3;
  bool operator==(const State&) const = default;
};
State Now() {
  const JobState& j = Job();
  return {j.ResumeRow,
          j.ResumeColumn,
          j.ResumeRightEdge,
          j.ResumeRunHeight,
          j.ResumeGlyph,
          j.ResumeColour,
          j.CurrentRop,
          j.PenStyle,
          j.DashPhase,
          j.GlyphSlots[5] != nullptr,
          j.BrushSlots[3] != nullptr};
}

TEST(HostileInput, ACutCommandHasNoEffect) {
  Sheet sheet;
  const Dl lead = Dl().row(40).col(50).ropColour(0xF0, 0x81000000);
  for (const Dl& command : EveryCommand()) {
    for (std::size_t cut = 1; cut < command.bytes.size(); ++cut) {
      // The whole command is in the buffer but the count ends inside it: the bytes after
      // the count must not be read.
      sheet.Run(lead);
      const State before = Now();
      Dl dl = lead;
      dl.raw(command.bytes);
      AppendBlock(dl.bytes, 0, 0, 0);
      Job().FillCount = uint32_t(lead.bytes.size() + cut);
      InterpretDisplayList(0, 0);
      EXPECT_EQ(Now(), before) << "opcode " << int(command.bytes[0]) << " cut after " << cut;
      std::memset(Job().DisplayList, 0, dl.bytes.size());
      Job().FillCount = 0;
    }
  }
}

// Interprets `tail` placed so that it ends at the last byte of the 4 MB buffer. What comes
// before it is filler the interpreter skips quickly: downloads into glyph slot 4096, which
// are ignored, with their length consumed.
void RunAtBufferEnd(std::span<const uint8_t> tail) {
  JobState& job = Job();
  std::memset(job.DisplayList, 0, kDisplayListBytes);
  std::size_t filler = kDisplayListBytes - tail.size();
  uint8_t* p = job.DisplayList;
  auto skip = [&](uint16_t rows) {  // 8 + 4 x rows bytes
    uint8_t header[8] = {1, 0, 0x00, 0x10, 0, 0, 32, 0};
    StoreLe16(header + 4, rows);
    std::memcpy(p, header, 8);
    p += 8 + 4 * std::size_t(rows);
  };
  while (filler > 8 + 4 * 65535) {
    skip(65535);
    filler -= 8 + 4 * 65535;
  }
  p += filler % 4;  // zero bytes, no command
  filler -= filler % 4;
  if (filler >= 8) skip(uint16_t((filler - 8) / 4));
  std::memcpy(job.DisplayList + kDisplayListBytes - tail.size(), tail.data(), tail.size());
  job.FillCount = kDisplayListBytes;
  InterpretDisplayList(0, 0);
  job.FillCount = 0;
}

TEST(HostileInput, CommandsCutAtTheEndOfTheBuffer) {
  Sheet sheet;
  for (std::size_t pad = 0; pad < 9; ++pad) {  // the filler lands exactly on the tail
    RunAtBufferEnd(Dl().repeat(0, pad).row(uint16_t(77 + pad)).bytes);
    ASSERT_EQ(Job().ResumeRow, 77 + pad);
  }
  for (const Dl& command : EveryCommand()) {
    for (std::size_t cut : {std::size_t(1), command.bytes.size() / 2, command.bytes.size() - 1}) {
      if (cut == 0) continue;
      RunAtBufferEnd(std::span(command.bytes).first(cut));
    }
  }
  // A glyph header announcing an image far longer than what follows.
  RunAtBufferEnd(Dl().u8(1).u8(0).u16(6).u16(0xFFFF).u16(0xFFFF).repeat(0xFF, 100).bytes);
  EXPECT_EQ(Job().GlyphSlots[6], nullptr);
  for (uint8_t* p = Job().DisplayList; p < Job().DisplayList + kDisplayListBytes; p += 4096)
    ASSERT_EQ(*p, 0);
}

TEST(HostileInput, TheReasonTheBufferEndedIsKept) {
  Sheet sheet;
  sheet.Run(Dl().row(1).col(2));
  EXPECT_EQ(LastInterpretStop().end, InterpretEnd::Complete);
  sheet.Run(Dl().row(1).u8(117).u8(0xF0));
  EXPECT_EQ(LastInterpretStop().end, InterpretEnd::CommandCutOff);
  EXPECT_EQ(LastInterpretStop().offset, 3u);
  EXPECT_EQ(LastInterpretStop().opcode, 117);
  sheet.Run(Dl().row(1).col(2).u8(3).u8(0).u8(2).repeat(0, 10).row(5));
  EXPECT_EQ(LastInterpretStop().end, InterpretEnd::BitmapUnmeasurable);
  EXPECT_EQ(LastInterpretStop().offset, 6u);
}

TEST(HostileInput, GlyphDownloadLongerThanTheRestIsDroppedWithIt) {
  Sheet sheet;
  sheet.Run(Dl().glyphDef(5, 8, {0xFF000000}));
  const uint8_t* old = Job().GlyphSlots[5];
  // 2 rows of 33 dots want 16 bytes; 15 follow, then nothing is interpreted any more.
  Dl dl = Dl().row(3).u8(1).u8(0).u16(5).u16(2).u16(33).repeat(96, 15);
  sheet.Run(dl);
  EXPECT_EQ(Job().GlyphSlots[5], old);
  EXPECT_EQ(Job().ResumeRow, 3);
}

TEST(HostileInput, ExtremeValues) {
  // Each list is followed by a row command, which runs unless the list ends the buffer.
  struct Case {
    const char* what;
    Dl dl;
    bool endsBuffer = false;
  };
  // clang-format off
  const Case cases[] = {
      {"rectangle reaching below the page", Dl().ropColour(0xF0, 0x81000000).row(6800).rect(0xFFFF, 0xFFFF)},
      {"rectangle wrapping round column 65535", Dl().ropColour(0, 0x81000000).col(4000).u8(99).u8(0x7F).rect(4, 0xFFFF)},
      {"rectangle at row 65535", Dl().ropColour(0, 0x81000000).row(0xFFFF).rect(1, 10)},
      {"run of 85 to a right edge left of the column", Dl().ropColour(0, 0x81000000).col(300).right(100).repeat(85, 5)},
      {"86 stepping the right edge past 65535", Dl().ropColour(0, 0x81000000).col(4700).right(4767).u8(86).u8(0).u8(0x7F)},
      {"87 run height 65535", Dl().ropColour(0, 0x81000000).height(0xFFFF).repeat(87, 9)},
      {"87 run across the row end", Dl().ropColour(0, 0x81000000).col(4760).height(3).repeat(87, 500)},
      {"glyph wider than the row at its end", Dl().glyphDef(8, 32, {0xFFFFFFFF, 1}).col(4760).glyph(8)},
      {"glyph at row 6813", Dl().glyphDef(8, 32, {0xFFFFFFFF, 1}).row(6813).glyph(8)},
      {"glyph steps wrapping negative", Dl().glyphDef(8, 32, {0xFFFFFFFF}).u8(65).u16(0).u16(8).u8(0x80).u8(0x80).u8(66).u8(0).u8(0x80).u8(0x80)},
      {"glyph of zero rows", Dl().u8(1).u8(0).u16(8).u16(0).u16(40).glyph(8)},
      {"glyph of zero width", Dl().u8(1).u8(0).u16(8).u16(5).u16(0).glyph(8)},
      {"general rop on a glyph under a hatch", Dl().glyphDef(8, 20, {0xFFFFF000, 0xFFFFF000}).ropColour(0xB8, 0x85000005).col(4750).glyph(8)},
      {"raster column of 65535 dots from row 0", Dl().u8(4).u8(0).u8(1).u16(0xFFFF).u16(0xFFFF).repeat(0xFF, 8192)},
      {"raster column, colour samples fewer than four", Dl().u8(4).u8(0).u8(0).u16(3).u16(100).repeat(0x80, 12)},
      {"raster column of zero dots", Dl().u8(4).u8(0).u8(0).u16(10).u16(0).repeat(0x80, 40)},
      {"lines to the far corners", Dl().u8(80).u16(0xFFFF).u16(0xFFFF).u8(81).u8(0x80).u8(0x7F).u8(82).u16(0).u16(0xFFFF)},
      {"bitmap with a huge header, cut", Dl().u8(3).u8(31).u8(1).u8(1).u8(3).u16(0xFFFF).u16(0xFFFF).u16(0xFFFF).u16(0xFFFF).repeat(0, 64), true},
      {"bitmap of depth 8, colour table", Dl().u8(3).u8(0).u8(8).u8(1).u8(2).u16(2).u16(3).u16(4).u16(5).repeat(0x11, 1024 + 8)},
      {"brush slot word with high bytes set", Dl().u8(2).u8(0).u32(0xFFFFFF07).repeat(0x55, 128).colour(0x91000007)},
      {"colour words at the ends of their ranges", Dl().colour(0x81FF0000).colour(0x85000005).colour(0x87FFFFFF).colour(0x910000FE).colour(0xFFFFFFFF)},
  };
  // clang-format on
  for (const Case& c : cases) {
    Sheet sheet;
    Dl dl = c.dl;
    dl.row(1234);
    sheet.Run(dl);
    EXPECT_EQ(Job().ResumeRow, c.endsBuffer ? 0 : 1234) << c.what;
  }
}

// Random display lists by case number: mostly real opcodes with random operands, in
// blocks with random tags, so that early interpretation and the caches are reached.
std::vector<uint8_t> RandomList(CaseRng& rng, std::size_t commands) {
  static constexpr uint8_t kOps[] = {1,   2,   3,   4,   64,  65,  66,  80,  81,  82,  83,
                                     84,  85,  86,  87,  88,  96,  97,  98,  99,  100, 101,
                                     102, 103, 112, 113, 114, 115, 116, 117, 118, 70,  0};
  std::vector<uint8_t> out;
  for (std::size_t i = 0; i < commands; ++i) {
    const uint8_t op = kOps[rng.Below(sizeof kOps)];
    out.push_back(op);
    std::size_t operands = rng.Below(12);
    if (op == 1) {  // a small glyph, sometimes with a lying size
      const uint16_t rows = uint16_t(rng.Below(40)), width = uint16_t(rng.Below(70));
      const uint16_t slot = uint16_t(rng.Below(8) == 0 ? rng.Next() : rng.Below(16));
      out.push_back(0);
      for (const uint16_t v : {slot, rows, width}) {
        uint8_t b[2];
        StoreLe16(b, v);
        for (uint8_t x : b) out.push_back(x);
      }
      operands =
          std::size_t(rows) * 4 * ((width + 31) / 32) + (rng.Below(10) == 0 ? rng.Below(8) : 0);
    } else if (op == 2) {
      out.push_back(uint8_t(rng.Below(3)));
      operands = 4 + (out.back() == 0 ? 128 : out.back() == 1 ? 136 : 1024);
    } else if (op == 3) {
      const uint8_t depths[] = {1, 4, 8, 24, 1, 1, 2};
      out.push_back(uint8_t(rng.Below(40)));
      out.push_back(depths[rng.Below(sizeof depths)]);
      operands = 10 + rng.Below(200);
    } else if (op == 4) {
      out.push_back(0);
      out.push_back(uint8_t(rng.Below(3)));
      operands = 4 + rng.Below(100);
    } else if (op == 64 || op == 65) {
      out.push_back(uint8_t(rng.Below(16)));
      out.push_back(uint8_t(rng.Below(6) == 0 ? rng.Next() : 0));
    } else if (op == 85 || op == 87) {
      operands = 0;
      out.insert(out.end(), rng.Below(30), op);
    }
    for (std::size_t k = 0; k < operands; ++k) out.push_back(uint8_t(rng.Next()));
  }
  return out;
}

TEST(HostileInput, RandomListsByCaseNumber) {
  for (uint32_t n = 0; n < 160; ++n) {
    CaseRng rng(n);
    Sheet sheet(/*mono=*/n % 3 == 0);
    const std::vector<uint8_t> list = RandomList(rng, 40 + rng.Below(400));
    const int16_t rowOrigin = int16_t(rng.Below(4) == 0 ? rng.Next() : rng.Below(200));
    const int16_t columnOrigin = int16_t(rng.Below(4) == 0 ? rng.Next() : rng.Below(200));
    std::size_t at = 0;
    while (at < list.size()) {
      const std::size_t length = std::min<std::size_t>(list.size() - at, 1 + rng.Below(700));
      const uint32_t tag = rng.Below(5) == 0 ? kEarlyInterpretLimit : rng.Below(100);
      ASSERT_EQ(AppendBlock(std::span(list).subspan(at, length), tag, rowOrigin, columnOrigin), 1)
          << n;
      at += length;
    }
    const uint32_t used = Job().FillCount;
    InterpretDisplayList(rowOrigin, columnOrigin);
    for (uint32_t i = 0; i < used; ++i) ASSERT_EQ(Job().DisplayList[i], 0) << "case " << n;
    Job().FillCount = 0;
    if (n % 20 == 0) RunAtBufferEnd(list);  // now the last byte of the list is the buffer's
  }
}

}  // namespace
}  // namespace tarn5
