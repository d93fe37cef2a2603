// The row scan behind method 6: a bit mask of the places where a byte equals the next one.
// Private to the byte-run encoder; the portable form is kept callable so tests can hold the
// vector form against it.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tarn5::byteruns {

// Mask words for rows of up to 65535 bytes, with one zero word beyond the last.
inline constexpr uint32_t kMaskWords = 65536 / 64 + 2;

inline uint64_t LoadLittle64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
  return v;
}

// Bit j of mask word j / 64 (least significant first) is set when row[j] == row[j + 1], for
// j < width - 1; every other bit up to the word after the last is clear.
inline void EqualNeighboursPortable(const uint8_t* row, uint32_t width, uint64_t* mask) {
  const uint32_t words = width / 64 + 2;
  std::memset(mask, 0, words * sizeof(uint64_t));
  if (width < 2) return;
  const uint32_t pairs = width - 1;
  uint32_t j = 0;
  for (; j + 9 <= width; j += 8) {
    // Byte k of x is zero where row[j + k] == row[j + k + 1]; z marks exactly those bytes.
    const uint64_t x = LoadLittle64(row + j) ^ LoadLittle64(row + j + 1);
    const uint64_t z =
        ~(((x & 0x7F7F7F7F7F7F7F7Full) + 0x7F7F7F7F7F7F7F7Full) | x) & 0x8080808080808080ull;
    const uint64_t bits = ((z >> 7) * 0x0102040810204080ull) >> 56;  // byte k -> bit k
    mask[j / 64] |= bits << (j % 64);
  }
  for (; j < pairs; ++j)
    if (row[j] == row[j + 1]) mask[j / 64] |= 1ull << (j % 64);
}

inline void EqualNeighbours(const uint8_t* row, uint32_t width, uint64_t* mask) {
#if defined(__SSE2__)
  const uint32_t words = width / 64 + 2;
  if (width < 2) {
    std::memset(mask, 0, words * sizeof(uint64_t));
    return;
  }
  const uint32_t pairs = width - 1;
  uint32_t j = 0;
  // Whole words of 64 pairs (65 bytes) are assembled from four compares and stored as they
  // are; only the words from the last partial one on need clearing first.
  for (; j + 65 <= width; j += 64) {
    uint64_t bits = 0;
    for (uint32_t q = 0; q < 64; q += 16) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + j + q));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + j + q + 1));
      bits |= uint64_t(uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(a, b)))) << q;
    }
    mask[j / 64] = bits;
  }
  std::memset(mask + j / 64, 0, (words - j / 64) * sizeof(uint64_t));
  for (; j + 17 <= width; j += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + j));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + j + 1));
    const uint64_t bits = uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(a, b)));
    mask[j / 64] |= bits << (j % 64);  // j is a multiple of 16: the bits stay in one word
  }
  for (; j < pairs; ++j)
    if (row[j] == row[j + 1]) mask[j / 64] |= 1ull << (j % 64);
#else
  EqualNeighboursPortable(row, width, mask);
#endif
}

// The number of stretches of equal bytes in a row (0 for an empty row).
inline uint32_t StretchCountPortable(const uint8_t* row, uint32_t width) {
  uint32_t changes = 0;
  for (uint32_t j = 0; j + 1 < width; ++j) changes += row[j] != row[j + 1];
  return width ? changes + 1 : 0;
}

inline uint32_t StretchCount(const uint8_t* row, uint32_t width) {
#if defined(__SSE2__)
  if (width < 17) return StretchCountPortable(row, width);
  const __m128i one = _mm_set1_epi8(1), zero = _mm_setzero_si128();
  __m128i sums = zero;
  uint32_t j = 0;
  // 1 in each byte that differs from the next, added up eight bytes at a time.
  for (; j + 17 <= width; j += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + j));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + j + 1));
    sums = _mm_add_epi64(sums, _mm_sad_epu8(_mm_andnot_si128(_mm_cmpeq_epi8(a, b), one), zero));
  }
  uint64_t halves[2];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(halves), sums);
  uint32_t changes = uint32_t(halves[0] + halves[1]);
  for (; j + 1 < width; ++j) changes += row[j] != row[j + 1];
  return changes + 1;
#else
  return StretchCountPortable(row, width);
#endif
}

inline bool Bit(const uint64_t* mask, uint32_t j) { return (mask[j / 64] >> (j % 64)) & 1; }

// First j >= from whose bit is clear.
inline uint32_t NextClear(const uint64_t* mask, uint32_t from) {
  uint32_t k = from / 64;
  uint64_t w = ~mask[k] & (~0ull << (from % 64));
  while (!w) w = ~mask[++k];
  return k * 64 + uint32_t(std::countr_zero(w));
}

// First j >= from, below limit, where row[j], row[j + 1] and row[j + 2] are equal; or limit.
inline uint32_t NextTriple(const uint64_t* mask, uint32_t from, uint32_t limit) {
  uint32_t k = from / 64;
  const uint32_t last = limit / 64;
  uint64_t w = mask[k] & (mask[k] >> 1 | mask[k + 1] << 63) & (~0ull << (from % 64));
  while (!w) {
    if (++k > last) return limit;
    w = mask[k] & (mask[k] >> 1 | mask[k + 1] << 63);
  }
  const uint32_t j = k * 64 + uint32_t(std::countr_zero(w));
  return j < limit ? j : limit;
}

}  // namespace tarn5::byteruns
