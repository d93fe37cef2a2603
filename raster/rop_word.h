// Word-wide evaluation of any ink code chosen at run time.
#pragma once

#include <cstdint>

namespace tarn5 {

// 32 pixels at once under `inkCode`; operands in ink polarity, bit 31 leftmost.
uint32_t EvalRopWord(uint8_t inkCode, uint32_t s, uint32_t p, uint32_t d);

}  // namespace tarn5
