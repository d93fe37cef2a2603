// Whole-file reads and writes for the tools, and inputs read in pieces, with a one-line reason
// on failure.
//
// Every input read whole is read with a cap: what its kind of file can sensibly hold. A regular
// file larger than its cap is refused before a byte is read, standard input as soon as it
// passes the cap; FIFOs, devices and directories are refused when they are opened (see
// platform/tool_files.h), so no input can hang a tool or exhaust its memory. An input read in
// pieces is opened the same way and has no cap: its reader holds what it needs.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/tool_files.h"

namespace tarn5::tools {

enum class InputKind : uint8_t {
  JobDescription,   // job description text, with its inline display-list text
  DisplayListText,  // display-list text
  DisplayList,      // a binary display list (or the blocks of one)
  Picture,          // a PNG or PNM picture for printing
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
// An input read in pieces as it comes, with no cap of its own (the printer stream, whose
// reader holds one page at a time): opened and refused as LoadFileBytes opens and refuses.
class InputStream {
 public:
  // "-" reads standard input. False with `error` set when the input cannot be read.
  bool Open(const std::string& path, std::string& error);
  // Fills the front of `into`: the count, 0 at the end, -1 on a failure (see Failure).
  int64_t Pull(std::span<uint8_t> into);
  // The one-line reason of a failed Pull or Close.
  const std::string& Failure() const { return failure_; }
  // False with Failure() set when a read or the close failed.
  bool Close();

 private:
  std::string name_;
  std::string failure_;
  platform::ToolFile file_;
};

// "-" writes standard output.
bool SaveFileBytes(const std::string& path, std::span<const uint8_t> bytes, std::string& error);

}  // namespace tarn5::tools
