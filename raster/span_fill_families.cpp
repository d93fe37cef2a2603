// The four span-fill routines, one per raster-operation family. Each fetches only the
// operands its family reads. The pattern and source families run one compiled loop per code,
// with the code's expression folded in; the general family has such loops for a few common
// codes and one loop for any code.
#include <array>
#include <cstddef>
#include <utility>

#include "raster/rop_eval.h"
#include "raster/rop_select.h"
#include "raster/rop_tables.h"
#include "raster/span_fill.h"
#include "raster/span_fill_shared.h"
#include "raster/span_words.h"

namespace tarn5 {
namespace {

// A pattern-destination code is a function f of P and D, bit 2P + D of f; the code repeats it
// for S = 0 and S = 1.
constexpr uint8_t PatternDestCode(unsigned f) {
  uint8_t code = 0;
  for (unsigned q = 0; q < 8; ++q) {
    const unsigned p = q >> 2, d = q & 1;
    if ((f >> (2 * p + d)) & 1) code |= uint8_t(1u << q);
  }
  return code;
}
constexpr unsigned PatternDestIndex(uint8_t code) { return (code & 0x3u) | ((code >> 2) & 0xCu); }

// A source-destination code is its low nibble (P = 0) repeated for P = 1.
constexpr uint8_t SourceDestCode(unsigned f) { return uint8_t(f | f << 4); }
constexpr unsigned SourceDestIndex(uint8_t code) { return code & 0x0Fu; }

static_assert(PatternDestCode(PatternDestIndex(0x5A)) == 0x5A);
static_assert(PatternDestCode(PatternDestIndex(0xF0)) == 0xF0);
static_assert(SourceDestCode(SourceDestIndex(0xEE)) == 0xEE);

template <uint8_t InkCode>
void FillPatternDestAs(SpanRecord& r) {
  span::DrawBlock<false, true>(
      r, [](auto, auto p, auto d) { return EvalRopAs<InkCode, decltype(d)>(0, p, d); });
}

template <uint8_t InkCode>
void FillSourceDestAs(SpanRecord& r) {
  span::DrawBlock<true, false>(
      r, [](auto s, auto, auto d) { return EvalRopAs<InkCode, decltype(d)>(s, 0, d); });
}

template <uint8_t InkCode>
void FillGeneralAs(SpanRecord& r) {
  span::DrawBlock<true, true>(
      r, [](auto s, auto p, auto d) { return EvalRopAs<InkCode, decltype(d)>(s, p, d); });
}

// Any general code, through the bit-sliced network with the code's masks.
void FillGeneralAnyCode(SpanRecord& r) {
  const RopMux mux = RopMux::For(CurrentInkRop);
  span::DrawBlock<true, true>(r, [&mux](auto s, auto p, auto d) { return mux.Eval(s, p, d); });
}

// General codes common enough in text and bitmaps to get a loop of their own (ink codes):
// brush through a glyph mask (GDI 0xB8 and 0xE2), source through a brush mask (GDI 0xCA and
// 0xAC), and the three-way XOR (GDI 0x96).
template <uint8_t... InkCode>
constexpr std::array<SpanFillRoutine, 256> MakeGeneralFills() {
  std::array<SpanFillRoutine, 256> table{};
  for (auto& entry : table) entry = FillGeneralAnyCode;
  ((table[InkCode] = &FillGeneralAs<InkCode>), ...);
  return table;
}
constexpr auto kGeneralFills = MakeGeneralFills<0xE2, 0xB8, 0xAC, 0xCA, 0x96>();
static_assert(kGeneralFills[InkRop(0xB8)] == &FillGeneralAs<0xE2>);
static_assert(kGeneralFills[0x01] == FillGeneralAnyCode);

// The same loops with the source rows lined up beforehand.
template <uint8_t InkCode>
void FillSourceDestAlignedAs(SpanRecord& r, const span::SpanWords& g, const span::NarrowSource* s) {
  span::DrawAlignedBlock<false>(
      r, g, s, [](auto s, auto, auto d) { return EvalRopAs<InkCode, decltype(d)>(s, 0, d); });
}

template <uint8_t InkCode>
void FillGeneralAlignedAs(SpanRecord& r, const span::SpanWords& g, const span::NarrowSource* s) {
  span::DrawAlignedBlock<true>(
      r, g, s, [](auto s, auto p, auto d) { return EvalRopAs<InkCode, decltype(d)>(s, p, d); });
}

void FillGeneralAnyCodeAligned(SpanRecord& r, const span::SpanWords& g,
                               const span::NarrowSource* s) {
  const RopMux mux = RopMux::For(CurrentInkRop);
  span::DrawAlignedBlock<true>(r, g, s,
                               [&mux](auto s, auto p, auto d) { return mux.Eval(s, p, d); });
}

// And the four planes of a colour job in one pass.
template <uint8_t InkCode>
void FillSourceDestFourAs(SpanRecord& r, const span::SpanWords& g, const span::FourPlanes& planes) {
  span::DrawFourPlanes(
      r, g, planes, [](auto s, auto, auto d) { return EvalRopAs<InkCode, decltype(d)>(s, 0, d); });
}

template <uint8_t... InkCode>
constexpr std::array<AlignedSpanFill, 256> MakeGeneralAlignedFills() {
  std::array<AlignedSpanFill, 256> table{};
  for (auto& entry : table) entry = FillGeneralAnyCodeAligned;
  ((table[InkCode] = &FillGeneralAlignedAs<InkCode>), ...);
  return table;
}
// The codes with loops of their own, as kGeneralFills.
constexpr auto kGeneralAlignedFills = MakeGeneralAlignedFills<0xE2, 0xB8, 0xAC, 0xCA, 0x96>();

template <std::size_t... F>
constexpr std::array<SpanFillRoutine, 16> MakePatternDestFills(std::index_sequence<F...>) {
  return {&FillPatternDestAs<PatternDestCode(F)>...};
}
template <std::size_t... F>
constexpr std::array<SpanFillRoutine, 16> MakeSourceDestFills(std::index_sequence<F...>) {
  return {&FillSourceDestAs<SourceDestCode(F)>...};
}

// All sixteen functions of two operands; the four that ignore P (or S) are the constant
// family's and are reached only when a caller pairs routine and code on its own.
constexpr auto kPatternDestFills = MakePatternDestFills(std::make_index_sequence<16>{});
constexpr auto kSourceDestFills = MakeSourceDestFills(std::make_index_sequence<16>{});

template <std::size_t... F>
constexpr std::array<AlignedSpanFill, 16> MakeSourceDestAlignedFills(std::index_sequence<F...>) {
  return {&FillSourceDestAlignedAs<SourceDestCode(F)>...};
}
constexpr auto kSourceDestAlignedFills = MakeSourceDestAlignedFills(std::make_index_sequence<16>{});

template <std::size_t... F>
constexpr std::array<FourPlaneFill, 16> MakeSourceDestFourFills(std::index_sequence<F...>) {
  return {&FillSourceDestFourAs<SourceDestCode(F)>...};
}
constexpr auto kSourceDestFourFills = MakeSourceDestFourFills(std::make_index_sequence<16>{});

}  // namespace

void FillConstant(SpanRecord& r) {
  switch (CurrentInkRop) {
    case 0x00:
      span::DrawBlock<false, false>(r, [](auto, auto, auto d) { return decltype(d){0}; });
      break;
    case 0xFF:
      span::DrawBlock<false, false>(
          r, [](auto, auto, auto d) { return decltype(d)(~decltype(d){0}); });
      break;
    case 0x55:
      span::DrawBlock<false, false>(r, [](auto, auto, auto d) { return decltype(d)(~d); });
      break;
    default:
      // 0xAA rewrites every word unchanged: nothing to do.
      break;
  }
}

void FillPatternDest(SpanRecord& r) { kPatternDestFills[PatternDestIndex(CurrentInkRop)](r); }

void FillSourceDest(SpanRecord& r) { kSourceDestFills[SourceDestIndex(CurrentInkRop)](r); }

void FillGeneral(SpanRecord& r) { kGeneralFills[CurrentInkRop](r); }

AlignedSpanFill AlignedFillFor(SpanFillRoutine routine, uint8_t inkCode) {
  if (routine == FillSourceDest) return kSourceDestAlignedFills[SourceDestIndex(inkCode)];
  if (routine == FillGeneral) return kGeneralAlignedFills[inkCode];
  return nullptr;
}

FourPlaneFill FourPlaneFillFor(SpanFillRoutine routine, uint8_t inkCode) {
  if (routine == FillSourceDest) return kSourceDestFourFills[SourceDestIndex(inkCode)];
  return nullptr;
}

}  // namespace tarn5
