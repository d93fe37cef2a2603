// What the tarn5 subcommands share around their own work: no exception leaves a command (it is
// said on standard error and the command fails), and the value of an option that takes one.
#pragma once

#include <cstdio>
#include <exception>
#include <string>

namespace tarn5::tools {

// The status `run()` returns; when an exception leaves it, `cleanup` (if any) runs, the
// exception is said after "tarn5 NAME: " and the status is 1.
template <typename Run>
int RunGuarded(const char* name, Run&& run, void (*cleanup)() = nullptr) {
  try {
    return run();
  } catch (const std::exception& e) {
    if (cleanup) cleanup();
    std::fprintf(stderr, "tarn5 %s: %s\n", name, e.what());
  } catch (...) {
    if (cleanup) cleanup();
    std::fprintf(stderr, "tarn5 %s: unexpected failure\n", name);
  }
  return 1;
}

// The argument after the option argv[i] into `into`, moving i onto it; false, said after
// "tarn5 NAME: ", when the option is the last argument.
inline bool TakeOptionValue(const char* name, int argc, char** argv, int& i, std::string& into) {
  if (i + 1 >= argc) {
    std::fprintf(stderr, "tarn5 %s: %s needs a value\n", name, argv[i]);
    return false;
  }
  into = argv[++i];
  return true;
}

}  // namespace tarn5::tools
