// Zero-filled heap blocks: what the job's blocks (job state, settings copy, display-list
// buffer, glyphs, tiles) are allocated from. Null when the memory is not there.
#pragma once

#include <cstddef>

namespace tarn5::platform {

void* AllocZeroed(std::size_t bytes);
void FreeBlock(void* block);  // null is allowed

}  // namespace tarn5::platform
