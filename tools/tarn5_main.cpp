// tarn5: plays job descriptions through the driver, prints pictures, reads printer streams,
// and assembles display lists.
#include <cstdio>
#include <cstring>

#include "tools/commands.h"

namespace {

// The caller picks the stream: requested help goes to stdout, where it can be piped, and misuse
// goes to stderr.
void Usage(FILE* to) {
  std::fputs(
      "usage: tarn5 <command> [options]\n"
      "\n"
      "commands:\n"
      "  run JOBFILE -o OUT.prn   play a job description and write the printer stream\n"
      "  decode STREAM.prn        read a printer stream as the printer would\n"
      "  dl asm FILE | dl dis FILE  assemble display-list text, or disassemble a display list\n"
      "  print PICTURE -o OUT.prn  print a PNG or PNM picture\n"
      "\n"
      "'tarn5 <command> --help' describes each command.\n",
      to);
}

}  // namespace

int main(int argc, char** argv) {
  // Must come before argv[1] is read as a string, since with no arguments that entry is null.
  if (argc < 2) {
    Usage(stderr);
    return 2;
  }
  const char* cmd = argv[1];
  if (!std::strcmp(cmd, "--help") || !std::strcmp(cmd, "-h") || !std::strcmp(cmd, "help")) {
    Usage(stdout);
    return 0;
  }
  // Shifting by one makes the command name the handler's argv[0]: "tarn5 run a -o b" arrives as
  // argc 4 with argv[0] "run". The handler's result becomes the exit status.
  if (!std::strcmp(cmd, "run")) return tarn5::tools::RunCommand(argc - 1, argv + 1);
  if (!std::strcmp(cmd, "decode")) return tarn5::tools::DecodeCommand(argc - 1, argv + 1);
  if (!std::strcmp(cmd, "dl")) return tarn5::tools::DlCommand(argc - 1, argv + 1);
  if (!std::strcmp(cmd, "print")) return tarn5::tools::PrintCommand(argc - 1, argv + 1);
  // Matching is exact and case-sensitive, so "Run" ends up here.
  std::fprintf(stderr, "tarn5: unknown command '%s'\n", cmd);
  Usage(stderr);
  return 2;
}
