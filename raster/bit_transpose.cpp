#include "raster/bit_transpose.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace tarn5 {

void Transpose32(uint32_t (&a)[32]) {
  uint32_t m = 0x0000FFFFu;
  for (int j = 16; j != 0; j >>= 1, m ^= m << j)
    for (int k = 0; k < 32; k = ((k | j) + 1) & ~j) {
      const uint32_t t = (a[k] ^ (a[k | j] >> j)) & m;
      a[k] ^= t;
      a[k | j] ^= t << j;
    }
}

#if defined(__x86_64__)
bool BitTransposeWide() { return __builtin_cpu_supports("avx2"); }

// Output word 8q + s takes bit 31 - 8q - s of every input word: bit 7 - s of the word's
// byte q counted from the top. With byte p of a vector holding that byte of word 31 - p,
// shifted left by s, the vector's byte mask is the output word.
__attribute__((target("avx2"))) void Transpose32Wide(uint32_t (&a)[32]) {
  const auto* in = reinterpret_cast<const __m256i*>(a);
  // In each register the bytes of its eight words, grouped by their place in the word:
  // 64-bit part b holds byte b (in memory order) of the eight words in turn.
  const __m256i apart = _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 0, 4,
                                         8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
  const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  __m256i r[4];
  for (int i = 0; i < 4; ++i)
    r[i] =
        _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(_mm256_loadu_si256(in + i), apart), order);
  // Byte b of all 32 words, word 0 first: a 4 x 4 transpose of the 64-bit parts.
  const __m256i t0 = _mm256_unpacklo_epi64(r[0], r[1]), t1 = _mm256_unpackhi_epi64(r[0], r[1]);
  const __m256i t2 = _mm256_unpacklo_epi64(r[2], r[3]), t3 = _mm256_unpackhi_epi64(r[2], r[3]);
  __m256i byteOf[4] = {
      _mm256_permute2x128_si256(t0, t2, 0x20), _mm256_permute2x128_si256(t1, t3, 0x20),
      _mm256_permute2x128_si256(t0, t2, 0x31), _mm256_permute2x128_si256(t1, t3, 0x31)};
  // Word 31 first, so that the byte mask puts word 0 in bit 31.
  const __m256i reverse = _mm256_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 15,
                                           14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
  for (int q = 0; q < 4; ++q) {
    // Byte q from the top is byte 3 - q in memory.
    const __m256i reversed = _mm256_shuffle_epi8(byteOf[3 - q], reverse);
    const __m256i v = _mm256_permute2x128_si256(reversed, reversed, 0x01);
    a[8 * q + 0] = uint32_t(_mm256_movemask_epi8(v));
    a[8 * q + 1] = uint32_t(_mm256_movemask_epi8(_mm256_slli_epi16(v, 1)));
    a[8 * q + 2] = uint32_t(_mm256_movemask_epi8(_mm256_slli_epi16(v, 2)));
    a[8 * q + 3] = uint32_t(_mm256_movemask_epi8(_mm256_slli_epi16(v, 3)));
    a[8 * q + 4] = uint32_t(_mm256_movemask_epi8(_mm256_slli_epi16(v, 4)));
    a[8 * q + 5] = uint32_t(_mm256_movemask_epi8(_mm256_slli_epi16(v, 5)));
    a[8 * q + 6] = uint32_t(_mm256_movemask_epi8(_mm256_slli_epi16(v, 6)));
    a[8 * q + 7] = uint32_t(_mm256_movemask_epi8(_mm256_slli_epi16(v, 7)));
  }
}

#else
bool BitTransposeWide() { return false; }
void Transpose32Wide(uint32_t (&a)[32]) { Transpose32(a); }
#endif

}  // namespace tarn5
