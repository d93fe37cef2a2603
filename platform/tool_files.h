// The tools' own files, named by the path the user typed (UTF-8), and their output
// directories. Inputs are opened without blocking and taken only when they are regular files,
// so that a FIFO cannot hang a tool and a device such as /dev/zero cannot feed it forever; "-"
// is standard input (or output), taken as it comes. Reads go in pieces of the caller's size,
// so that a caller can stop at its cap.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>

namespace tarn5::platform {

class ToolFile {
 public:
  ToolFile() noexcept = default;
  ToolFile(ToolFile&& other) noexcept
      : fd_(std::exchange(other.fd_, -1)), owned_(other.owned_), size_(other.size_) {}
  ToolFile& operator=(ToolFile&& other) noexcept;
  ToolFile(const ToolFile&) = delete;
  ToolFile& operator=(const ToolFile&) = delete;
  ~ToolFile() { (void)Close(); }

  bool Valid() const noexcept { return fd_ >= 0; }
  // The size of a regular file when it was opened; -1 for standard input or output.
  int64_t Size() const noexcept { return size_; }
  // Reads up to into.size() bytes, going on after EINTR: the count, 0 at the end, -1 on a
  // failure (errno tells why).
  int64_t Read(std::span<uint8_t> into);
  // True when every byte was written.
  bool Write(std::span<const uint8_t> bytes);
  // Closes a file the tool opened (standard input and output stay open, output is flushed by
  // the system at once); false when the close failed, e.g. a late ENOSPC.
  bool Close() noexcept;

 private:
  friend struct ToolFiles;
  int fd_ = -1;
  bool owned_ = false;
  int64_t size_ = -1;
};

struct ToolFileOpened {
  ToolFile file;          // valid when the open succeeded
  int error = 0;          // errno of a failed open
  const char* kind = "";  // what the path is when it is no regular file: "a directory", ...
};

enum class StandardStream : uint8_t { Input, Output };
// True when the stream is a terminal (a binary output would garble it; prompts can be asked).
bool IsTerminal(StandardStream stream);

// "-" is standard input. Anything but a regular file is refused with `kind` set.
ToolFileOpened OpenToolInput(const std::string& path);
// "-" is standard output. Creates or truncates; follows the path wherever it leads (a
// terminal or a pipe is fine for output).
ToolFileOpened CreateToolOutput(const std::string& path);
// Removes an output the tool could not finish, so that no cut-off file passes for a whole one.
// Only a regular file is removed, never a device or a link's target.
bool RemoveToolOutput(const std::string& path);
// Makes the directory and every missing parent; 0, or the errno of the step that failed
// (ENOTDIR when a part of the path is something else).
int CreateToolDirectories(const std::string& path);

}  // namespace tarn5::platform
