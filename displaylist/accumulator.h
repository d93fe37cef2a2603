// The job's 4 MB display-list buffer and its interpreter.
#pragma once

#include <cstdint>
#include <span>

namespace tarn5 {

inline constexpr uint32_t kEarlyInterpretLimit = 0x3FE000;  // 8192 bytes short of 4 MB

// Adds one block; interprets the buffer first when block + tag would not fit. Returns 1,
// or 0 when nothing could be taken: the job has no buffer, the block's bytes are announced
// but not given (null data), or the block is larger than the whole buffer.
uint16_t AppendBlock(std::span<const uint8_t> block, uint32_t tag, int16_t rowOrigin,
                     int16_t columnOrigin);
// Executes the buffer from its start to the fill count; clears the used part afterwards.
void InterpretDisplayList(int16_t rowOrigin, int16_t columnOrigin);
// The same for AppendBlock, which copies the next block into the buffer at once: the buffer is
// read and cleared when it returns, but the last run of raster columns may still be being drawn
// on the job's workers while the job's thread goes on copying. Whatever touches the planes or
// the drawing state next waits for it (AwaitJobWorkers): the next interpretation, the
// emission, a new sheet, the release of the job.
void InterpretBeforeNextBlock(int16_t rowOrigin, int16_t columnOrigin);
// Releases every glyph and brush slot.
void ReleaseDisplayListCaches();

// Why the current job's last interpretation ended before the fill count, for the tools'
// messages; the printer is not told (the page is finished with what was drawn).
enum class InterpretEnd : uint8_t {
  Complete,           // every command was executed
  CommandCutOff,      // the data ended inside a command, which was dropped
  BitmapUnmeasurable  // a bitmap record of a depth other than 1, 4, 8 or 24
};
struct InterpretStop {
  InterpretEnd end;
  uint32_t offset;  // buffer offset of the command that ended it
  uint8_t opcode;
};
InterpretStop LastInterpretStop();

}  // namespace tarn5
