// The readable form of the display list: an assembler from text, a disassembler back to text,
// and the block splitter of the job player.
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

#include "include/display_list_ops.h"

namespace tarn5::tools {

// Commands are measured by the module's own measure, MeasureCommand of
// include/display_list_ops.h, so the text and the interpreter agree on every length.
using tarn5::CommandFit;
using tarn5::CommandSize;
using tarn5::MeasureCommand;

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
