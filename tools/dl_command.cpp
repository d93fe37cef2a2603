// tarn5 dl asm|dis: display-list text to binary and back.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "dltext/dl_text.h"
#include "jobfiles/file_bytes.h"
#include "platform/tool_files.h"
#include "tools/command_guard.h"
#include "tools/commands.h"

namespace tarn5::tools {
namespace {

// Converts a display list between its text and binary forms, one whole file per call. DlMain
// settles the verb first, then the options, then loads the input into memory, converts it and
// saves the result, so a failed load or assembly leaves the output untouched. Bad arguments give
// status 2, as does binary output bound for a terminal; failures to read, assemble or write give
// 1. Messages go to standard error, leaving standard output to the result or to requested help.
void DlUsage(std::FILE* to) {
  std::fputs(
      "usage: tarn5 dl asm FILE [-o OUT] [--mono]\n"
      "       tarn5 dl dis FILE [-o OUT] [--mono] [--offsets]\n"
      "\n"
      "asm turns display-list text into the binary display list of DrvFBWritePrinter;\n"
      "dis turns a binary display list back into text. Dis then asm gives the same bytes for\n"
      "any input: bytes that are no command and a cut-off last command come out as `bytes`.\n"
      "FILE may be '-' for standard input. Without -o, dis writes to standard output and asm\n"
      "writes to standard output unless it is a terminal.\n"
      "\n"
      "  --mono     measure for a monochrome job (raster columns of a format other than 1\n"
      "             carry N bytes, not 4 x N; eight-bit bitmaps have no colour table);\n"
      "             a `mode mono` or `mode colour` line in the text says the same\n"
      "  --offsets  dis: a comment with the byte offset of every command\n"
      "\n"
      "The text: one command per line, a mnemonic and its operands. Numbers are decimal,\n"
      "0x hex or 'c' (a character code, handy for glyph slots); steps (D...) are signed,\n"
      "-128..127; ROW, COL, N, ROWS, WIDTH, SLOT are 0..65535 unless the opcode is 8-bit.\n"
      "'#' at the start of a word begins a comment. Ignored bytes of a command are written\n"
      "res=N (only when nonzero).\n"
      "\n"
      "  mnemonic and operands               op   effect\n",
      to);
  // The rows for the binary commands come from the dltext library and go between the table's
  // heading above and the rows for `bytes`, `mode` and `text` below.
  std::fputs(DisplayListSyntaxHelp().c_str(), to);
  std::fputs(
      "  bytes HEX...                              raw bytes (4f, 0x4f or 4f00ff)\n"
      "  mode mono|colour                          how the following commands are measured\n"
      "  text \"STRING\" ADVANCE                    glyph then step-glyph for each character, the\n"
      "                                            slot being the character's code; ADVANCE dots\n"
      "                                            apart (asm only: dis shows the glyph commands)\n"
      "\n"
      "Data lines follow glyph-def, brush-def, bitmap and raster-column until the command has\n"
      "all its bytes: `bytes` lines, or image rows of '#' (ink) and '.' for glyph images\n"
      "(ROWS rows of WIDTH dots), brushes of format 0 and 1 (32 rows of 32 dots; format 1\n"
      "starts with its 8-byte colour table as a `bytes` line), one-bit bitmaps (rows of\n"
      "FIRSTBIT + SRCWIDTH dots, after an 8-byte table when TABLE is nonzero) and raster\n"
      "columns of format 1 (one row of N dots). A shorter row is padded with '.'; a row of\n"
      "a single inked dot is written '#.' since a lone '#' is a comment; inside an image,\n"
      "comment lines are '# text'.\n"
      "\n"
      "  glyph-def 'A' 7 5\n"
      "    ..#..\n"
      "    .#.#.\n"
      "    #...#\n"
      "    #####\n"
      "    #...#\n"
      "    #...#\n"
      "    #...#\n"
      "  row 100\n"
      "  col 80\n"
      "  glyph 'A'\n"
      "  step-glyph 'A' 0 6\n"
      "  colour 0x87FF00FF      # three components\n"
      "  rect 20 300\n",
      to);
}

// Expects argv[0] to be the word before the verb, so the verb is argv[1] and options start at
// argv[2].
int DlMain(int argc, char** argv) {
  // Without a verb the help is an error message, on standard error with status 2; when asked for,
  // it goes to standard output with status 0.
  if (argc < 2) {
    DlUsage(stderr);
    return 2;
  }
  const std::string verb = argv[1];
  if (verb == "--help" || verb == "-h" || verb == "help") {
    DlUsage(stdout);
    return 0;
  }
  // From here on verb is one of the two, so whatever is not asm below is dis.
  if (verb != "asm" && verb != "dis") {
    std::fprintf(stderr, "tarn5 dl: unknown action '%s' (asm or dis)\n", verb.c_str());
    return 2;
  }
  std::string input, output;
  bool mono = false, offsets = false;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    // Takes effect as soon as it is reached: a bad option before it still fails, one after it is
    // not looked at.
    if (a == "--help" || a == "-h") {
      DlUsage(stdout);
      return 0;
    } else if (a == "-o" || a == "--output") {
      // Moves i onto the file name, so the loop does not read it as an option and it may begin
      // with '-'.
      if (++i >= argc) {
        std::fprintf(stderr, "tarn5 dl: %s needs a file name\n", a.c_str());
        return 2;
      }
      output = argv[i];
    } else if (a == "--mono") {
      mono = true;
    } else if (a == "--offsets") {
      offsets = true;
    } else if (a.size() > 1 && a[0] == '-') {
      // A lone '-' is too short for this test and becomes the input, meaning standard input.
      std::fprintf(stderr, "tarn5 dl: unknown option '%s'\n", a.c_str());
      return 2;
    } else if (input.empty()) {
      input = a;
    } else {
      std::fprintf(stderr, "tarn5 dl: one input file only ('%s')\n", a.c_str());
      return 2;
    }
  }
  if (input.empty()) {
    std::fprintf(stderr, "tarn5 dl %s: no input file\n", verb.c_str());
    return 2;
  }
  std::vector<uint8_t> in;
  std::string error;
  // Tells the loader which form to expect: text when assembling, binary when disassembling.
  const InputKind kind = verb == "asm" ? InputKind::DisplayListText : InputKind::DisplayList;
  if (!LoadFileBytes(input, kind, in, error)) {
    std::fprintf(stderr, "tarn5 dl: %s\n", error.c_str());
    return 1;
  }
  if (verb == "asm") {
    DlAssembly assembled;
    // A view of the loaded bytes, not a copy, so `in` must stay unchanged while text is in use.
    // The length is passed along because the bytes need not end in a zero.
    const std::string_view text(reinterpret_cast<const char*>(in.data()), in.size());
    if (!AssembleDisplayList(text, input == "-" ? "<stdin>" : input, 1, mono, assembled, error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
    // Tested after assembling, so mistakes in the text are reported even when the output would be
    // refused. An explicit "-o -" skips the terminal test.
    if (output.empty()) {
      if (platform::IsTerminal(platform::StandardStream::Output)) {
        std::fprintf(stderr, "tarn5 dl asm: give -o OUT; the display list is binary\n");
        return 2;
      }
      output = "-";
    }
    if (!SaveFileBytes(output, assembled.bytes, error)) {
      std::fprintf(stderr, "tarn5 dl: %s\n", error.c_str());
      return 1;
    }
    // The size is reported only for a named file.
    if (output != "-")
      std::fprintf(stderr, "tarn5 dl asm: %zu bytes written to %s\n", assembled.bytes.size(),
                   output.c_str());
    return 0;
  }
  // The order in the braces matters: mono, then offsets. There is no error to check, as the call
  // returns only the text.
  const std::string text = DisassembleDisplayList(in, {mono, offsets});
  // Text may go to a terminal, so dis needs no test like the one for asm. The text is passed as
  // bytes in place and must live until the call returns.
  if (!SaveFileBytes(output.empty() ? "-" : output,
                     {reinterpret_cast<const uint8_t*>(text.data()), text.size()}, error)) {
    std::fprintf(stderr, "tarn5 dl: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

// An exception from loading, converting or saving ends here as a "tarn5 dl: " message and status
// 1.
int DlCommand(int argc, char** argv) {
  return RunGuarded("dl", [&] { return DlMain(argc, argv); });
}

}  // namespace tarn5::tools
