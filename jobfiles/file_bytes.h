// Whole-file reads and writes for the tools, with a one-line reason on failure.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tarn5::tools {

// "-" reads standard input.
bool LoadFileBytes(const std::string& path, std::vector<uint8_t>& out, std::string& error);
// "-" writes standard output.
bool SaveFileBytes(const std::string& path, std::span<const uint8_t> bytes, std::string& error);

}  // namespace tarn5::tools
