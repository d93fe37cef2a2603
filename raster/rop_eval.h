// Word-wide evaluation of an ink code on 32 (or, in the fills, 64) pixels at once.
//
// The evaluation is bit-sliced: the code's eight result bits are spread into eight masks of
// all zeros or all ones, and the operands pick among them through three levels of
// multiplexers (D, then S, then P). With the code known at compile time the masks are
// constants and the compiler folds the network down to the code's own short expression (S OR D
// for 0xEE, P for 0xF0, ...); with a run-time code it is 21 operations on whole words, with no
// branch, whichever code it is.
#pragma once

#include <cstdint>

namespace tarn5 {

struct RopMux {
  // m[q] is all ones when the code gives 1 for operand index q = 4P + 2S + D.
  uint64_t m[8];

  static constexpr RopMux For(uint8_t inkCode) {
    RopMux mux{};
    for (int q = 0; q < 8; ++q) mux.m[q] = uint64_t{0} - ((uint64_t{inkCode} >> q) & 1u);
    return mux;
  }

  template <class Word>
  static constexpr Word Pick(Word select, Word when0, Word when1) {
    return Word(when0 ^ ((when0 ^ when1) & select));
  }

  // Word is uint32_t or uint64_t.
  template <class Word>
  constexpr Word Eval(Word s, Word p, Word d) const {
    const Word p0s0 = Pick(d, Word(m[0]), Word(m[1])), p0s1 = Pick(d, Word(m[2]), Word(m[3]));
    const Word p1s0 = Pick(d, Word(m[4]), Word(m[5])), p1s1 = Pick(d, Word(m[6]), Word(m[7]));
    return Pick(p, Pick(s, p0s0, p0s1), Pick(s, p1s0, p1s1));
  }
};

// The code's own expression; the fast form of each family's codes comes out of the folding.
template <uint8_t InkCode, class Word = uint32_t>
constexpr Word EvalRopAs(Word s, Word p, Word d) {
  constexpr RopMux mux = RopMux::For(InkCode);
  return mux.Eval(s, p, d);
}

// The reference check of every code: with S = 0xCC, P = 0xF0 and D = 0xAA in every byte the
// result repeats the code in every byte.
static_assert([] {
  for (int code = 0; code < 256; ++code)
    if (RopMux::For(uint8_t(code)).Eval<uint32_t>(0xCCCCCCCCu, 0xF0F0F0F0u, 0xAAAAAAAAu) !=
        uint32_t(code) * 0x01010101u)
      return false;
  return true;
}());
static_assert(EvalRopAs<0xEE>(0x0Fu, 0xFFFFFFFFu, 0x30u) == 0x3Fu);  // S OR D
static_assert(EvalRopAs<0xF0>(0u, 0x1234u, 0xFFFFu) == 0x1234u);     // P
static_assert(EvalRopAs<0x55>(0u, 0u, 0x0000FFFFu) == 0xFFFF0000u);  // NOT D
static_assert(EvalRopAs<0x66, uint64_t>(0xFF00ull << 32, 0, 0xF0F0ull << 32) == 0x0FF0ull << 32);

}  // namespace tarn5
