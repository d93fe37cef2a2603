// The display-list text: exact bytes of the assembler, dis-then-asm round trips over texts and
// random bytes, command lengths, block splitting and assembler errors.
#include "dltext/dl_text.h"

#include "include/byte_order.h"
#include "include/display_list_ops.h"

#include <gtest/gtest.h>

#include "tests/support/case_rng.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace tarn5::tools {
namespace {

// Checks the display-list text in both directions against byte values written out by hand. Asm
// turns text into bytes, HexOf prints them so that a mismatch reads as hex, and ExpectRoundTrip
// takes bytes to text and back. The literal tables matter because a round trip alone would pass if
// assembler and disassembler shared the same mistake. MeasureCommand and SplitDisplayList are
// tested on raw bytes, since both must find command boundaries without any text. The tests share
// no state, and random inputs come from a case number, so a failing case can be run again alone.
std::vector<uint8_t> Hex(std::string_view text) {
  std::vector<uint8_t> out;
  // Digits sort below letters in ASCII, so the first test separates them; setting bit 0x20 folds
  // upper case to lower, so 'F' and 'f' both give 15. Other characters are not rejected.
  auto nibble = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    // The two digits of a byte must stand together, because the second is read without a check:
    // "5a" gives 5 << 4 | 10, which is 0x5A. Spaces are skipped only between bytes.
    out.push_back(uint8_t(nibble(text[i]) << 4 | nibble(text[i + 1])));
    i += 2;
  }
  return out;
}

// Prints lower-case pairs with one space between them, the same form for both sides of a
// comparison, so spacing and case in the tables' hex do not matter once it has passed through Hex.
std::string HexOf(std::span<const uint8_t> bytes) {
  std::string out;
  // Room for the longest piece: a space, two digits and the terminating zero.
  char b[4];
  for (uint8_t v : bytes) {
    std::snprintf(b, sizeof b, "%s%02x", out.empty() ? "" : " ", unsigned(v));
    out += b;
  }
  return out;
}

// A failure is recorded but does not stop the caller, which then compares whatever bytes came
// back. `mono` is only the starting mode; a `mode` line in the text overrides it.
std::vector<uint8_t> Asm(std::string_view text, bool mono = false) {
  DlAssembly a;
  std::string error;
  EXPECT_TRUE(AssembleDisplayList(text, "t.dl", 1, mono, a, error)) << error;
  return a.bytes;
}

// Dis then asm gives the input back; the message shows the text when it does not.
void ExpectRoundTrip(std::span<const uint8_t> bytes, bool mono, const std::string& label) {
  const std::string text = DisassembleDisplayList(bytes, {mono, false});
  DlAssembly again;
  std::string error;
  // Assembling starts in the opposite mode on purpose: the bytes come back only if the disassembly
  // carries its own mode line. ASSERT leaves just this helper, so a caller that wants to stop has
  // to ask HasFailure itself.
  ASSERT_TRUE(AssembleDisplayList(text, "dis.dl", 1, !mono, again, error))
      << label << ": " << error << "\n"
      << text;
  EXPECT_EQ(HexOf(again.bytes), HexOf(bytes)) << label << "\n" << text;
  // The same with offsets shown.
  const std::string withOffsets = DisassembleDisplayList(bytes, {mono, true});
  // `again` still holds the first result, so this also needs the assembler to replace the old
  // bytes instead of appending to them.
  ASSERT_TRUE(AssembleDisplayList(withOffsets, "dis.dl", 1, !mono, again, error))
      << label << ": " << error;
  EXPECT_EQ(HexOf(again.bytes), HexOf(bytes)) << label << " (with offsets)";
}

TEST(DlAssembler, CommandsGiveTheirBytes) {
  struct Case {
    const char* text;
    const char* hex;
  };
  // Operands are little-endian: 0x120 becomes 20 01, and -9 becomes f7. The count of fill-rows and
  // fill-run is not stored; the opcode is repeated, so 3 gives 55 55 55. `text` starts with a
  // plain glyph and then uses step-glyph with the advance, the space included. Glyph rows are
  // padded to 4-byte words, so 33 dots take 8 bytes per row, while the raster column is padded to
  // whole bytes: 12 dots give ff f0.
  const Case cases[] = {
      {"rect 10 0x120", "54 0a 00 20 01"},
      {"rect8 255 7", "53 ff 07"},
      {"glyph 'A'", "40 41 00"},
      {"glyph 4095", "40 ff 0f"},
      {"step-glyph 7 -1 12", "41 00 00 07 00 ff 0c"},
      {"step-glyph 7 0 6 res=0x1234", "41 34 12 07 00 00 06"},
      {"glyph-step -128 127", "42 00 80 7f"},
      {"glyph-step 1 2 res=9", "42 09 01 02"},
      {"line-to 5 6", "50 05 00 06 00"},
      {"line-by -3 4", "51 fd 04"},
      {"line-to-stay 5 6", "52 06 00 05 00"},  // encoded column first
      {"fill-rows 3\nrow 1", "55 55 55 60 01 00"},
      {"fill-run 1\nfill-run 2", "57 57 57"},
      {"span-step -1 1", "56 ff 01"},
      {"skip88 0x5a\nskip112 0", "58 5a 70 00"},
      {"row 65535\nrow-by -1\ncol 3\ncol-by 2", "60 ff ff 61 ff 62 03 00 63 02"},
      {"right 9\nright-by -9\nheight 4\nheight-by 1", "64 09 00 65 f7 66 04 00 67 01"},
      {"colour 0x81FF0000\ncolour-alt 0x87000000", "71 00 00 ff 81 72 00 00 00 87"},
      {"rop 0xF0\npen 2\nrop-colour 0xB8 0x91000003\ndash-phase 300",
       "73 f0 74 02 75 b8 03 00 00 91 76 2c 01"},
      {"bytes 46 0x00 ff00", "46 00 ff 00"},
      {"text \"AB C\" 6",
       "40 41 00 41 00 00 42 00 00 06 41 00 00 20 00 00 06 41 00 00 43 00 00 06"},
      // A glyph of width 33: two words per row; rows shorter than the row are padded.
      {"glyph-def 9 2 33\n  #.......#\n  ........#.......................#",
       "01 00 09 00 02 00 21 00 80 80 00 00 00 00 00 00 00 80 00 00 80 00 00 00"},
      {"glyph-def 1 1 1 res=3\n  #.", "01 03 01 00 01 00 01 00 80 00 00 00"},
      {"glyph-def 2 1 8\n  bytes 0f 00 00 00", "01 00 02 00 01 00 08 00 0f 00 00 00"},
      {"# comment\n\n   # indented comment\nrect 1 1   # trailing", "54 01 00 01 00"},
      {"\xEF\xBB\xBFrect 1 1\r\nrow 2\r\n", "54 01 00 01 00 60 02 00"},  // byte-order mark, CR LF
      // Inside an image a '# text' line is a comment, and rows may carry trailing comments.
      {"glyph-def 3 2 4\n  # top\n  ##..   # row 1\n  ..##",
       "01 00 03 00 02 00 04 00 c0 00 00 00 30 00 00 00"},
      {"raster-column 1 12 12\n  ############", "04 00 01 0c 00 0c 00 ff f0"},
      {"mode mono\nraster-column 0 2 2\n  bytes 10 20", "04 00 00 02 00 02 00 10 20"},
      {"bitmap 0 24 0 0 1 1 1 1", "03 00 18 00 00 01 00 01 00 01 00 01 00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::vector<uint8_t> bytes = Asm(c.text);
    EXPECT_EQ(HexOf(bytes), HexOf(Hex(c.hex)));
    ExpectRoundTrip(bytes, false, c.text);
    // Bytes assembled for one mode must survive being read in the other. The mono raster column
    // with data 10 20 would need 4 x 2 = 8 data bytes in colour, so there it is a cut-off command
    // and has to come back as raw bytes.
    ExpectRoundTrip(bytes, true, c.text);
  }
}

// Every fixed-length command of the module's table, written with distinct operand values:
// each operand lands at its offset, the command has the table's length, and the
// disassembler writes the same line back.
TEST(DlAssembler, EveryFixedCommandOfTheTable) {
  for (const CommandEntry& c : kDisplayListCommands) {
    // Only fixed commands have a length the table alone can give; those with images or runs are
    // covered by the literal cases.
    if (c.rule != LengthRule::Fixed) continue;
    SCOPED_TRACE(std::string(c.mnemonic));
    std::string line(c.mnemonic);
    // Starts as zeros, so a byte that no operand covers, such as a reserved one, is expected to be
    // zero when the text does not name it.
    std::vector<uint8_t> want(c.header, 0);
    want[0] = c.opcode;
    for (uint8_t i = 0; i < c.operandCount; ++i) {
      const Operand& o = c.operands[i];
      // The bytes within a wide value differ, so a swapped byte order shows: 0x0102 must be stored
      // as 02 01. Adding i tells neighbouring unsigned operands apart, and -3 checks that the sign
      // is written and read.
      const uint32_t v = o.type == OperandType::S8    ? 0xFD  // -3
                         : o.type == OperandType::U32 ? 0x81020304u + i
                         : o.type == OperandType::U16 ? 0x0102u + i
                                                      : 0x21u + i;
      char text[16];
      // A 32-bit value goes through int but is printed with %u, which shows the same bits as
      // unsigned: 0x81020304 prints as 2164392708. With its space and terminator that is 12
      // characters of the 16.
      std::snprintf(text, sizeof text, o.type == OperandType::S8 ? " %d" : " %u",
                    o.type == OperandType::S8 ? -3 : int(v));
      line += text;
      // The table's offset places the operand, not its position in the line. The two can differ:
      // line-to-stay takes the row first in the text but stores the column first.
      if (o.type == OperandType::U32)
        StoreLe32(&want[o.offset], v);
      else if (o.type == OperandType::U16)
        StoreLe16(&want[o.offset], v);
      else
        want[o.offset] = uint8_t(v);
    }
    DlAssembly out;
    std::string error;
    ASSERT_TRUE(AssembleDisplayList(line, "t.dl", 1, false, out, error)) << error;
    EXPECT_EQ(HexOf(out.bytes), HexOf(want)) << line;
    // The measure must agree with the table as well, since splitting and disassembly depend on it
    // for finding the next command.
    EXPECT_EQ(MeasureCommand(out.bytes, false).length, c.header);
    ExpectRoundTrip(out.bytes, false, line);
  }
}

TEST(DlAssembler, BrushesAndBitmapsTakeImageRows) {
  // The `bytes` line fills the 8-byte table exactly, so the image rows that follow start on a row
  // boundary, which the assembler demands.
  std::string text = "brush-def 0x103 1\n  bytes 00 00 00 00 ff ff ff 00\n";
  for (int r = 0; r < 32; ++r)
    text += r % 2 ? "  #.#.#.#.#.#.#.#.#.#.#.#.#.#.#.#.\n" : "  ........\n";
  const std::vector<uint8_t> brush = Asm(text);
  // 6 header bytes, 8 of table and 32 rows of 4 bytes make 142.
  ASSERT_EQ(brush.size(), 142u);
  EXPECT_EQ(HexOf(std::span(brush).first(6)), "02 01 03 01 00 00");
  // Offset 14 is the first row, 6 + 8. Row 0 has only 8 blank dots and is padded to four zero
  // bytes; row 1 alternates from a set dot, so each of its bytes is binary 10101010, or aa.
  EXPECT_EQ(HexOf(std::span(brush).subspan(14, 8)), "00 00 00 00 aa aa aa aa");
  ExpectRoundTrip(brush, false, "brush");

  // One-bit bitmap, first bit 0, 40 dots: two words per row after an 8-byte table.
  const std::vector<uint8_t> bitmap =
      Asm("bitmap 0 1 1 0 2 40 2 40\n"
          "  bytes ff ff ff 00 00 00 00 00\n"
          "  ########................................\n"
          "  .......................................#\n");
  ASSERT_EQ(bitmap.size(), 13u + 8 + 16);
  // The image starts at 13 + 8 = 21. Dot 39, the last of the second row, is the lowest bit of that
  // row's fifth byte, hence 01 followed by three bytes of padding.
  EXPECT_EQ(HexOf(std::span(bitmap).subspan(21)),
            "ff 00 00 00 00 00 00 00 00 00 00 00 01 00 00 00");
  ExpectRoundTrip(bitmap, false, "bitmap");
}

TEST(DlDisassembler, ShowsImagesAsRows) {
  const std::string text =
      DisassembleDisplayList(Asm("glyph-def 'A' 3 3\n  .#.\n  #.#\n  ###\nglyph 65"), {});
  // The character 'A' is only a way to enter a slot and comes back as 65. The mode line has to
  // appear even with default options, because assembling the text again relies on it.
  EXPECT_NE(text.find("mode colour\nglyph-def 65 3 3\n  .#.\n  #.#\n  ###\nglyph 65\n"),
            std::string::npos)
      << text;
  // Bits past the width are shown as hex, so that they survive.
  const std::string padded = DisassembleDisplayList(Hex("01 00 01 00 01 00 03 00 e0 00 00 01"), {});
  EXPECT_NE(padded.find("  bytes e0 00 00 01\n"), std::string::npos) << padded;
  // A cut-off command and bytes that are no command are raw bytes.
  const std::string cut = DisassembleDisplayList(Hex("46 54 01 00"), {});
  // An unknown byte counts as one byte, so reading resumes at 54, which needs 5 bytes and finds 3.
  // Keeping those as raw bytes is what lets damaged lists survive a round trip.
  EXPECT_NE(
      cut.find("bytes 46  # no command\n# cut off: rect needs 5 bytes, 3 left\nbytes 54 01 00\n"),
      std::string::npos)
      << cut;
}

using SplitMix = ::tarn5::testing::CasePrng;

// Bytes that look like display lists: mostly opcodes with small operands, so that images,
// runs, cut-off commands and unknown bytes all come up.
std::vector<uint8_t> RandomDisplayList(uint64_t n) {
  // The last two entries, 0 and 70, are not commands; DlMeasure gives each a length of one byte.
  // They make the disassembler recover in the middle of a list.
  static const uint8_t kOps[] = {1,   2,   3,   4,   64,  65,  66,  80,  81,  82,  83,
                                 84,  85,  86,  87,  88,  96,  97,  98,  99,  100, 101,
                                 102, 103, 112, 113, 114, 115, 116, 117, 118, 0,   70};
  SplitMix rng{n};
  std::vector<uint8_t> out;
  // The length may be zero, so the empty list is among the cases. Each pass below adds one byte,
  // so the list ends at exactly this length, often inside a command.
  const uint32_t length = rng.Below(400);
  while (out.size() < length) {
    // Out of ten picks, six give a listed opcode, three a value from 0 to 3 and one an arbitrary
    // byte.
    const uint32_t pick = rng.Below(10);
    if (pick < 6) {
      out.push_back(kOps[rng.Below(sizeof kOps)]);
    } else if (pick < 9) {
      out.push_back(uint8_t(rng.Below(4)));  // small operands keep image sizes small
    } else {
      out.push_back(uint8_t(rng.Next()));
    }
  }
  return out;
}

TEST(DlRoundTrip, RandomBytesByCaseNumber) {
  for (uint64_t n = 0; n < 3000; ++n) {
    const std::vector<uint8_t> bytes = RandomDisplayList(n);
    ExpectRoundTrip(bytes, n % 2 == 1, "case " + std::to_string(n));
    // Needed because the ASSERT inside ExpectRoundTrip returns only from that helper, not from
    // this loop.
    if (HasFailure()) break;  // one case is enough to debug
  }
}

TEST(DlMeasure, CommandLengths) {
  struct Case {
    const char* hex;
    bool mono;
    uint64_t length;
    bool stops;
  };
  // Lengths include the header. A one-bit bitmap counts its first bit into the row: 5 + 59 = 64
  // bits fit two words, 3 x 8 = 24 bytes, while 5 + 60 = 65 need three words, 36 bytes. Depth 4
  // has a 64-byte table, and 9 dots of 4 bits take two words. Depth 8 has a 1024-byte table in
  // colour only. A run of equal fill opcodes is measured as one command.
  const Case cases[] = {
      {"01 00 07 00 02 00 21 00", false, 24, false},  // width 33, 2 rows: 16 bytes of image
      {"01 00 07 00 02 00 20 00", false, 16, false},
      {"02 00 00 00 00 00", false, 134, false},
      {"02 01 00 00 00 00", false, 142, false},
      {"02 02 00 00 00 00", false, 1030, false},
      {"02 ff 00 00 00 00", false, 1030, false},
      {"55 55 55 60 00 00", false, 3, false},
      {"57 60", false, 1, false},
      {"46", false, 1, false},
      {"00 00", false, 1, false},
      {"03 00 18 00 00 05 00 05 00 05 00 05 00", false, 13, false},       // depth 24: no payload
      {"03 00 02 00 00 05 00 05 00 05 00 05 00", false, 13, true},        // depth 2 stops
      {"03 05 01 00 00 03 00 3b 00 03 00 3b 00", false, 13 + 24, false},  // first bit 5, width 59
      {"03 05 01 00 00 03 00 3c 00 03 00 3c 00", false, 13 + 36, false},  // width 60
      {"03 00 01 01 00 01 00 01 00 01 00 01 00", false, 13 + 8 + 4, false},
      {"03 00 04 00 00 02 00 09 00 02 00 09 00", false, 13 + 64 + 2 * 8, false},
      {"03 00 08 00 00 02 00 05 00 02 00 05 00", false, 13 + 1024 + 2 * 8, false},
      {"03 00 08 00 00 02 00 05 00 02 00 05 00", true, 13 + 2 * 8, false},
      {"04 00 01 09 00 09 00", false, 7 + 2, false},
      {"04 00 00 05 00 05 00", true, 7 + 5, false},
      {"04 00 00 05 00 05 00", false, 7 + 20, false},
      {"41", false, 7, false},  // cut: the whole length still
      {"71 00", false, 5, false},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> bytes = Hex(c.hex);
    // Most inputs here hold just the header, so the length must come from the header fields and
    // not from how much data is present.
    const CommandSize size = MeasureCommand(bytes, c.mono);
    EXPECT_EQ(size.length, c.length) << c.hex;
    EXPECT_EQ(size.fit == CommandFit::Unmeasurable, c.stops) << c.hex;
  }
}

TEST(DlSplit, BlocksEndBetweenCommandsAndLongCommandsAnnounceTheirRest) {
  // 20000 rectangles of 5 bytes: every block ends on a command boundary.
  std::vector<uint8_t> rects;
  for (int i = 0; i < 20000; ++i) rects.insert(rects.end(), {0x54, 1, 0, 1, 0});
  const auto blocks = SplitDisplayList(rects, false, 7);
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[0].offset, 0u);
  // 65535 is itself a multiple of 5, so the first block is completely full with 13107 rectangles,
  // and the other 34465 of the 100000 bytes go into the second.
  EXPECT_EQ(blocks[0].length, 65535u - 65535u % 5);
  EXPECT_EQ(blocks[1].offset, blocks[0].length);
  EXPECT_EQ(blocks[0].length + blocks[1].length, rects.size());
  EXPECT_EQ(blocks[0].tag, 7u);
  EXPECT_EQ(blocks[1].tag, 7u);

  // A glyph of 8 + 150000 bytes between two small commands.
  std::vector<uint8_t> big = {0x60, 0, 0};
  const std::vector<uint8_t> header = {0x01, 0, 5, 0, 0x98, 0x3a, 0x20, 0};  // 15000 rows x 32 dots
  big.insert(big.end(), header.begin(), header.end());
  big.resize(big.size() + 15000 * 4, 0xAA);
  const std::size_t glyphEnd = big.size();
  big.insert(big.end(), {0x40, 5, 0});
  // 0x3a98 is 15000 rows of one word each, 60000 bytes after the 8-byte header. The glyph starts
  // at offset 3, so it ends at 60011.
  ASSERT_EQ(MeasureCommand(std::span(big).subspan(3), false).length, 8u + 60000);
  const auto small = SplitDisplayList(big, false, 0, 1000);
  std::size_t covered = 0;
  for (const DlBlock& b : small) {
    EXPECT_EQ(b.offset, covered);
    EXPECT_LE(b.length, 1000u);
    covered += b.length;
    // Until the glyph's last byte is sent, each block announces what is left of it.
    const std::size_t end = b.offset + b.length;
    // A block ending at 3 holds only the row command and one reaching glyphEnd completes the
    // glyph; both keep the caller's tag, 0 here. A block ending at 1003 has to announce 60011 -
    // 1003 = 59008.
    if (end > 3 && end < glyphEnd) {
      EXPECT_EQ(b.tag, glyphEnd - end) << "block at " << b.offset;
    } else {
      EXPECT_EQ(b.tag, 0u) << "block at " << b.offset;
    }
  }
  EXPECT_EQ(covered, big.size());

  const auto empty = SplitDisplayList({}, false, 3);
  // An empty list still gives one block of length zero that carries the caller's tag, so callers
  // always have a block to send.
  ASSERT_EQ(empty.size(), 1u);
  EXPECT_EQ(empty[0].length, 0u);
  EXPECT_EQ(empty[0].tag, 3u);
}

TEST(DlAssembler, ErrorsNameFileAndLine) {
  struct Case {
    const char* text;
    const char* error;
  };
  // Line counting starts at 11 here, so a second line is reported as 12. A block of image data
  // that falls short names the line where its command began: two rows of 8 dots need 8 bytes, one
  // row gives 4, so 4 are missing. An image row may fill the padded word, which is why the limit
  // is 32 dots even for a width of 8.
  const Case cases[] = {
      {"rect 1 1\nrekt 1 1", "t.dl:12: unknown command 'rekt'"},
      {"row-by 128", "t.dl:11: value 128 out of range for row-by D (-128..127)"},
      {"row-by -129", "t.dl:11: value -129 out of range for row-by D (-128..127)"},
      {"col 65536", "t.dl:11: value 65536 out of range for col N (0..65535)"},
      {"rect8 256 1", "t.dl:11: value 256 out of range for rect8 ROWS (0..255)"},
      {"colour 0x100000000", "t.dl:11: value 0x100000000 out of range for colour WORD"},
      {"rect 1", "t.dl:11: rect takes 2 operands: rect ROWS WIDTH"},
      {"rect 1 x", "t.dl:11: 'x' is not a number"},
      {"row 1 res=2", "t.dl:11: row has no reserved operand"},
      {"fill-rows 0", "t.dl:11: fill-rows N out of range (1..65535)"},
      {"glyph-def 1 2 8\n  ##\nrect 1 1",
       "t.dl:13: glyph-def on line 11 needs 4 more bytes of data"},
      {"glyph-def 1 2 8\n  ##", "t.dl:11: glyph-def needs 4 more bytes of data before the end"},
      {"glyph-def 1 1 8\n  #################################",
       "t.dl:12: image row of 33 dots is wider than the 32 dots"},
      {"glyph-def 1 2 8\n  bytes 00\n  ##", "t.dl:13: an image row must start at a row boundary"},
      {"glyph-def 1 1 8\n  bytes 00 00 00 00 00",
       "t.dl:12: glyph-def on line 11 needs 4 more bytes of data, this line gives 5"},
      {"glyph-def 1 1 8\n  ## stem", "t.dl:12: text after an image row"},
      {"brush-def 1 2\n  ##", "t.dl:12: brush-def takes its data as `bytes` lines only"},
      {"..##..", "t.dl:11: image row outside an image"},
      {"bytes 4", "t.dl:11: '4' is not hex bytes"},
      {"mode grey", "t.dl:11: mode takes 'mono' or 'colour'"},
      {"text \"A\"", "t.dl:11: text takes \"STRING\" ADVANCE"},
      {"text \"\xC3\xA9\" 6", "t.dl:11: text takes printable ASCII characters only"},
      {"text \"AB\" 200", "t.dl:11: value 200 out of range for text ADVANCE"},
  };
  for (const Case& c : cases) {
    DlAssembly a;
    std::string error;
    EXPECT_FALSE(AssembleDisplayList(c.text, "t.dl", 11, false, a, error)) << c.text;
    // Only the start of the message is compared, so the assembler may add detail after the
    // expected text.
    EXPECT_EQ(error.substr(0, std::strlen(c.error)), c.error) << c.text;
  }
}

TEST(DlAssembler, ModeLineChangesTheMeasure) {
  DlAssembly a;
  std::string error;
  ASSERT_TRUE(
      AssembleDisplayList("raster-column 0 1 1\n  bytes 01 02 03 04\nmode mono\n"
                          "raster-column 0 1 1\n  bytes 05\n",
                          "t.dl", 1, false, a, error))
      << error;
  // Assembly started in colour, so these two flags can only come from the `mode` line.
  EXPECT_TRUE(a.mono);
  EXPECT_TRUE(a.modeDeclared);
  // The same command takes 7 + 4 bytes before the mode line and 7 + 1 after it, so the change
  // applies from that line on and not to the whole text.
  EXPECT_EQ(a.bytes.size(), 11u + 8u);
}

}  // namespace
}  // namespace tarn5::tools
