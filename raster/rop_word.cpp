/*
 * Evaluates a word of pixels by one indexed call into a compile-time table of 256 functions,
 * keeping no state between calls.
 */
#include "raster/rop_word.h"

#include <array>
#include <utility>

#include "raster/rop_eval.h"

namespace tarn5 {
namespace {

using RopExpression = uint32_t (*)(uint32_t s, uint32_t p, uint32_t d);

template <std::size_t... Code>
constexpr std::array<RopExpression, 256> MakeRopExpressions(std::index_sequence<Code...>) {
  // The pack runs from 0 to 255 in order, so entry i evaluates code i.
  return {&EvalRopAs<uint8_t(Code)>...};
}

// One fixed expression per ink code.
constexpr std::array<RopExpression, 256> kRopExpressions =
    MakeRopExpressions(std::make_index_sequence<256>{});

}  // namespace

uint32_t EvalRopWord(uint8_t inkCode, uint32_t s, uint32_t p, uint32_t d) {
  return kRopExpressions[inkCode](s, p, d);
}

}  // namespace tarn5
