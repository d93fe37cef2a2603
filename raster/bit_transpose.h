// 32 x 32 bit matrices turned about their diagonal: 32 words of one dot each from 32
// columns become the 32 rows' words. a[r] bit 31 - c becomes a[c] bit 31 - r.
#pragma once

#include <cstdint>

namespace tarn5 {

// Word by word, on any processor.
void Transpose32(uint32_t (&a)[32]);

// The same with the processor's 256-bit vectors, when it has them (BitTransposeWide).
bool BitTransposeWide();
void Transpose32Wide(uint32_t (&a)[32]);

}  // namespace tarn5
