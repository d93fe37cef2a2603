#include "raster/glyph_or_vectors.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "raster/glyph_row.h"

namespace tarn5::span {
namespace {

std::atomic<bool> gAllowed{true};

#if defined(__x86_64__)
// Rows of `SourceWords` (1 or 2) source words meeting `Words` (2 or 3) plane words, the first of
// them the one holding x0; four rows at a time through the vectors, the rest one at a time as
// OrGlyphRows draws them. Only the source goes through the vectors: the rows are ORed into the
// plane one after another, so rows closer together than a pair still see each other's dots.
template <unsigned SourceWords, unsigned Words>
__attribute__((target("avx2"))) void OrGlyphRowsAvx2(const SpanRecord& r, const SpanWords& g) {
  const GlyphRowMasks<Words> masks(r, g);
  const unsigned shift = masks.shift;
  const std::size_t stride = r.stride;
  const uint8_t* source = r.source;
  const uint32_t rows = r.rows;
  uint8_t* p = g.first;

  // A source row as the 64-bit value with its first dot in bit 63: two words are the row's
  // eight bytes reversed; one word is its four bytes reversed into the value's top half.
  const __m256i toValue =
      SourceWords == 2 ? _mm256_setr_epi8(7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8, 7,
                                          6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8)
                       : _mm256_setr_epi8(-1, -1, -1, -1, 3, 2, 1, 0, -1, -1, -1, -1, 11, 10, 9, 8,
                                          -1, -1, -1, -1, 3, 2, 1, 0, -1, -1, -1, -1, 11, 10, 9, 8);
  // A value back into memory order, and the low half of a value alone, in memory order.
  const __m256i toMemory = _mm256_setr_epi8(7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8, 7,
                                            6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8);
  const __m256i lowToMemory =
      _mm256_setr_epi8(3, 2, 1, 0, -1, -1, -1, -1, 11, 10, 9, 8, -1, -1, -1, -1, 3, 2, 1, 0, -1, -1,
                       -1, -1, 11, 10, 9, 8, -1, -1, -1, -1);
  const __m128i right = _mm_cvtsi32_si128(int(shift));
  const __m128i left = _mm_cvtsi32_si128(int(32 - shift));
  const __m256i pairMasks = _mm256_set1_epi64x(int64_t(masks.pair));
  const __m256i lastMasks = _mm256_set1_epi64x(int64_t(masks.last));
  alignas(32) uint64_t pairs[4];
  alignas(32) uint64_t thirds[4];

  uint32_t row = 0;
  for (; row + 4 <= rows; row += 4, source += 16 * SourceWords) {
    const __m256i raw =
        SourceWords == 2
            ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source))
            : _mm256_cvtepu32_epi64(_mm_loadu_si128(reinterpret_cast<const __m128i*>(source)));
    const __m256i s = _mm256_shuffle_epi8(raw, toValue);
    _mm256_store_si256(
        reinterpret_cast<__m256i*>(pairs),
        _mm256_and_si256(_mm256_shuffle_epi8(_mm256_srl_epi64(s, right), toMemory), pairMasks));
    if constexpr (Words == 3) {
      // Reached only when the block crosses two word boundaries, so shift is not zero.
      _mm256_store_si256(
          reinterpret_cast<__m256i*>(thirds),
          _mm256_and_si256(_mm256_shuffle_epi8(_mm256_sll_epi64(s, left), lowToMemory), lastMasks));
    }
    for (unsigned i = 0; i < 4; ++i, p += stride) {
      // Glyphs along a line come left to right: the plane's next line of bytes in this row is
      // the one the glyphs after this one will meet, fetched while they are still to come.
      __builtin_prefetch(p + 64, 1);
      StoreRawPair(p, LoadRawPair(p) | pairs[i]);
      if constexpr (Words == 3) StoreRawWord(p + 8, LoadRawWord(p + 8) | uint32_t(thirds[i]));
    }
  }
  for (; row < rows; ++row, source += 4 * SourceWords, p += stride)
    OrGlyphRow<SourceWords, Words>(p, source, masks);
}

bool ProcessorHasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#endif

}  // namespace

GlyphRowsRoutine VectorGlyphRows(unsigned sourceWords, unsigned words) {
#if defined(__x86_64__)
  if (!gAllowed.load(std::memory_order_relaxed) || !ProcessorHasAvx2()) return nullptr;
  if (sourceWords == 2 && words == 2) return OrGlyphRowsAvx2<2, 2>;
  if (sourceWords == 2 && words == 3) return OrGlyphRowsAvx2<2, 3>;
  if (sourceWords == 1 && words == 2) return OrGlyphRowsAvx2<1, 2>;
#endif
  (void)sourceWords;
  (void)words;
  return nullptr;
}

void AllowVectorGlyphRows(bool allowed) { gAllowed.store(allowed, std::memory_order_relaxed); }

}  // namespace tarn5::span
