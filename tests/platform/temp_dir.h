// A fresh directory per test, removed with everything in it afterwards.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/utf16.h"

namespace tarn5::testing {

class TempDir {
 public:
  TempDir() {
    // Has to be a modifiable string, as mkdtemp writes the chosen name over the X's.
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tarn5-platform-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data()) ? pattern : std::string();
  }
  ~TempDir() {
    std::error_code ec;
    // An empty path means that no directory was made. The error_code form keeps a failed removal
    // from throwing out of the destructor.
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  // A copy would remove the same directory a second time.
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  std::u16string Wide(const std::string& name) const { return platform::Utf8ToUtf16(File(name)); }

 private:
  std::string path_;
};

// A file that cannot be opened gives an empty vector, just as an empty file does.
inline std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  // The temporary stream closes at the end of this statement, so the bytes are written out before
  // the caller opens the file.
  std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace tarn5::testing
