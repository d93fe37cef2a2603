#include "raster/halftone_words.h"

#include "include/byte_order.h"
#include "raster/rop_word.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tarn5 {
namespace {

// Bit j of the result is set when a[j] > b[j], for 32 values. With the dots of each byte
// reversed in a and b, the result read as a little-endian word has the plane's byte order.
inline uint32_t GreaterMask(const uint8_t* a, const uint8_t* b) {
#if defined(__SSE2__)
  const __m128i bias = _mm_set1_epi8(char(0x80));
  const __m128i a0 = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a)), bias);
  const __m128i a1 = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + 16)), bias);
  const __m128i b0 = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b)), bias);
  const __m128i b1 = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 16)), bias);
  const uint32_t lo = uint32_t(_mm_movemask_epi8(_mm_cmpgt_epi8(a0, b0)));
  const uint32_t hi = uint32_t(_mm_movemask_epi8(_mm_cmpgt_epi8(a1, b1)));
  return lo | hi << 16;
#else
  uint32_t m = 0;
  for (int j = 0; j < 32; ++j) m |= uint32_t(a[j] > b[j]) << j;
  return m;
#endif
}

// Plane and tile words are read and written in memory order (byte 0 in the low bits), the
// order GreaterMask yields; every raster operation works bit by bit, so the order does not
// change its result. Masks given with bit 31 leftmost are brought into the same order.
inline uint32_t MemoryOrder(uint32_t leftmostHigh) {
  uint8_t b[4];
  StoreBe32(b, leftmostHigh);
  return LoadLe32(b);
}

}  // namespace

void HalftoneRowInto(uint8_t* dest, const HalftoneRow& row) {
  const uint32_t last = row.words - 1;
  const uint32_t first = MemoryOrder(last == 0 ? row.firstMask & row.lastMask : row.firstMask);
  const uint32_t end = MemoryOrder(row.lastMask);
  uint32_t threshold = row.thresholdStart;
  unsigned tileWord = row.tileWord;
  for (uint32_t i = 0; i <= last; ++i) {
    uint8_t* word = dest + 4 * std::size_t(i);
    const uint32_t s = GreaterMask(row.darkness + 32 * std::size_t(i), row.thresholds + threshold);
    const uint32_t p = row.tileRow ? LoadLe32(row.tileRow + 4 * tileWord) : 0;
    const uint32_t d = LoadLe32(word);
    const uint32_t mask = i == 0 ? first : i == last ? end : 0xFFFFFFFFu;
    const uint32_t r = EvalRopWord(row.inkCode, s, p, d);
    StoreLe32(word, (d & ~mask) | (r & mask));
    threshold += 32;
    if (threshold >= row.thresholdWidth) threshold = 0;
    if (++tileWord == 3) tileWord = 0;
  }
}

}  // namespace tarn5
