#include "displaylist/column_spread.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <array>
#include <cstring>

#include "colour/select_screen.h"
#include "colour/tone_curves.h"
#include "include/job_state.h"

namespace tarn5 {
namespace {

constexpr std::size_t kStepDots = 16;
constexpr std::size_t kSlack = 32;  // a step's 16-byte window may start at the last sample

// For a rising curve f: the least sample v with f(v) >= t, so that f(v) < t exactly when
// v < it, and samples can be compared before the curve is applied.
constexpr std::array<uint8_t, 256> LeastReaching(const std::array<uint8_t, 256>& curve) {
  std::array<uint8_t, 256> least{};
  for (int t = 0; t < 256; ++t) {
    int v = 0;
    while (v < 255 && curve[std::size_t(v)] < t) ++v;
    least[std::size_t(t)] = uint8_t(v);
  }
  return least;
}
constexpr std::array<uint8_t, 256> kLeastReaching0 = LeastReaching(ToneCurve0);
constexpr std::array<uint8_t, 256> kLeastReaching1 = LeastReaching(ToneCurve1);
// The curves reach 255, so every threshold is reached: f(v) < t is v < least[t].
static_assert(ToneCurve0[255] == 255 && ToneCurve1[255] == 255);

std::size_t WordsOf(uint16_t dots) { return (std::size_t(dots) + 31) / 32; }
std::size_t StepsOf(uint16_t dots) { return 2 * WordsOf(dots); }

// Where the parts of the area lie: the steps' first samples, the picks, the gathered samples.
struct Layout {
  std::size_t picks, gathered, each, bytes;
};
Layout LayoutOf(uint32_t samples, uint16_t dots) {
  const std::size_t steps = StepsOf(dots);
  const std::size_t picks = (steps * sizeof(uint32_t) + 15) & ~std::size_t(15);
  const std::size_t gathered = picks + steps * kStepDots;
  const std::size_t each = (std::size_t(samples) + kSlack + 15) & ~std::size_t(15);
  return {picks, gathered, each, gathered + 4 * each};
}

#if defined(__x86_64__)
bool ProcessorRunsIt() { return __builtin_cpu_supports("avx2"); }

__attribute__((target("avx2"))) void Words(const ColumnSpread& spread, const uint8_t* samples,
                                           const uint8_t (&limits)[48], unsigned period,
                                           uint32_t* words, std::size_t wordStride) {
  // Lane L of a word's 32 holds dot 32w + 31 - L, so its limit is entry
  // (32w + 31 - L) mod period: one vector for a period of 16, three in turn for 48.
  __m256i lanes[3];
  for (unsigned q = 0; q < 3; ++q) {
    alignas(32) uint8_t lane[32];
    for (unsigned l = 0; l < 32; ++l) lane[l] = limits[(32 * q + 31 - l) % period];
    lanes[q] = _mm256_load_si256(reinterpret_cast<const __m256i*>(lane));
  }
  const std::size_t count = WordsOf(spread.dots);
  const unsigned cycle = period == 16 ? 1 : 3;
  for (std::size_t w = 0, q = 0; w < count; ++w) {
    const std::size_t s = 2 * w;
    // The upper half holds dots 32w to 32w + 15, the lower half the 16 after them.
    const __m256i window = _mm256_inserti128_si256(
        _mm256_castsi128_si256(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(samples + spread.first[s + 1]))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(samples + spread.first[s])), 1);
    const __m256i picks = _mm256_inserti128_si256(
        _mm256_castsi128_si256(
            _mm_load_si128(reinterpret_cast<const __m128i*>(spread.picks + kStepDots * (s + 1)))),
        _mm_load_si128(reinterpret_cast<const __m128i*>(spread.picks + kStepDots * s)), 1);
    const __m256i values = _mm256_shuffle_epi8(window, picks);
    // Set below the limit: clear where value = max(value, limit).
    const __m256i paper = _mm256_cmpeq_epi8(_mm256_max_epu8(values, lanes[q]), values);
    words[w * wordStride] = ~uint32_t(_mm256_movemask_epi8(paper));
    if (++q == cycle) q = 0;
  }
}

__attribute__((target("avx2"))) void TakeApart(const uint8_t* data, uint32_t samples,
                                               uint8_t* const (&out)[4]) {
  // Eight four-byte samples at a time: each lane's four samples byte by byte.
  const __m256i apart = _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 0, 4,
                                         8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
  const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  uint32_t j = 0;
  for (; j + 8 <= samples; j += 8) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + 4 * j));
    const __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(v, apart), order);
    alignas(32) uint64_t eight[4];
    _mm256_store_si256(reinterpret_cast<__m256i*>(eight), bytes);
    for (int b = 0; b < 4; ++b) std::memcpy(out[b] + j, &eight[b], 8);
  }
  for (; j < samples; ++j)
    for (int b = 0; b < 4; ++b) out[b][j] = data[4 * j + std::size_t(b)];
}
#else
// Elsewhere the columns take HalftoneColumn one by one: no spread is ever laid out.
bool ProcessorRunsIt() { return false; }
void Words(const ColumnSpread&, const uint8_t*, const uint8_t (&)[48], unsigned, uint32_t*,
           std::size_t) {}
void TakeApart(const uint8_t*, uint32_t, uint8_t* const (&)[4]) {}
#endif

}  // namespace

std::size_t ColumnSpreadBytes(uint32_t samples, uint16_t dots) {
  return LayoutOf(samples, dots).bytes;
}

bool PlanColumnSpread(uint32_t samples, uint16_t dots, uint8_t* area, ColumnSpread& spread) {
  if (samples == 0 || dots == 0 || !ProcessorRunsIt()) return false;
  const Layout layout = LayoutOf(samples, dots);
  auto* first = reinterpret_cast<uint32_t*>(area);
  uint8_t* picks = area + layout.picks;
  const std::size_t steps = StepsOf(dots);
  std::memset(first, 0, steps * sizeof(uint32_t));
  std::memset(picks, 0x80, steps * kStepDots);  // a pick of 0x80 gives 0: no dot there
  // Sample j covers dots floor(j m / n) to floor((j + 1) m / n) - 1, as HalftoneColumn
  // counts them.
  const uint32_t whole = dots / samples, part = dots % samples;
  uint32_t end = 0, remainder = 0, k = 0;
  for (uint32_t j = 0; j < samples && k < dots; ++j) {
    end += whole;
    remainder += part;
    if (remainder >= samples) {
      remainder -= samples;
      ++end;
    }
    for (; k < end; ++k) {
      const std::size_t step = k / kStepDots, lane = kStepDots - 1 - k % kStepDots;
      if (k % kStepDots == 0) first[step] = j;
      const uint32_t pick = j - first[step];
      if (pick >= kStepDots) return false;  // a reduction: more samples than a step holds
      picks[step * kStepDots + lane] = uint8_t(pick);
    }
  }
  spread = {samples, dots, first, picks, {}};
  for (std::size_t b = 0; b < 4; ++b) spread.gathered[b] = area + layout.gathered + b * layout.each;
  return true;
}

std::size_t ColumnSampleRoomBytes(uint32_t samples) { return 4 * LayoutOf(samples, 1).each; }

ColumnSpread SpreadWithRoom(const ColumnSpread& spread, uint8_t* room) {
  ColumnSpread copy = spread;
  const std::size_t each = LayoutOf(spread.samples, 1).each;
  for (std::size_t b = 0; b < 4; ++b) copy.gathered[b] = room + b * each;
  return copy;
}

void GatherColumnSamples(ColumnSpread& spread, const uint8_t* data, bool mono) {
  if (mono)
    std::memcpy(spread.gathered[0], data, spread.samples);
  else
    TakeApart(data, spread.samples, spread.gathered);
}

void HalftoneColumnWords(const ColumnSpread& spread, int b, uint16_t startRow, uint16_t column,
                         uint32_t* words, std::size_t wordStride) {
  HalftoneColumnWordsOf(Job(), spread, b, startRow, column, words, wordStride);
}

void HalftoneColumnWordsOf(const JobState& job, const ColumnSpread& spread, int b,
                           uint16_t startRow, uint16_t column, uint32_t* words,
                           std::size_t wordStride) {
  const uint16_t select = job.ScreenSelect;
  const Screen screen = MonoScreenPair(select);
  const std::array<uint8_t, 256>& least = select == 0 ? kLeastReaching0 : kLeastReaching1;
  // Dot k lies in row startRow - k: its threshold is entry k mod period, as HalftoneColumn
  // lays them out, taken back through the curve.
  const unsigned cell = screen.cellSize, period = cell == 16 ? 16 : 48;
  uint8_t limits[48];
  for (unsigned t = 0; t < period; ++t)
    limits[t] = least[ThresholdAt(screen, (startRow + 48u * cell - t) % cell, column)];
  Words(spread, spread.gathered[b], limits, period, words, wordStride);
  // The dots past the last are none.
  const unsigned tail = spread.dots % 32;
  if (tail) words[(WordsOf(spread.dots) - 1) * wordStride] &= ~(0xFFFFFFFFu >> tail);
}

}  // namespace tarn5
