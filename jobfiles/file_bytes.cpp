#include "jobfiles/file_bytes.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/tool_files.h"

namespace tarn5::tools {

namespace {

constexpr uint64_t kMiB = 1u << 20;
constexpr std::size_t kPiece = 1u << 20;  // bytes asked of the system per read

std::string Name(const std::string& path) { return path == "-" ? "(standard input)" : path; }

std::string Bytes(uint64_t n) {
  char text[48];
  if (n % kMiB == 0)
    std::snprintf(text, sizeof text, "%llu MiB", static_cast<unsigned long long>(n / kMiB));
  else
    std::snprintf(text, sizeof text, "%llu bytes", static_cast<unsigned long long>(n));
  return text;
}

}  // namespace

// The caps: far above any real input of the kind, far below what would exhaust a machine.
// A display list is cut into blocks of 64 KiB and interpreted every 4 MiB, so a page's list
// of 64 MiB is sixteen early interpretations; its text (hex data runs at three characters a
// byte) and a job description holding it may be four times that. A printer stream is never
// read whole: the tools read it as an InputStream, in pieces and with no cap.
InputCap CapOf(InputKind kind) {
  switch (kind) {
    case InputKind::JobDescription: return {256 * kMiB, "a job description"};
    case InputKind::DisplayListText: return {256 * kMiB, "display-list text"};
    case InputKind::DisplayList: return {64 * kMiB, "a display list"};
    case InputKind::Picture: return {256 * kMiB, "a picture"};
  }
  return {0, "an input"};
}

bool LoadFileBytes(const std::string& path, InputKind kind, std::vector<uint8_t>& out,
                   std::string& error) {
  return LoadFileBytes(path, CapOf(kind), out, error);
}

bool LoadFileBytes(const std::string& path, const InputCap& cap, std::vector<uint8_t>& out,
                   std::string& error) {
  out.clear();
  platform::ToolFileOpened opened = platform::OpenToolInput(path);
  if (!opened.file.Valid()) {
    error = Name(path) + ": " +
            (opened.error ? std::strerror(opened.error)
                          : std::string("is ") + opened.kind + ", not a regular file");
    return false;
  }
  platform::ToolFile& file = opened.file;
  const auto tooLarge = [&](const std::string& size) {
    error = Name(path) + ": " + size + "more than the " + Bytes(cap.bytes) + " " + cap.what +
            " may hold";
    out.clear();
    out.shrink_to_fit();
    return false;
  };
  if (file.Size() >= 0 && uint64_t(file.Size()) > cap.bytes)
    return tooLarge(Bytes(file.Size()) + " is ");
  if (file.Size() > 0) out.reserve(std::size_t(file.Size()));
  // One byte past the cap tells a file that grew, or standard input, that is too long.
  for (;;) {
    const std::size_t have = out.size();
    const std::size_t want = std::size_t(std::min<uint64_t>(kPiece, cap.bytes + 1 - have));
    out.resize(have + want);
    const int64_t n = file.Read(std::span<uint8_t>(out).subspan(have, want));
    if (n < 0) {
      error = Name(path) + ": " + std::strerror(errno);
      out.clear();
      return false;
    }
    out.resize(have + std::size_t(n));
    if (n == 0) break;
    if (out.size() > cap.bytes) return tooLarge("");
  }
  if (!file.Close()) {
    error = Name(path) + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

bool InputStream::Open(const std::string& path, std::string& error) {
  name_ = Name(path);
  failure_.clear();
  platform::ToolFileOpened opened = platform::OpenToolInput(path);
  if (!opened.file.Valid()) {
    error = name_ + ": " +
            (opened.error ? std::strerror(opened.error)
                          : std::string("is ") + opened.kind + ", not a regular file");
    return false;
  }
  file_ = std::move(opened.file);
  return true;
}

int64_t InputStream::Pull(std::span<uint8_t> into) {
  if (!file_.Valid()) return 0;
  const int64_t n = file_.Read(into);
  if (n < 0 && failure_.empty()) failure_ = name_ + ": " + std::strerror(errno);
  return n;
}

bool InputStream::Close() {
  if (file_.Valid() && !file_.Close() && failure_.empty())
    failure_ = name_ + ": " + std::strerror(errno);
  return failure_.empty();
}

bool SaveFileBytes(const std::string& path, std::span<const uint8_t> bytes, std::string& error) {
  if (path == "-") std::fflush(stdout);  // what the program printed before goes first
  platform::ToolFileOpened opened = platform::CreateToolOutput(path);
  const std::string name = path == "-" ? "(standard output)" : path;
  if (!opened.file.Valid()) {
    error = name + ": " + std::strerror(opened.error);
    return false;
  }
  if (!opened.file.Write(bytes) || !opened.file.Close()) {
    error = name + ": " + std::strerror(errno);
    platform::RemoveToolOutput(path);  // a cut-off file must not pass for the whole
    return false;
  }
  return true;
}

}  // namespace tarn5::tools
