#include "jobfiles/file_bytes.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tarn5::tools {

bool LoadFileBytes(const std::string& path, std::vector<uint8_t>& out, std::string& error) {
  out.clear();
  const bool stdinput = path == "-";
  std::FILE* f = stdinput ? stdin : std::fopen(path.c_str(), "rb");
  if (!f) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  uint8_t buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
  const bool failed = std::ferror(f);
  const int err = errno;
  if (!stdinput) std::fclose(f);
  if (failed) {
    error = path + ": " + std::strerror(err);
    return false;
  }
  return true;
}

bool SaveFileBytes(const std::string& path, std::span<const uint8_t> bytes, std::string& error) {
  const bool stdoutput = path == "-";
  std::FILE* f = stdoutput ? stdout : std::fopen(path.c_str(), "wb");
  if (!f) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  ok = (stdoutput ? std::fflush(f) == 0 : std::fclose(f) == 0) && ok;
  if (!ok) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace tarn5::tools
