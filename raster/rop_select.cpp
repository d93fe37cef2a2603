#include "raster/rop_select.h"

#include <array>
#include <utility>

#include "raster/rop_eval.h"
#include "raster/rop_families.h"

namespace tarn5 {

// The display list starts every run with 0x88 (ink 0xEE), so a fill before any selection on
// this thread draws as that run would.
thread_local uint8_t CurrentInkRop = InkRopTable[0x88];
thread_local SpanFillRoutine CurrentSpanFill = SpanFillTable[0x88];

void SelectRop(uint8_t code) {
  CurrentSpanFill = SpanFillTable[code];
  CurrentInkRop = InkRopTable[code];
}

void SelectRopForcingGeneral(uint8_t code) {
  CurrentSpanFill = FillGeneral;
  CurrentInkRop = InkRopTable[code];
}

namespace {

using RopExpression = uint32_t (*)(uint32_t s, uint32_t p, uint32_t d);

template <std::size_t... Code>
constexpr std::array<RopExpression, 256> MakeRopExpressions(std::index_sequence<Code...>) {
  return {&EvalRopAs<uint8_t(Code)>...};
}

// One fixed expression per ink code.
constexpr std::array<RopExpression, 256> kRopExpressions =
    MakeRopExpressions(std::make_index_sequence<256>{});

}  // namespace

uint32_t EvalRopWord(uint32_t s, uint32_t p, uint32_t d) {
  return kRopExpressions[CurrentInkRop](s, p, d);
}

}  // namespace tarn5
