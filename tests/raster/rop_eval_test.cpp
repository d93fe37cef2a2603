#include <gtest/gtest.h>

#include <cstdint>

#include "raster/rop_tables.h"
#include "raster/rop_word.h"
#include "raster/span_fill_table.h"
#include "tests/support/case_rng.h"

namespace tarn5 {
namespace {

using testing::CaseRng;

// The definition, one pixel at a time: the result is bit 4P + 2S + D of the code.
uint32_t TruthTableWord(uint8_t code, uint32_t s, uint32_t p, uint32_t d) {
  uint32_t out = 0;
  for (int j = 0; j < 32; ++j) {
    const unsigned q = 4 * ((p >> j) & 1) + 2 * ((s >> j) & 1) + ((d >> j) & 1);
    out |= uint32_t((code >> q) & 1) << j;
  }
  return out;
}

TEST(InkRopTable, TwiceGivesBackEveryCode) {
  for (int code = 0; code < 256; ++code)
    EXPECT_EQ(InkRopTable[InkRopTable[code]], code) << "code " << code;
}

TEST(InkRopTable, InkResultIsComplementOfDisplayResultOnComplementedOperands) {
  for (int code = 0; code < 256; ++code)
    for (int q = 0; q < 8; ++q) {
      const int flipped = 7 - q;  // NOT P, NOT S, NOT D
      EXPECT_EQ((InkRopTable[code] >> q) & 1, ((code >> flipped) & 1) ^ 1) << "code " << code;
    }
}

TEST(EvalRopWord, ReferenceOperandsGiveTheCodeInEveryByte) {
  for (int code = 0; code < 256; ++code) {
    EXPECT_EQ(EvalRopWord(uint8_t(code), 0xCCCCCCCCu, 0xF0F0F0F0u, 0xAAAAAAAAu),
              uint32_t(code) * 0x01010101u)
        << "ink code " << code;
  }
}

TEST(EvalRopWord, EveryCodeFollowsItsTruthTableOnRandomOperands) {
  for (int code = 0; code < 256; ++code) {
    CaseRng rng{uint32_t(code)};
    for (int i = 0; i < 64; ++i) {
      const uint32_t s = rng.Next(), p = rng.Next(), d = rng.Next();
      ASSERT_EQ(EvalRopWord(uint8_t(code), s, p, d), TruthTableWord(uint8_t(code), s, p, d))
          << "ink code " << code << " draw " << i;
    }
  }
}

// Display-list codes reach the planes through SelectRop; operands and results are ink.
TEST(EvalRopWord, DisplayListCodesActOnInk) {
  struct Case {
    uint8_t gdi;
    uint32_t s, p, d, expected;
  } const cases[] = {
      {0x00, 0x12345678, 0x9ABCDEF0, 0x0F0F0F0F, 0xFFFFFFFF},  // all black sets every bit
      {0xFF, 0x12345678, 0x9ABCDEF0, 0x0F0F0F0F, 0x00000000},  // all white clears it
      {0xCC, 0x12345678, 0x9ABCDEF0, 0x0F0F0F0F, 0x12345678},  // source copied, 1 = ink
      {0x33, 0x12345678, 0x9ABCDEF0, 0x0F0F0F0F, 0xEDCBA987},  // its complement
      {0x88, 0x00FF00FF, 0, 0x0F0F0F0F, 0x0FFF0FFF},           // ORs the source in
      {0xEE, 0x00FF00FF, 0, 0x0F0F0F0F, 0x000F000F},           // ANDs it
      {0x66, 0x00FF00FF, 0, 0x0F0F0F0F, 0xF00FF00F},           // NOT (S XOR D)
      {0xF0, 0xFFFFFFFF, 0, 0x0F0F0F0F, 0x00000000},           // an empty ink pattern clears
      {0x5A, 0, 0xFFFF0000, 0x0F0F0F0F, 0x0F0FF0F0},           // keeps under ink, inverts elsewhere
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EvalRopWord(SelectRop(c.gdi).InkCode, c.s, c.p, c.d), c.expected)
        << "GDI code " << int(c.gdi);
  }
}

// Whether a code's truth table depends on S or on P, found by evaluation.
RopFamily FamilyByEvaluation(uint8_t ink) {
  const uint32_t s = 0xCCCCCCCCu, p = 0xF0F0F0F0u, d = 0xAAAAAAAAu;
  const uint32_t r = EvalRopWord(ink, s, p, d);
  const bool usesS = r != EvalRopWord(ink, ~s, p, d);
  const bool usesP = r != EvalRopWord(ink, s, ~p, d);
  return usesS && usesP ? RopFamily::General
         : usesS        ? RopFamily::SourceDest
         : usesP        ? RopFamily::PatternDest
                        : RopFamily::Constant;
}

// Every row of the table serves codes of its own family, and every code finds a routine of
// its family for the one-plane shape (the general family's through its loop for any code).
TEST(SelectRop, PicksARoutineOfTheOperandsTheCodeUses) {
  for (const SpanFillEntry& row : SpanFillTable) {
    if (!row.anyCode) {
      EXPECT_EQ(FamilyByEvaluation(row.inkCode), row.family) << int(row.inkCode);
    }
  }
  for (int code = 0; code < 256; ++code) {
    const uint8_t ink = InkRopTable[code];
    const RopSelection& selection = SelectRop(uint8_t(code));
    EXPECT_EQ(selection.InkCode, ink);
    EXPECT_EQ(selection.Chosen, 1);
    const SpanFillEntry* row = LookUpSpanFill(SpanFillTable, ink, OperandShape::InPlace, 0, 1);
    ASSERT_NE(row, nullptr) << "code " << code;
    EXPECT_EQ(row->family, FamilyByEvaluation(ink)) << "code " << code;
    EXPECT_EQ(selection.Fill, row->routine) << "code " << code;
    // Only codes that read the source line it up.
    if (!RopUsesSource(ink)) {
      EXPECT_EQ(selection.AlignedFill, nullptr) << "code " << code;
    }
    if (RopUsesPattern(ink)) {
      EXPECT_EQ(selection.FourPlaneFill, nullptr) << "code " << code;
    }
  }
}

TEST(SelectRop, AnEmptyTableLeavesTheGeneralRoutineAlone) {
  for (int code = 0; code < 256; ++code) {
    const RopSelection selection = SelectRop(uint8_t(code), {});
    EXPECT_EQ(selection.InkCode, InkRopTable[code]);
    EXPECT_EQ(selection.Fill, FillGeneral);
    EXPECT_EQ(selection.AlignedFill, nullptr);
    EXPECT_EQ(selection.FourPlaneFill, nullptr);
  }
}

// Wider blocks than a row serves are not given to it.
TEST(SelectRop, NarrowRoutinesServeOnlyNarrowBlocks) {
  const uint8_t ink = InkRopTable[0x88];
  EXPECT_NE(LookUpSpanFill(SpanFillTable, ink, OperandShape::LinedUp, kNarrowWords, 1), nullptr);
  EXPECT_EQ(LookUpSpanFill(SpanFillTable, ink, OperandShape::LinedUp, kNarrowWords + 1, 1),
            nullptr);
  EXPECT_EQ(LookUpSpanFill(SpanFillTable, ink, OperandShape::LinedUp, 0, 1), nullptr);
}

}  // namespace
}  // namespace tarn5
