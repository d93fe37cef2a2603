// The span-fill routines and the table that says which serves which raster operation. Each
// routine fetches only the operands its family reads. The pattern and source families run one
// compiled loop per code, with the code's expression folded in; the general family has such
// loops for a few common codes and one loop for any code. Narrow blocks with a source have
// loops over source rows lined up beforehand, and the source family one that draws four
// planes in one pass.
#include "raster/span_fill_table.h"

#include <array>
#include <cstddef>
#include <utility>

#include "raster/glyph_or.h"
#include "raster/rop_eval.h"
#include "raster/span_words.h"

namespace tarn5 {
namespace {

// Each loop template draws under the ink code it is compiled for.
struct ConstantLoop {
  template <uint8_t InkCode>
  static void Fill(SpanRecord& r, const SpanOperands&) {
    if constexpr (InkCode == 0xAA) {
      // Every word would be rewritten unchanged: nothing to do.
    } else {
      span::DrawBlock<false, false>(
          r, [](auto, auto, auto d) { return EvalRopAs<InkCode, decltype(d)>(0, 0, d); });
    }
  }
};

struct PatternDestLoop {
  template <uint8_t InkCode>
  static void Fill(SpanRecord& r, const SpanOperands&) {
    span::DrawBlock<false, true>(
        r, [](auto, auto p, auto d) { return EvalRopAs<InkCode, decltype(d)>(0, p, d); });
  }
};

struct SourceDestLoop {
  template <uint8_t InkCode>
  static void Fill(SpanRecord& r, const SpanOperands&) {
    auto op = [](auto s, auto, auto d) { return EvalRopAs<InkCode, decltype(d)>(s, 0, d); };
    // Text glyphs: source OR destination has a loop of its own for glyph-shaped blocks.
    if constexpr (InkCode == 0xEE)
      span::DrawOrGlyph(r, op);
    else
      span::DrawBlock<true, false>(r, op);
  }
};

struct GeneralLoop {
  template <uint8_t InkCode>
  static void Fill(SpanRecord& r, const SpanOperands&) {
    span::DrawBlock<true, true>(
        r, [](auto s, auto p, auto d) { return EvalRopAs<InkCode, decltype(d)>(s, p, d); });
  }
};

struct SourceDestLinedUp {
  template <uint8_t InkCode>
  static void Fill(SpanRecord& r, const SpanOperands& o) {
    span::DrawAlignedBlock<false>(r, *o.columns, o.aligned, [](auto s, auto, auto d) {
      return EvalRopAs<InkCode, decltype(d)>(s, 0, d);
    });
  }
};

struct GeneralLinedUp {
  template <uint8_t InkCode>
  static void Fill(SpanRecord& r, const SpanOperands& o) {
    span::DrawAlignedBlock<true>(r, *o.columns, o.aligned, [](auto s, auto p, auto d) {
      return EvalRopAs<InkCode, decltype(d)>(s, p, d);
    });
  }
};

struct SourceDestFourPlanes {
  template <uint8_t InkCode>
  static void Fill(SpanRecord& r, const SpanOperands& o) {
    span::DrawFourPlanes(r, *o.columns, *o.planes, [](auto s, auto, auto d) {
      return EvalRopAs<InkCode, decltype(d)>(s, 0, d);
    });
  }
};

// Any general code, through the bit-sliced network with the code's masks, on lined-up rows.
void FillGeneralLinedUp(SpanRecord& r, const SpanOperands& o) {
  const RopMux mux = RopMux::For(o.inkCode);
  span::DrawAlignedBlock<true>(r, *o.columns, o.aligned,
                               [&mux](auto s, auto p, auto d) { return mux.Eval(s, p, d); });
}

template <RopFamily Family>
constexpr std::size_t CodeCount() {
  std::size_t n = 0;
  for (int code = 0; code < 256; ++code) n += FamilyOf(uint8_t(code)) == Family;
  return n;
}
// The ink codes of a family, ascending.
template <RopFamily Family>
constexpr std::array<uint8_t, CodeCount<Family>()> CodesOf() {
  std::array<uint8_t, CodeCount<Family>()> codes{};
  std::size_t n = 0;
  for (int code = 0; code < 256; ++code)
    if (FamilyOf(uint8_t(code)) == Family) codes[n++] = uint8_t(code);
  return codes;
}

constexpr auto kConstantCodes = CodesOf<RopFamily::Constant>();
constexpr auto kPatternDestCodes = CodesOf<RopFamily::PatternDest>();
constexpr auto kSourceDestCodes = CodesOf<RopFamily::SourceDest>();
// General codes common enough in text and bitmaps to get a loop of their own (ink codes):
// brush through a glyph mask (GDI 0xB8 and 0xE2), source through a brush mask (GDI 0xCA and
// 0xAC), and the three-way XOR (GDI 0x96).
constexpr std::array<uint8_t, 5> kGeneralLoopCodes = {0xE2, 0xB8, 0xAC, 0xCA, 0x96};

// One row per code of `Codes`, each with the loop compiled for that code.
template <class Loop, const auto& Codes, std::size_t... I>
constexpr std::array<SpanFillEntry, sizeof...(I)> RowsFor(OperandShape shape, uint8_t words,
                                                          uint8_t planes,
                                                          std::index_sequence<I...>) {
  return {SpanFillEntry{FamilyOf(Codes[I]), false, Codes[I], shape, words, planes,
                        &Loop::template Fill<Codes[I]>}...};
}
template <class Loop, const auto& Codes>
constexpr auto PerCode(OperandShape shape, uint8_t words, uint8_t planes) {
  return RowsFor<Loop, Codes>(shape, words, planes, std::make_index_sequence<Codes.size()>{});
}

constexpr SpanFillEntry AnyCode(RopFamily family, OperandShape shape, uint8_t words, uint8_t planes,
                                SpanKernel routine) {
  return {family, true, 0, shape, words, planes, routine};
}

template <std::size_t... N>
constexpr auto Join(const std::array<SpanFillEntry, N>&... parts) {
  std::array<SpanFillEntry, (N + ...)> rows{};
  std::size_t i = 0;
  ((std::copy(parts.begin(), parts.end(), rows.begin() + i), i += N), ...);
  return rows;
}

constexpr OperandShape kInPlace = OperandShape::InPlace;
constexpr OperandShape kLinedUp = OperandShape::LinedUp;

// Rows are tried in this order; a code's own loop stands before its family's loop for any code.
constexpr auto kSpanFillRows = Join(
    // the loop, for each of these codes   (shape, words per row or 0 for any, planes)
    PerCode<ConstantLoop, kConstantCodes>(kInPlace, 0, 1),
    PerCode<PatternDestLoop, kPatternDestCodes>(kInPlace, 0, 1),
    PerCode<SourceDestLoop, kSourceDestCodes>(kInPlace, 0, 1),
    PerCode<GeneralLoop, kGeneralLoopCodes>(kInPlace, 0, 1),
    std::array{AnyCode(RopFamily::General, kInPlace, 0, 1, FillGeneral)},
    PerCode<SourceDestLinedUp, kSourceDestCodes>(kLinedUp, kNarrowWords, 1),
    PerCode<GeneralLinedUp, kGeneralLoopCodes>(kLinedUp, kNarrowWords, 1),
    std::array{AnyCode(RopFamily::General, kLinedUp, kNarrowWords, 1, FillGeneralLinedUp)},
    PerCode<SourceDestFourPlanes, kSourceDestCodes>(kInPlace, kNarrowWords, 4));

template <std::size_t... Code>
constexpr std::array<RopSelection, 256> MakeSelections(std::index_sequence<Code...>) {
  return {SelectRop(uint8_t(Code), kSpanFillRows)...};
}
constexpr std::array<RopSelection, 256> kSelections =
    MakeSelections(std::make_index_sequence<256>{});

// Display-list code -> routine, as the families sort them.
static_assert(kSelections[0x88].Fill == &SourceDestLoop::Fill<0xEE>);
static_assert(kSelections[0x88].AlignedFill == &SourceDestLinedUp::Fill<0xEE>);
static_assert(kSelections[0x88].FourPlaneFill == &SourceDestFourPlanes::Fill<0xEE>);
static_assert(kSelections[0xF0].Fill == &PatternDestLoop::Fill<0xF0>);
static_assert(kSelections[0xF0].AlignedFill == nullptr && !kSelections[0xF0].FourPlaneFill);
static_assert(kSelections[0x00].Fill == &ConstantLoop::Fill<0xFF>);
static_assert(kSelections[0xB8].Fill == &GeneralLoop::Fill<0xE2>);
static_assert(kSelections[0xB8].FourPlaneFill == nullptr);
static_assert(kSelections[0x01].Fill == FillGeneral);
static_assert(kSelections[0x01].AlignedFill == FillGeneralLinedUp);
// Nothing in the table: the general routine for every code, nothing lined up.
static_assert(SelectRop(0x88, {}).Fill == FillGeneral && !SelectRop(0x88, {}).AlignedFill);

}  // namespace

void FillGeneral(SpanRecord& r, const SpanOperands& o) {
  const RopMux mux = RopMux::For(o.inkCode);
  auto op = [&mux](auto s, auto p, auto d) { return mux.Eval(s, p, d); };
  // It serves every code when the table has nothing for it, so only the operands the code
  // reads must be there; the others are not fetched.
  const bool source = RopUsesSource(o.inkCode), tile = RopUsesPattern(o.inkCode);
  if (source && tile)
    span::DrawBlock<true, true>(r, op);
  else if (source)
    span::DrawBlock<true, false>(r, op);
  else if (tile)
    span::DrawBlock<false, true>(r, op);
  else
    span::DrawBlock<false, false>(r, op);
}

const std::span<const SpanFillEntry> SpanFillTable{kSpanFillRows};

const RopSelection& SelectRop(uint8_t code) { return kSelections[code]; }

}  // namespace tarn5
