// The named fields of the front end's 3340-byte settings record, for job descriptions:
// name -> offset and width. Wide fields hold zero-terminated UTF-16 text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace tarn5::tools {

struct SettingsField {
  std::string_view name;
  std::size_t offset;
  std::size_t bytes;      // 4 for a 32-bit slot; 2 x units for a wide field
  std::size_t wideUnits;  // 0 for a number; else UTF-16 units including the terminator
  std::string_view note;  // one line for --help
};

// Every field of the record that the module reads, in record order.
std::span<const SettingsField> AllSettingsFields();

// Exact, case-sensitive match; nullptr when unknown.
const SettingsField* FindSettingsField(std::string_view name);

// The closest known name, for "did you mean" hints; empty when nothing is close.
std::string_view SuggestSettingsField(std::string_view name);

}  // namespace tarn5::tools
