// The named fields of the front end's 3340-byte settings record, for job descriptions:
// name -> offset and width. Wide fields hold zero-terminated UTF-16 text.
#pragma once

#include <span>
#include <string_view>

#include "include/job_settings.h"

namespace tarn5::tools {

// The module's own table of the record's fields (include/job_settings.h).
using SettingsField = tarn5::SettingsField;

// Every field of the record that the module reads, in record order.
std::span<const SettingsField> AllSettingsFields();

// Exact, case-sensitive match; nullptr when unknown.
const SettingsField* FindSettingsField(std::string_view name);

// The closest known name, for "did you mean" hints; empty when nothing is close.
std::string_view SuggestSettingsField(std::string_view name);

}  // namespace tarn5::tools
