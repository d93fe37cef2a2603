// Whole-file reads and writes for the tools, with a one-line reason on failure.
//
// Every input is read with a cap: what its kind of file can sensibly hold. A regular file
// larger than its cap is refused before a byte is read, standard input as soon as it passes
// the cap; FIFOs, devices and directories are refused when they are opened (see
// platform/tool_files.h), so no input can hang a tool or exhaust its memory.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tarn5::tools {

enum class InputKind : uint8_t {
  JobDescription,   // job description text, with its inline display-list text
  DisplayListText,  // display-list text
  DisplayList,      // a binary display list (or the blocks of one)
  PrinterStream,    // a printer stream, read whole by the stream reader
};

struct InputCap {
  uint64_t bytes;
  const char* what;  // "a job description", for "the 256 MiB a job description may hold"
};
InputCap CapOf(InputKind kind);

// "-" reads standard input.
bool LoadFileBytes(const std::string& path, InputKind kind, std::vector<uint8_t>& out,
                   std::string& error);
// The same with a cap of the caller's (tests).
bool LoadFileBytes(const std::string& path, const InputCap& cap, std::vector<uint8_t>& out,
                   std::string& error);
// "-" writes standard output.
bool SaveFileBytes(const std::string& path, std::span<const uint8_t> bytes, std::string& error);

}  // namespace tarn5::tools
