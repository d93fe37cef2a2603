// Method 4: the band's black runs, row by row and left to right, each coded by its length and
// its start relative to the previous run's start, in a 2-, 4- or 6-byte form:
//
//   2 bytes  0 a len(6)               delta(8)                     a <= 1, len <= 63
//   4 bytes  10 delta(14)             10 a(2) len(12)              a <= 3, len <= 4095
//   6 bytes  11 (a*8W + delta)(30)    11 len(14)                   anything else
//
// where a counts the row boundaries since the previous run and delta is the difference of the
// start columns (both against row 0, column 0 for the first run). 00 00 ends the list.
//
// Runs are found from the transitions of 64-bit words (where a dot differs from the one before
// it), taken by counting leading zeros, which yields exactly the maximal runs of set bits of
// each row in order; a word without a transition costs one test.
#include <bit>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "include/byte_order.h"
#include "include/row_groups.h"
#include "stream/band_codecs.h"
#include "stream/band_scan.h"
#include "stream/byte_runs_scan.h"

namespace tarn5 {
namespace {

constexpr uint32_t kLongestRun = 0x3FFF;       // the 14-bit length field of the 6-byte form
constexpr int64_t kOffsetMax = (1 << 29) - 1;  // 30-bit two's complement
constexpr int64_t kOffsetMin = -(int64_t(1) << 29);

// Codes the runs in the order they are found and keeps the give-up rules.
template <bool Write>
struct RunCoder {
  static constexpr bool kWrites = Write;
  uint8_t* out;
  uint64_t size;
  int64_t rowDots;
  uint64_t codes = 0;
  int64_t prevRow = 0;
  int64_t prevColumn = 0;

  // The codes only grow, so once they cannot end below the band's size the final rule
  // would give up anyway; stopping here also keeps the output within `size` bytes. A row
  // that cannot reach that point (see Encode) is coded without asking.
  template <bool Checked>
  bool Fits(uint32_t bytes) const {
    return !Checked || codes + bytes + 4 < size;
  }

  void Put(uint32_t bytes, int64_t a, int64_t delta, uint32_t len) {
    if constexpr (Write) {
      uint8_t* p = out + codes;
      if (bytes == 2) {
        p[0] = uint8_t(a << 6 | len);
        p[1] = uint8_t(delta);
      } else if (bytes == 4) {
        StoreBe16(p, 0x8000u | (uint32_t(delta) & 0x3FFFu));
        StoreBe16(p + 2, 0x8000u | uint32_t(a) << 12 | len);
      } else {
        const int64_t offset = a * rowDots + delta;
        StoreBe32(p, 0xC0000000u | (uint32_t(offset) & 0x3FFFFFFFu));
        StoreBe16(p + 4, 0xC000u | len);
      }
    }
    codes += bytes;
  }

  // The first run of a row. False when the run cannot be coded or the codes no longer pay.
  template <bool Checked>
  bool Code(uint32_t row, uint32_t start, uint32_t len) {
    const int64_t a = int64_t(row) - prevRow;
    const int64_t delta = int64_t(start) - prevColumn;
    uint32_t bytes;
    if (a <= 1 && len <= 63 && delta >= -128 && delta <= 127) {
      bytes = 2;
    } else if (a <= 3 && len <= 4095 && delta >= -8192 && delta <= 8191) {
      bytes = 4;
    } else {
      // A run or a jump that no form can hold: the band cannot be coded this way.
      const int64_t offset = a * rowDots + delta;
      if (len > kLongestRun || offset > kOffsetMax || offset < kOffsetMin) return false;
      bytes = 6;
    }
    if (!Fits<Checked>(bytes)) return false;
    Put(bytes, a, delta, len);
    prevRow = row;
    prevColumn = start;
    return true;
  }

  // A later run of the same row: no row boundary, and it starts right of the previous run,
  // so its jump is positive and below the row's width (which the 6-byte form always holds).
  template <bool Checked>
  bool CodeInRow(uint32_t start, uint32_t len) {
    const uint32_t delta = start - uint32_t(prevColumn);
    uint32_t bytes;
    if (len <= 63 && delta <= 127) {
      bytes = 2;
    } else if (len <= 4095 && delta <= 8191) {
      bytes = 4;
    } else {
      if (len > kLongestRun) return false;
      bytes = 6;
    }
    if (!Fits<Checked>(bytes)) return false;
    Put(bytes, 0, delta, len);
    prevColumn = start;
    return true;
  }
};

// The row being scanned: an open run and whether the row has coded a run yet.
struct RowScan {
  uint32_t row;
  uint32_t start = 0;
  bool inRun = false;
  bool coded = false;
};

template <bool Checked, typename Coder>
inline bool CloseRun(Coder& coder, RowScan& scan, uint32_t end) {
  scan.inRun = false;
  const uint32_t len = end - scan.start;
  if (scan.coded) return coder.template CodeInRow<Checked>(scan.start, len);
  scan.coded = true;
  return coder.template Code<Checked>(scan.row, scan.start, len);
}

// Finds the run ends in one 64-bit word of dots (bit 63 leftmost) starting at dot `base`:
// bit 63 - i of the word's transitions is set where dot i differs from the dot before it, so
// the set bits, taken from the left, alternately start and end runs. A run still open at the
// word's end stays open in the scan for the next word.
template <bool Checked, typename Coder>
inline bool ScanWord(Coder& coder, RowScan& scan, uint64_t w, uint32_t base) {
  constexpr uint64_t kLeft = uint64_t(1) << 63;
  uint64_t t = w ^ (w >> 1 | (scan.inRun ? kLeft : 0));
  while (t) {
    const uint32_t at = uint32_t(std::countl_zero(t));
    t ^= kLeft >> at;
    if (!scan.inRun) {
      scan.start = base + at;
      scan.inRun = true;
    } else if (!CloseRun<Checked>(coder, scan, base + at)) {
      return false;
    }
  }
  return true;
}

template <bool Checked, typename Coder>
bool ScanRow(Coder& coder, const uint8_t* row, uint32_t r, uint16_t width) {
  const uint32_t fullWords = width / 8u;
  const uint32_t tail = width % 8u;
  RowScan scan{r};
  // The white start of a row (all of a white row) is passed over four words at a time.
  uint32_t i = 0;
  while (i + 4 <= fullWords &&
         (bandscan::Load64(row + 8 * i) | bandscan::Load64(row + 8 * i + 8) |
          bandscan::Load64(row + 8 * i + 16) | bandscan::Load64(row + 8 * i + 24)) == 0)
    i += 4;
  for (; i < fullWords; ++i)
    if (!ScanWord<Checked>(coder, scan, bandscan::LoadDots64(row + 8 * i), 64 * i)) return false;
  // The zero fill of a partial last word closes a run at the row's end.
  if (tail) {
    const uint64_t w = bandscan::LoadDotsPartial(row + 8 * fullWords, tail);
    if (!ScanWord<Checked>(coder, scan, w, 64 * fullWords)) return false;
  }
  return !scan.inRun || CloseRun<Checked>(coder, scan, uint32_t(width) * 8);
}

// The flat scan. The row is turned, 16 or 32 bytes at a time, into words whose bit d is dot d
// (the bits of every byte reversed): the transitions of a word, x XOR (x << 1), then come out
// lowest first, each found by a trailing-zero count and cleared by x AND (x - 1), with no
// dependence between one position and the next and no branch per transition. The positions of
// a stretch of the row are gathered first and then coded in pairs (start, end), so the only
// branches left are the code forms. A stretch holds a whole row of the common papers at 600
// dpi: every stretch boundary costs a pass through the gathering and the coding, and the
// positions read back right after they were gathered wait for their stores.
constexpr uint32_t kFlatWords = 128;  // a stretch: 1024 bytes, 8192 dots

// How a stretch is turned and its transitions found: kAvx512 turns it with GFNI and takes each
// word's positions with one compress of the bit numbers.
enum class Reverse { kSse2, kAvx2, kAvx512 };

#if defined(__x86_64__)
// Bits of each byte reversed by three swaps (halves, pairs, single bits).
__attribute__((always_inline)) inline __m128i ReverseBitsSse2(__m128i v) {
  const __m128i m4 = _mm_set1_epi8(0x0F), m2 = _mm_set1_epi8(0x33), m1 = _mm_set1_epi8(0x55);
  v = _mm_or_si128(_mm_and_si128(_mm_srli_epi16(v, 4), m4),
                   _mm_slli_epi16(_mm_and_si128(v, m4), 4));
  v = _mm_or_si128(_mm_and_si128(_mm_srli_epi16(v, 2), m2),
                   _mm_slli_epi16(_mm_and_si128(v, m2), 2));
  return _mm_or_si128(_mm_and_si128(_mm_srli_epi16(v, 1), m1),
                      _mm_slli_epi16(_mm_and_si128(v, m1), 1));
}

void ReverseStretchSse2(uint64_t* words, const uint8_t* bytes, uint32_t n) {
  uint32_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(reinterpret_cast<uint8_t*>(words) + i),
                     ReverseBitsSse2(v));
  }
  if (i < n) {
    alignas(16) uint8_t tail[16] = {};
    std::memcpy(tail, bytes + i, n - i);
    const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(tail));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(reinterpret_cast<uint8_t*>(words) + i),
                     ReverseBitsSse2(v));
  }
}

// Bits of each byte reversed by two nibble lookups.
__attribute__((target("avx2"), always_inline)) inline __m256i ReverseBitsAvx2(__m256i v) {
  const __m256i low = _mm256_set1_epi8(0x0F);
  const __m256i rev = _mm256_setr_epi8(0x0, 0x8, 0x4, 0xC, 0x2, 0xA, 0x6, 0xE, 0x1, 0x9, 0x5, 0xD,
                                       0x3, 0xB, 0x7, 0xF, 0x0, 0x8, 0x4, 0xC, 0x2, 0xA, 0x6, 0xE,
                                       0x1, 0x9, 0x5, 0xD, 0x3, 0xB, 0x7, 0xF);
  const __m256i revHigh = _mm256_slli_epi16(rev, 4);  // no carry: every entry is below 16
  const __m256i lo = _mm256_shuffle_epi8(revHigh, _mm256_and_si256(v, low));
  const __m256i hi = _mm256_shuffle_epi8(rev, _mm256_and_si256(_mm256_srli_epi16(v, 4), low));
  return _mm256_or_si256(lo, hi);
}

__attribute__((target("avx2"))) void ReverseStretchAvx2(uint64_t* words, const uint8_t* bytes,
                                                        uint32_t n) {
  uint32_t i = 0;
  for (; i + 32 <= n; i += 32) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + i));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(reinterpret_cast<uint8_t*>(words) + i),
                        ReverseBitsAvx2(v));
  }
  if (i < n) {
    alignas(32) uint8_t tail[32] = {};
    std::memcpy(tail, bytes + i, n - i);
    const __m256i v = _mm256_load_si256(reinterpret_cast<const __m256i*>(tail));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(reinterpret_cast<uint8_t*>(words) + i),
                        ReverseBitsAvx2(v));
  }
}

// Bits of each byte reversed by one affine transform over GF(2), 64 bytes at a time; the last
// bytes through a masked load, which reads nothing past them and zero-fills the rest.
__attribute__((target("avx512f,avx512bw,gfni"))) void ReverseStretchGfni(uint64_t* words,
                                                                         const uint8_t* bytes,
                                                                         uint32_t n) {
  const __m512i reverse = _mm512_set1_epi64(int64_t(0x8040201008040201));
  uint8_t* out = reinterpret_cast<uint8_t*>(words);
  for (uint32_t i = 0; i < n; i += 64) {
    const uint32_t left = n - i;
    const __m512i v = left >= 64 ? _mm512_loadu_si512(bytes + i)
                                 : _mm512_maskz_loadu_epi8(~uint64_t(0) >> (64 - left), bytes + i);
    _mm512_storeu_si512(out + i, _mm512_gf2p8affine_epi64_epi8(v, reverse, 0));
  }
}

// Sixteen bit numbers widened to positions. Here and below the masked forms, with every lane
// kept, are used because the plain ones start from an undefined vector that GCC 12 warns about.
__attribute__((target("avx512f"), always_inline)) inline __m512i Widen(__m128i bytes) {
  return _mm512_maskz_cvtepu8_epi32(__mmask16(0xFFFF), bytes);
}

// The positions of the transitions of `count` words (at most kFlatWords), as Transitions below
// gives them, found by compressing the bit numbers 0 to 63 under each word's transitions: the
// first 8 positions are widened and stored for every word (a word of text rarely holds more),
// the rest only for a word that has them, so `at` needs room for 16 beyond the last. Called
// once a stretch, so it is not inlined into the scan.
//
// The compress and the widening go to one execution port of the processor, which bounds the
// loop; so the transitions of eight words are found at once in vectors beforehand, each word's
// mask is then read from memory rather than moved over from a general register, and the words'
// base positions are kept in a vector that steps on, rather than broadcast for every word.
__attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi2,popcnt"))) uint32_t TransitionsAvx512(
    uint32_t* at, const uint64_t* words, uint32_t count, uint32_t base, uint64_t& carryInOut) {
  alignas(64) static constexpr uint8_t kBitNumbers[64] = {
      0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
      22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43,
      44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63};
  alignas(64) uint64_t transitions[kFlatWords];
  // Word i's transitions: x XOR (x << 1 | the last dot of the word before), the word before
  // word 0 carrying the stretch's carry in its last dot.
  __m512i before = _mm512_set1_epi64(int64_t(carryInOut << 63));
  for (uint32_t i = 0; i < count; i += 8) {
    const __mmask8 lanes = count - i >= 8 ? __mmask8(0xFF) : __mmask8((1u << (count - i)) - 1);
    const __m512i x = _mm512_maskz_loadu_epi64(lanes, words + i);
    const __m512i previous = _mm512_maskz_alignr_epi64(0xFF, x, before, 7);
    // x XOR (x << 1 OR previous >> 63) in one logic operation.
    const __m512i t =
        _mm512_maskz_ternarylogic_epi64(0xFF, x, _mm512_maskz_slli_epi64(0xFF, x, 1),
                                        _mm512_maskz_srli_epi64(0xFF, previous, 63), 0x1E);
    _mm512_store_si512(transitions + i, t);
    before = x;
  }
  if (count) carryInOut = words[count - 1] >> 63;

  const __m512i bitNumbers = _mm512_load_si512(kBitNumbers);
  __m256i wordBase = _mm256_set1_epi32(int(base));
  const __m256i step = _mm256_set1_epi32(64);
  uint32_t n = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const uint64_t t = transitions[i];
    const uint32_t c = uint32_t(__builtin_popcountll(t));
    const __m512i positions = _mm512_maskz_compress_epi8(
        _load_mask64(reinterpret_cast<__mmask64*>(transitions + i)), bitNumbers);
    uint32_t* p = at + n;
    _mm256_storeu_si256(
        reinterpret_cast<__m256i*>(p),
        _mm256_add_epi32(_mm256_cvtepu8_epi32(_mm512_maskz_extracti32x4_epi32(0xF, positions, 0)),
                         wordBase));
    if (c > 8) {
      // Rare in text: the rest are widened from the bit numbers laid out in memory.
      alignas(64) uint8_t rest[80] = {};
      _mm512_store_si512(rest, positions);
      const __m512i wide = _mm512_set1_epi32(int(base + 64 * i));
      for (uint32_t k = 8; k < c; k += 16)
        _mm512_storeu_si512(
            p + k, _mm512_add_epi32(
                       Widen(_mm_loadu_si128(reinterpret_cast<const __m128i*>(rest + k))), wide));
    }
    wordBase = _mm256_add_epi32(wordBase, step);
    n += c;
  }
  return n;
}
#endif

// The position of the lowest set bit of t, for any t: a word's positions are taken past its
// last transition as well, unasked, and only the counted ones are used. Through
// std::countr_zero the compiler would test t for zero after every position and branch to a
// tail that stores the constant 64; that branch mispredicts about once a word. Bit 63 set
// keeps the count defined for zero (63) and changes it for no other t.
inline uint32_t LowestAt(uint64_t t) { return uint32_t(__builtin_ctzll(t | uint64_t(1) << 63)); }

// Positions of the transitions of `count` words, dot `base` onwards, written to `at`; returns
// how many. Four positions (eight past four) are stored for every word whatever it holds, and
// counted only as far as the word has them, so `at` needs room for 8 beyond the last.
template <Reverse R>
__attribute__((always_inline)) inline uint32_t Transitions(uint32_t* at, const uint64_t* words,
                                                           uint32_t count, uint32_t base,
                                                           uint64_t& carry) {
#if defined(__x86_64__)
  if constexpr (R == Reverse::kAvx512) return TransitionsAvx512(at, words, count, base, carry);
#endif
  uint32_t n = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const uint64_t x = words[i];
    uint64_t t = x ^ (x << 1 | carry);
    carry = x >> 63;
    const uint32_t b = base + 64 * i;
    const uint32_t c = uint32_t(std::popcount(t));
    uint32_t* p = at + n;
    p[0] = b + LowestAt(t);
    t &= t - 1;
    p[1] = b + LowestAt(t);
    t &= t - 1;
    p[2] = b + LowestAt(t);
    t &= t - 1;
    p[3] = b + LowestAt(t);
    t &= t - 1;
    // A word of text holds up to about eight transitions: the next four are stored unasked too
    // when there are more than four.
    if (c > 4) {
      p[4] = b + LowestAt(t);
      t &= t - 1;
      p[5] = b + LowestAt(t);
      t &= t - 1;
      p[6] = b + LowestAt(t);
      t &= t - 1;
      p[7] = b + LowestAt(t);
      t &= t - 1;
      for (uint32_t j = 8; t; ++j, t &= t - 1) p[j] = b + LowestAt(t);
    }
    n += c;
  }
  return n;
}

#if defined(__x86_64__)
// One group of up to sixteen runs, the positions `a` (first sixteen) and `b` (the rest), the
// runs present marked in `pairs`; the starts are left in `before` for the next group. False,
// with nothing coded, when a run needs the 6-byte form.
__attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi2,popcnt"), always_inline)) inline bool
CodeRunGroup(uint8_t* out, uint64_t& bytes, __m512i a, __m512i b, __mmask16 pairs,
             __m512i& before) {
  const __m512i even = _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
  const __m512i odd = _mm512_add_epi32(even, _mm512_set1_epi32(1));
  const __m512i starts = _mm512_permutex2var_epi32(a, even, b);
  const __m512i lengths = _mm512_sub_epi32(_mm512_permutex2var_epi32(a, odd, b), starts);
  // Each run's start less the start before it.
  const __m512i jumps =
      _mm512_sub_epi32(starts, _mm512_maskz_alignr_epi32(0xFFFF, starts, before, 15));
  const __mmask16 twoFits = _mm512_cmple_epu32_mask(lengths, _mm512_set1_epi32(63)) &
                            _mm512_cmple_epu32_mask(jumps, _mm512_set1_epi32(127));
  // 2 bytes: the length, the jump.
  const __m512i two = _mm512_or_si512(lengths, _mm512_maskz_slli_epi32(0xFFFF, jumps, 8));
  if ((twoFits & pairs) == pairs) {
    // All of the group in the short form, as in halftones and close-set text: the codes
    // narrowed and stored in one instruction.
    if (out) _mm256_mask_storeu_epi16(out + bytes, pairs, _mm512_maskz_cvtepi32_epi16(0xFFFF, two));
    bytes += 2 * uint32_t(__builtin_popcount(pairs));
    before = starts;
    return true;
  }
  const __mmask16 fourFits = _mm512_cmple_epu32_mask(lengths, _mm512_set1_epi32(4095)) &
                             _mm512_cmple_epu32_mask(jumps, _mm512_set1_epi32(8191));
  if ((fourFits & pairs) != pairs) return false;
  // 4 bytes: 10 and the jump's 14 bits, 10 00 and the length's 12 bits, each most significant
  // byte first.
  const __m512i high = _mm512_set1_epi32(0x80);
  const __m512i jumpBytes = _mm512_or_si512(
      _mm512_or_si512(_mm512_maskz_srli_epi32(0xFFFF, jumps, 8), high),
      _mm512_maskz_slli_epi32(0xFFFF, _mm512_and_si512(jumps, _mm512_set1_epi32(0xFF)), 8));
  const __m512i lengthBytes = _mm512_or_si512(
      _mm512_maskz_slli_epi32(
          0xFFFF, _mm512_or_si512(_mm512_maskz_srli_epi32(0xFFFF, lengths, 8), high), 16),
      _mm512_maskz_slli_epi32(0xFFFF, lengths, 24));
  const __m512i codes =
      _mm512_mask_blend_epi32(twoFits, _mm512_or_si512(jumpBytes, lengthBytes), two);
  // The bytes each run keeps of its lane: two, or all four.
  const __mmask64 keep = _mm512_movepi8_mask(_mm512_maskz_mov_epi32(
      pairs,
      _mm512_mask_blend_epi32(twoFits, _mm512_set1_epi32(-1), _mm512_set1_epi32(0x0000FFFF))));
  const uint32_t n = uint32_t(__builtin_popcountll(keep));
  if (out)
    _mm512_mask_storeu_epi8(out + bytes, n == 64 ? ~__mmask64(0) : (__mmask64(1) << n) - 1,
                            _mm512_maskz_compress_epi8(keep, codes));
  bytes += n;
  before = starts;
  return true;
}

// Later runs of a row, up to sixteen at a time from the `count` positions at `at`, coded as long
// as every run of a group takes the 2- or the 4-byte form (no row boundary, a length up to
// 4095, a jump up to 8191 from the run before, the first against `previousStart`). A group all
// in the 2-byte form is narrowed and stored at once; otherwise both forms are made for every run,
// the one that applies chosen by a mask, and the chosen bytes packed together by one compress:
// text mixes the forms run by run, and a branch between them would mispredict. The row's last
// group is read through masks. Stops at a group with a run that needs the 6-byte form, and
// before an odd last position (a run still open). Writes to `out` unless it is null (measuring)
// and adds the bytes of codes to `codeBytes`; returns how many positions it took. Called once
// for many runs, so it is not inlined into the scan.
__attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi2,popcnt"))) uint32_t CodeRunsAvx512(
    uint8_t* out, const uint32_t* at, uint32_t count, int64_t previousStart, uint64_t& codeBytes) {
  __m512i before = _mm512_set1_epi32(int32_t(previousStart));
  uint32_t done = 0;
  uint64_t bytes = codeBytes;
  for (; done + 32 <= count; done += 32)
    if (!CodeRunGroup(out, bytes, _mm512_loadu_si512(at + done), _mm512_loadu_si512(at + done + 16),
                      0xFFFF, before)) {
      codeBytes = bytes;
      return done;
    }
  const uint32_t left = count - done;
  if (left >= 2) {
    const uint32_t lanes = (uint32_t(1) << left) - 1;  // fewer than 32
    if (CodeRunGroup(out, bytes, _mm512_maskz_loadu_epi32(__mmask16(lanes), at + done),
                     _mm512_maskz_loadu_epi32(__mmask16(lanes >> 16), at + done + 16),
                     __mmask16((uint32_t(1) << (left / 2)) - 1), before))
      done += left & ~1u;
  }
  codeBytes = bytes;
  return done;
}
#endif

// The bytes [begin, end) of a row that hold its ink: the rest of the row is white. Empty for a
// white row.
struct InkSpan {
  uint32_t begin, end;
};

template <bool Checked, Reverse R, typename Coder>
__attribute__((always_inline)) inline bool ScanRowFlatBody(Coder& coder, const uint8_t* row,
                                                           uint32_t r, InkSpan ink);

// The coder is worked on as a local copy: through the caller's reference, every code byte
// stored would make the compiler reload and store the coder's counts around it.
template <bool Checked, Reverse R, typename Coder>
__attribute__((always_inline)) inline bool ScanRowFlat(Coder& coder, const uint8_t* row, uint32_t r,
                                                       InkSpan ink) {
  Coder local = coder;
  const bool ok = ScanRowFlatBody<Checked, R>(local, row, r, ink);
  coder = local;
  return ok;
}

template <bool Checked, Reverse R, typename Coder>
__attribute__((always_inline)) inline bool ScanRowFlatBody(Coder& coder, const uint8_t* row,
                                                           uint32_t r, InkSpan ink) {
  uint64_t words[kFlatWords];
  uint32_t at[kFlatWords * 64 + 16];
  RowScan scan{r};
  uint64_t carry = 0;
  // Only the ink's bytes are scanned: the dot before them is white, and so are those after,
  // which closes a run still open at their end.
  uint32_t i = ink.begin & ~31u;  // from a 32-byte step of the row, as the row's loads align
  while (i < ink.end) {
    const uint32_t bytes = ink.end - i < 8 * kFlatWords ? ink.end - i : 8 * kFlatWords;
#if defined(__x86_64__)
    if constexpr (R == Reverse::kAvx512)
      ReverseStretchGfni(words, row + i, bytes);
    else if constexpr (R == Reverse::kAvx2)
      ReverseStretchAvx2(words, row + i, bytes);
    else
      ReverseStretchSse2(words, row + i, bytes);
#endif
    // A partial last word reads as zero past the row, which closes a run at the row's end.
    const uint32_t count = (bytes + 7) / 8;
    const uint32_t n = Transitions<R>(at, words, count, 8 * i, carry);
    uint32_t j = 0;
    if (scan.inRun && n) {
      if (!CloseRun<Checked>(coder, scan, at[0])) return false;
      j = 1;
    }
#if defined(__x86_64__)
    if constexpr (R == Reverse::kAvx512 && !Checked) {
      // Once the row has its first run, runs go up to sixteen at a time while none needs the
      // 6-byte form; the row's first run, and a group with such a run, the scalar coder takes.
      while (j + 1 < n) {
        uint32_t stop = j + 2;  // the row's first run alone
        if (scan.coded) {
          const uint32_t done = CodeRunsAvx512(Coder::kWrites ? coder.out : nullptr, at + j, n - j,
                                               coder.prevColumn, coder.codes);
          if (done) {
            coder.prevColumn = at[j + done - 2];
            j += done;
            continue;
          }
          stop = j + 32 < n ? j + 32 : n;
        }
        for (; j + 1 < stop; j += 2) {
          scan.start = at[j];
          if (!CloseRun<Checked>(coder, scan, at[j + 1])) return false;
        }
      }
    }
#endif
    for (; j + 1 < n; j += 2) {
      scan.start = at[j];
      if (!CloseRun<Checked>(coder, scan, at[j + 1])) return false;
    }
    if (j < n) scan.start = at[j], scan.inRun = true;
    i += bytes;
  }
  return !scan.inRun || CloseRun<Checked>(coder, scan, ink.end * 8);
}

template <bool Checked, typename Coder>
bool ScanRowSse2(Coder& coder, const uint8_t* row, uint32_t r, InkSpan ink) {
  return ScanRowFlat<Checked, Reverse::kSse2>(coder, row, r, ink);
}

template <bool Checked, typename Coder>
__attribute__((target("avx2,bmi,bmi2,popcnt,lzcnt"))) bool ScanRowAvx2(Coder& coder,
                                                                       const uint8_t* row,
                                                                       uint32_t r, InkSpan ink) {
  return ScanRowFlat<Checked, Reverse::kAvx2>(coder, row, r, ink);
}

template <bool Checked, typename Coder>
__attribute__((target("avx2,bmi,bmi2,popcnt,lzcnt,avx512f,avx512bw,avx512vl"))) bool ScanRowAvx512(
    Coder& coder, const uint8_t* row, uint32_t r, InkSpan ink) {
  return ScanRowFlat<Checked, Reverse::kAvx512>(coder, row, r, ink);
}

// One row through the chosen path; the flat scans take only the ink's bytes.
template <RunScanPath Path, bool Checked, typename Coder>
inline bool ScanRowBy(Coder& coder, const uint8_t* row, uint32_t r, uint16_t width, InkSpan ink) {
#if defined(__x86_64__)
  if constexpr (Path == RunScanPath::kAvx512) return ScanRowAvx512<Checked>(coder, row, r, ink);
  if constexpr (Path == RunScanPath::kAvx2) return ScanRowAvx2<Checked>(coder, row, r, ink);
  if constexpr (Path == RunScanPath::kSse2) return ScanRowSse2<Checked>(coder, row, r, ink);
#endif
  (void)ink;
  return ScanRow<Checked>(coder, row, r, width);
}

inline bool RowIsWhite(const uint8_t* row, uint16_t width) {
  uint32_t i = 0;
  for (; i + 32 <= width; i += 32)
    if (bandscan::Load64(row + i) | bandscan::Load64(row + i + 8) | bandscan::Load64(row + i + 16) |
        bandscan::Load64(row + i + 24))
      return false;
  for (; i + 8 <= width; i += 8)
    if (bandscan::Load64(row + i)) return false;
  for (; i < width; ++i)
    if (row[i]) return false;
  return true;
}

InkSpan RowInkSpan(const uint8_t* row, uint16_t width) {
  if (width == 0) return {0, 0};
  const uint32_t begin = row[0] ? 0 : bandscan::RunLength(row, 0, width);  // the white start
  if (begin == width) return {width, width};
  uint32_t end = width;
  while (end >= begin + 8 && bandscan::Load64(row + end - 8) == 0) end -= 8;
  while (row[end - 1] == 0) --end;  // stops at row[begin] at the latest
  return {begin, end};
}

#if defined(__x86_64__)
// A row's test for ink 128 bytes a step, the last bytes through a masked load that reads
// nothing past them, with one test at the end.
__attribute__((target("avx512f,avx512bw"))) bool RowIsWhiteAvx512(const uint8_t* row,
                                                                  uint16_t width) {
  __m512i any = _mm512_setzero_si512();
  uint32_t i = 0;
  for (; i + 128 <= width; i += 128)
    any = _mm512_or_si512(
        any, _mm512_or_si512(_mm512_loadu_si512(row + i), _mm512_loadu_si512(row + i + 64)));
  for (; i < width; i += 64) {
    const uint32_t left = width - i;
    any = _mm512_or_si512(any, left >= 64 ? _mm512_loadu_si512(row + i)
                                          : _mm512_maskz_loadu_epi8(~0ull >> (64 - left), row + i));
  }
  return _mm512_test_epi64_mask(any, any) == 0;
}

// The ink span 64 bytes a load from each end, the last bytes through masked loads that read nothing
// outside the row.
__attribute__((target("avx512f,avx512bw,bmi,lzcnt"))) InkSpan RowInkSpanAvx512(const uint8_t* row,
                                                                               uint16_t width) {
  // Most rows asked about are white, or have ink near their start: 128 bytes a step with one
  // test, then the step that has ink (or the row's last bytes) byte by byte.
  uint32_t i = 0;
  while (i + 128 <= width &&
         _mm512_test_epi64_mask(
             _mm512_or_si512(_mm512_loadu_si512(row + i), _mm512_loadu_si512(row + i + 64)),
             _mm512_set1_epi64(-1)) == 0)
    i += 128;
  if (i == width) return {width, width};
  const uint32_t left = width - i < 128 ? width - i : 128;
  const __mmask64 first = left >= 64 ? ~0ull : ~0ull >> (64 - left);
  const __mmask64 second = left > 64 ? ~0ull >> (128 - left) : 0;
  const __m512i v0 = _mm512_maskz_loadu_epi8(first, row + i);
  const __m512i v1 = _mm512_maskz_loadu_epi8(second, row + i + 64);
  const uint64_t inked0 = _mm512_test_epi8_mask(v0, v0), inked1 = _mm512_test_epi8_mask(v1, v1);
  if ((inked0 | inked1) == 0) return {width, width};
  const uint32_t begin =
      inked0 ? i + uint32_t(__builtin_ctzll(inked0)) : i + 64 + uint32_t(__builtin_ctzll(inked1));
  for (uint32_t end = width;;) {
    const uint32_t from = end - begin >= 64 ? end - 64 : begin;
    const __m512i v = _mm512_maskz_loadu_epi8(~0ull >> (64 - (end - from)), row + from);
    const uint64_t inked = _mm512_test_epi8_mask(v, v);
    if (inked) return {begin, from + 64 - uint32_t(__builtin_clzll(inked))};
    end = from;  // the byte at begin has ink, so some load finds it
  }
}

// The row's stretches of equal bytes, as byteruns::StretchCount counts them: one more than the
// places where a byte differs from the next.
__attribute__((target("avx512f,avx512bw,popcnt"))) uint32_t StretchCountAvx512(const uint8_t* row,
                                                                               uint16_t width) {
  if (width == 0) return 0;
  uint32_t changes = 0;
  uint32_t j = 0;
  for (; j + 65 <= width; j += 64)
    changes += uint32_t(__builtin_popcountll(
        _mm512_cmpneq_epi8_mask(_mm512_loadu_si512(row + j), _mm512_loadu_si512(row + j + 1))));
  if (j + 1 < width) {
    const __mmask64 pairs = ~0ull >> (64 - (width - 1 - j));  // fewer than 64 pairs are left
    changes += uint32_t(__builtin_popcountll(
        _mm512_mask_cmpneq_epi8_mask(pairs, _mm512_maskz_loadu_epi8(pairs, row + j),
                                     _mm512_maskz_loadu_epi8(pairs, row + j + 1))));
  }
  return changes + 1;
}
#endif

template <RunScanPath Path>
inline bool RowIsWhiteBy(const uint8_t* row, uint16_t width) {
#if defined(__x86_64__)
  if constexpr (Path == RunScanPath::kAvx512) return RowIsWhiteAvx512(row, width);
#endif
  return RowIsWhite(row, width);
}

template <RunScanPath Path>
inline InkSpan RowInkSpanBy(const uint8_t* row, uint16_t width) {
#if defined(__x86_64__)
  if constexpr (Path == RunScanPath::kAvx512) return RowInkSpanAvx512(row, width);
#endif
  return RowInkSpan(row, width);
}

template <RunScanPath Path>
inline uint32_t StretchCountBy(const uint8_t* row, uint16_t width) {
#if defined(__x86_64__)
  if constexpr (Path == RunScanPath::kAvx512) return StretchCountAvx512(row, width);
#endif
  return byteruns::StretchCount(row, width);
}

// With `stretches`, every coded row's stretches of equal bytes are added to it as well: a white
// row is one stretch, and any other row is counted while it is still in cache. The rows of a
// group clear in `inkRows` are white and not read.
template <bool Write, RunScanPath Path = RunScanPath::kPlain>
uint32_t Encode(uint8_t* out, const uint8_t* band, uint16_t rows, uint16_t width,
                uint64_t* stretches, uint64_t inkRows) {
  RunCoder<Write> coder{out, uint64_t(rows) * width, int64_t(width) * 8};
  // A row holds at most 4W + 1 runs of at most 6 bytes each.
  const uint64_t rowMost = 6 * (4 * uint64_t(width) + 1);
  const uint32_t groupShift = RowGroupShift(rows);
  bool lastWhite = true;
  for (uint32_t r = 0; r < rows; ++r) {
    const uint8_t* row = band + size_t(r) * width;
    const bool marked = inkRows >> (r >> groupShift) & 1;
    const bool roomy = coder.codes + rowMost + 4 < coder.size;
    // The flat scans are not inlined here (they are built for their instruction sets), so a
    // white row, most rows of a page, is passed over before the call; and they scan only the
    // bytes between a row's white margins.
    // White rows come in runs: after a white row the next is first only tested, the cheaper
    // question.
    InkSpan ink{0, width};
    bool white = !marked;
    if (marked && Path != RunScanPath::kPlain) {
      white = lastWhite && RowIsWhiteBy<Path>(row, width);
      if (!white) {
        ink = RowInkSpanBy<Path>(row, width);
        white = ink.begin == ink.end;
      }
    }
    lastWhite = white;
    if (!white && !(roomy ? ScanRowBy<Path, false>(coder, row, r, width, ink)
                          : ScanRowBy<Path, true>(coder, row, r, width, ink)))
      return kMethodDoesNotApply;
    // A white margin is one stretch; the ink's first and last bytes are not white.
    if (stretches)
      *stretches += white
                        ? 1
                        : (ink.begin > 0) + (ink.end < width) +
                              StretchCountBy<Path>(row + ink.begin, uint16_t(ink.end - ink.begin));
    // Every fifth row: give up unless the codes are smaller than the raw rows done so far.
    const uint32_t done = r + 1;
    if (done % 5 == 0 && coder.codes >= uint64_t(done) * width) return kMethodDoesNotApply;
  }
  if (coder.codes + 4 >= coder.size) return kMethodDoesNotApply;

  const uint32_t length = bandscan::PadTo4(uint32_t(coder.codes) + 2);
  if constexpr (Write) std::memset(out + coder.codes, 0, length - coder.codes);
  return length;
}

template <RunScanPath Path>
uint32_t EncodeBy(uint8_t* out, const uint8_t* band, uint16_t rows, uint16_t width, bool sizeOnly,
                  uint64_t* stretches, uint64_t inkRows) {
  return sizeOnly ? Encode<false, Path>(out, band, rows, width, stretches, inkRows)
                  : Encode<true, Path>(out, band, rows, width, stretches, inkRows);
}

using EncodeFunction = uint32_t (*)(uint8_t*, const uint8_t*, uint16_t, uint16_t, bool, uint64_t*,
                                    uint64_t);

// Every path by its number; a path the processor lacks is never chosen.
constexpr EncodeFunction kPaths[] = {EncodeBy<RunScanPath::kPlain>, EncodeBy<RunScanPath::kSse2>,
                                     EncodeBy<RunScanPath::kAvx2>, EncodeBy<RunScanPath::kAvx512>};

RunScanPath ProcessorRunScanPath() {
#if defined(__x86_64__)
  __builtin_cpu_init();
  const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
                    __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
  if (avx2 && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
      __builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("gfni"))
    return RunScanPath::kAvx512;
  if (avx2) return RunScanPath::kAvx2;
  return RunScanPath::kSse2;
#else
  return RunScanPath::kPlain;
#endif
}

}  // namespace

RunScanPath BestRunScanPath() {
  static const RunScanPath best = ProcessorRunScanPath();
  return best;
}

uint32_t EncodeRunPositionsBy(RunScanPath path, uint8_t* out, const uint8_t* band, uint16_t rows,
                              uint16_t width, bool sizeOnly, uint64_t* stretches,
                              uint64_t inkRows) {
  if (path > BestRunScanPath()) path = RunScanPath::kPlain;
  return kPaths[int(path)](out, band, rows, width, sizeOnly, stretches, inkRows);
}

uint32_t EncodeRunPositions(uint8_t* out, const uint8_t* band, uint16_t rows, uint16_t width,
                            bool sizeOnly, uint64_t* stretches, uint64_t inkRows) {
  static const EncodeFunction chosen = kPaths[int(BestRunScanPath())];
  return chosen(out, band, rows, width, sizeOnly, stretches, inkRows);
}

}  // namespace tarn5
