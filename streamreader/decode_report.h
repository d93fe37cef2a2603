// What `tarn5 decode` prints about a stream: readable text, or the same as JSON.
#pragma once

#include <string>
#include <string_view>

#include "streamreader/stream_reader.h"

namespace tarn5::tools {

// Jobs with their settings lines, pages with their header values, planes and blocks, then the
// errors. `name` labels the stream.
std::string DecodeReportText(const StreamModel& model, std::string_view name);
std::string DecodeReportJson(const StreamModel& model, std::string_view name);

// `s` as a JSON string literal, quotes included. Bytes outside ASCII are taken as Latin-1.
std::string JsonString(std::string_view s);

}  // namespace tarn5::tools
