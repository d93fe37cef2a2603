// A directory of the fuzzer's own for the files a run makes (side files, message texts,
// profiles): made on the first call, under the system's temporary folder, and removed with
// everything in it when the process exits. One per process, so that fuzzers running side by
// side never share a file.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "include/tarn5um.h"

namespace tarn5::fuzzing {

// The directory's path; empty when it cannot be made.
inline const std::string& ScratchDirectory() {
  // A pointer, never freed: a string here would be destroyed before the exit handler that
  // reads it, which is registered while the string is being made.
  static const std::string* const path = [] {
    std::error_code ec;
    const std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
    std::string pattern =
        ((ec ? std::filesystem::path("/tmp") : temp) / "tarn5-fuzz-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return new std::string();
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(ScratchDirectory(), ignored);
    });
    return new std::string(pattern);
  }();
  return *path;
}

// The scratch directory made the module's system directory, so that the side files and
// message texts a run makes stay in it; its path, empty when it cannot be made (the module's
// system directory is then left as it is).
inline const std::string& UseScratchAsSystemDirectory() {
  const std::string& directory = ScratchDirectory();
  if (!directory.empty()) Tarn5SetSystemDirectory(directory.c_str());
  return directory;
}

}  // namespace tarn5::fuzzing
