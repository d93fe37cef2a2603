// Word-at-a-time helpers for scanning band rows. Private to the band codecs.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "include/byte_order.h"

namespace tarn5::bandscan {

inline uint64_t Load64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

// Eight bytes as a big-endian word, so bit 63 is the leftmost dot.
inline uint64_t LoadDots64(const uint8_t* p) { return LoadBe64(p); }

// Bytes [p, p + n) with n < 8 as a big-endian word, zero-filled on the right.
inline uint64_t LoadDotsPartial(const uint8_t* p, uint32_t n) {
  uint64_t v = 0;
  for (uint32_t i = 0; i < n; ++i) v |= uint64_t(p[i]) << (56 - 8 * i);
  return v;
}

// Index (0..7) of the first byte in memory order that is nonzero in x; x must be nonzero.
inline uint32_t FirstNonzeroByte(uint64_t x) {
  if constexpr (std::endian::native == std::endian::little)
    return uint32_t(std::countr_zero(x)) >> 3;
  return uint32_t(std::countl_zero(x)) >> 3;
}

// Length of the run of bytes equal to row[i], starting at i, not going past `end`. Sixteen
// bytes a step where SSE2 is there: a white row of a page takes some forty steps, not eighty.
inline uint32_t RunLength(const uint8_t* row, uint32_t i, uint32_t end) {
  const uint8_t b = row[i];
  const uint64_t pattern = 0x0101010101010101ull * b;
  uint32_t j = i + 1;
#if defined(__SSE2__)
  const __m128i bytes = _mm_set1_epi8(char(b));
  while (j + 16 <= end) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + j));
    const uint32_t differ = uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(v, bytes))) ^ 0xFFFFu;
    if (differ) return j + uint32_t(std::countr_zero(differ)) - i;
    j += 16;
  }
#endif
  while (j + 8 <= end) {
    const uint64_t x = Load64(row + j) ^ pattern;
    if (x) return j + FirstNonzeroByte(x) - i;
    j += 8;
  }
  while (j < end && row[j] == b) ++j;
  return j - i;
}

inline uint32_t PadTo4(uint32_t n) { return (n + 3u) & ~3u; }

}  // namespace tarn5::bandscan
