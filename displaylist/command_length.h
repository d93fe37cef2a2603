// How long each display-list command is, measured from its opcode byte.
// The interpreter and the tools measure with the same function, so they agree on where the
// next command starts.
#pragma once

#include <cstdint>
#include <span>

namespace tarn5 {

enum class CommandFit : uint8_t {
  Whole,         // the command and all its operands lie inside the bytes given
  CutOff,        // the bytes end inside the command
  Unmeasurable,  // a bitmap record of a depth other than 1, 4, 8 or 24
};

struct CommandSize {
  uint64_t length;  // bytes of the command; for a cut-off command what is known of it so far
  CommandFit fit;
};

// Measures the command that starts at bytes[0] (bytes not empty). `mono`: the job has a
// single black plane, which changes the length of eight-bit bitmaps and raster columns.
CommandSize MeasureCommand(std::span<const uint8_t> bytes, bool mono);

// Payload bytes of a bitmap record after its 12-byte header, or -1 for a depth that cannot
// be measured. `header` holds the opcode byte and at least 12 more bytes.
int64_t BitmapPayloadLength(const uint8_t* header, bool mono);

inline constexpr uint32_t kBitmapHeaderBytes = 13;  // opcode byte included

}  // namespace tarn5
