// Runs one of the tarn5 program's commands as the program would, with its standard output and
// standard error captured.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarn5::tools {

struct CommandResult {
  int status;
  std::string out, err;
};

inline CommandResult RunCommandCaptured(int (*command)(int, char**), const std::string& name,
                                        std::vector<std::string> args) {
  std::vector<std::string> words = {name};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  const int status = command(int(words.size()), argv.data());
  CommandResult r{status, ::testing::internal::GetCapturedStdout(),
                  ::testing::internal::GetCapturedStderr()};
  return r;
}

}  // namespace tarn5::tools
