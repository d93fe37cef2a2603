// The readable form of the display list: an assembler from text, a disassembler back to text,
// and the command measure both share with the block splitter of the job player.
//
// One command per line: a mnemonic and its operands (decimal, 0x hex, 'c' for a character
// code, negative numbers for signed steps). Glyph images, brush patterns and one-bit bitmap
// rows follow their command as rows of '#' (ink) and '.' or as `bytes` lines of hex.
// `#` starts a comment; `bytes` gives raw bytes for anything else. Dis then asm gives the
// same bytes for any input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarn5::tools {

// Two commands are measured differently in monochrome and colour jobs: the raster column
// of a format other than 1 (n or 4 x n data bytes) and the eight-bit bitmap (colour table in
// colour jobs only).
struct CommandSize {
  uint64_t length = 0;  // the whole command, opcode included; may exceed the bytes left
  bool stops = false;   // a bitmap that cannot be measured: the interpreter drops the rest
};
CommandSize MeasureCommand(std::span<const uint8_t> rest, bool mono);

// One DrvFBWritePrinter block of a display list.
struct DlBlock {
  std::size_t offset = 0;
  std::size_t length = 0;
  uint32_t tag = 0;
};
// Cuts a display list into blocks of at most maxBlock bytes, between commands where it can.
// A command longer than maxBlock is cut, and each of its pieces but the last carries the
// bytes of the command still to come in its tag, so that the whole command lands in one
// accumulation buffer. Every block carries `tag` besides. An empty list gives one empty block.
std::vector<DlBlock> SplitDisplayList(std::span<const uint8_t> bytes, bool mono, uint32_t tag,
                                      std::size_t maxBlock = 65535);

struct DlAssembly {
  std::vector<uint8_t> bytes;
  bool mono = false;          // the kind of job the text was measured for at its end
  bool modeDeclared = false;  // the text said `mode mono` or `mode colour`
};
// Assembles `text`; lines are numbered from firstLine for messages "file:line: message".
// `mono` is the kind of job until a `mode` line says otherwise.
bool AssembleDisplayList(std::string_view text, std::string_view fileName, int firstLine, bool mono,
                         DlAssembly& out, std::string& error);

struct DisassembleOptions {
  bool mono = false;
  bool offsets = false;  // a comment with the byte offset after every command
};
std::string DisassembleDisplayList(std::span<const uint8_t> bytes,
                                   const DisassembleOptions& options);

// The mnemonics with their operands, for --help.
std::string DisplayListSyntaxHelp();

}  // namespace tarn5::tools
