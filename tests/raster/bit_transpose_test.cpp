// The bit matrix turned about its diagonal: the wide form against the word-by-word one and
// both against the dot-by-dot definition, on numbered random matrices.
#include "raster/bit_transpose.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace tarn5 {
namespace {

bool Bit(const uint32_t (&a)[32], int r, int c) { return (a[r] >> (31 - c)) & 1u; }

TEST(BitTranspose, RandomMatricesTurnAboutTheDiagonal) {
  uint64_t state = 7;
  for (int number = 0; number < 200; ++number) {
    uint32_t in[32];
    for (uint32_t& w : in) {
      state = state * 6364136223846793005ull + 1442695040888963407ull;
      // Sparse, dense and even matrices in turn.
      const uint32_t v = uint32_t(state >> 32);
      w = number % 3 == 0 ? v & uint32_t(state >> 7) : number % 3 == 1 ? v | uint32_t(state) : v;
    }
    uint32_t plain[32], wide[32];
    std::memcpy(plain, in, sizeof in);
    Transpose32(plain);
    for (int r = 0; r < 32; ++r)
      for (int c = 0; c < 32; ++c) ASSERT_EQ(Bit(plain, c, r), Bit(in, r, c)) << "case " << number;
    if (!BitTransposeWide()) continue;
    std::memcpy(wide, in, sizeof in);
    Transpose32Wide(wide);
    EXPECT_EQ(std::memcmp(wide, plain, sizeof plain), 0) << "case " << number;
  }
}

}  // namespace
}  // namespace tarn5
