// Gathering blocks into the 4 MB buffer, interpreting it early when a block would not fit,
// and resuming the page where the earlier pass stopped.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "displaylist/accumulator.h"
#include "entry/job_lifecycle.h"
#include "include/job_state.h"
#include "tests/displaylist/dl_fixture.h"

namespace tarn5 {
namespace {

using dltest::Dl;
using dltest::Dot;
using dltest::IsCommitted;
using dltest::Sheet;

constexpr uint32_t kBlack = 0x81000000;
constexpr uint32_t kWhite = 0x81FF0000;
constexpr uint32_t kLimit = 4186112;

bool BufferZero(std::size_t from, std::size_t to) {
  const uint8_t* b = Job().DisplayList;
  return std::all_of(b + from, b + to, [](uint8_t v) { return v == 0; });
}

TEST(Accumulator, EarlyInterpretationAtExactlyTheLimit) {
  for (uint32_t shortBy : {0u, 1u}) {
    Sheet sheet;
    const Dl first = Dl().row(5).repeat(0, 997);  // 1000 bytes
    const Dl second = Dl().row(9);
    ASSERT_EQ(AppendBlock(first.bytes, 0, 0, 0), 1);
    const uint32_t tag = kLimit - 1000 - 3 - shortBy;
    ASSERT_EQ(AppendBlock(second.bytes, tag, 0, 0), 1);
    if (shortBy == 0) {
      EXPECT_EQ(Job().FillCount, 3u);
      EXPECT_EQ(Job().ResumePending, 1);
      EXPECT_EQ(Job().ResumeRow, 5);        // the first block was interpreted
      EXPECT_EQ(Job().DisplayList[0], 96);  // the second block now starts the buffer
      EXPECT_TRUE(BufferZero(3, 1003));
    } else {
      EXPECT_EQ(Job().FillCount, 1003u);
      EXPECT_EQ(Job().ResumePending, 0);
    }
  }
}

TEST(Accumulator, EarlyInterpretationWithRealBlocks) {
  Sheet sheet;
  const std::vector<uint8_t> block(65535, 0);  // bytes that are no command
  for (int i = 0; i < 63; ++i) ASSERT_EQ(AppendBlock(block, 0, 0, 0), 1);
  ASSERT_EQ(Job().FillCount, 63u * 65535);
  // 63 x 65535 + 57406 = 4186111: still fits.
  ASSERT_EQ(AppendBlock(std::span(block).first(57406), 0, 0, 0), 1);
  EXPECT_EQ(Job().FillCount, kLimit - 1);
  EXPECT_EQ(Job().ResumePending, 0);
  const std::vector<uint8_t> one = {96};
  ASSERT_EQ(AppendBlock(one, 0, 0, 0), 1);  // reaches the limit: interpreted first
  EXPECT_EQ(Job().FillCount, 1u);
  EXPECT_EQ(Job().ResumePending, 1);
}

TEST(Accumulator, ThreePassesContinueOnePage) {
  Sheet sheet;
  // Pass 1: a white rectangle before anything is drawn is skipped; black is chosen and the
  // position set, nothing drawn.
  const Dl pass1 =
      Dl().ropColour(0xF0, kWhite).row(500).rect(2, 2).ropColour(0xF0, kBlack).row(100).col(100);
  // Pass 2: resumed, so a white rectangle is drawn now (it commits its chunk); then black
  // again at a new position, through a glyph and a run setting.
  const Dl pass2 = Dl().ropColour(0xF0, kWhite)
                       .row(1000)
                       .rect(2, 2)
                       .glyphDef(3, 4, {0xF0000000})
                       .ropColour(0xF0, kBlack)
                       .row(2000)
                       .col(300)
                       .height(2)
                       .right(310);
  // Pass 3: draws at the resumed position, in the resumed colour, with the resumed state.
  const Dl pass3 = Dl().small(3, 3).u8(97).u8(10).u8(66).u8(0).u8(10).u8(0).repeat(87, 2).u8(85);

  ASSERT_EQ(AppendBlock(pass1.bytes, 0, 0, 0), 1);
  ASSERT_EQ(AppendBlock(pass2.bytes, kLimit, 0, 0), 1);
  EXPECT_EQ(Job().ResumePending, 1);
  EXPECT_FALSE(IsCommitted(0, 500 / 128));
  ASSERT_EQ(AppendBlock(pass3.bytes, kLimit, 0, 0), 1);
  EXPECT_TRUE(IsCommitted(0, 1000 / 128));
  EXPECT_EQ(Job().ResumeColour, kBlack);
  InterpretDisplayList(0, 0);

  EXPECT_TRUE(Dot(0, 2000, 300) && Dot(0, 2002, 302));  // 83 at the resumed position
  EXPECT_FALSE(Dot(0, 2003, 300));
  EXPECT_TRUE(Dot(0, 2010, 303) && !Dot(0, 2010, 304));  // glyph 3 of pass 2 drawn by 66
  EXPECT_TRUE(Dot(0, 2010, 300) && !Dot(0, 2010, 299) && !Dot(0, 2011, 300));
  // 87 87 after the glyph step: run height 2 from row 2020, columns 300 and 301.
  EXPECT_TRUE(Dot(0, 2020, 300) && Dot(0, 2021, 301));
  EXPECT_FALSE(Dot(0, 2022, 300));
  // 85 from column 302 to the right edge 310, on row 2020.
  EXPECT_TRUE(Dot(0, 2020, 302) && Dot(0, 2020, 309) && !Dot(0, 2020, 310) && !Dot(0, 2021, 305));
  EXPECT_EQ(Job().ResumeRow, 2021);
}

TEST(Accumulator, TheNextPageStartsFresh) {
  Sheet sheet;
  ASSERT_EQ(AppendBlock(Dl().row(5).colour(0x87123456).bytes, 0, 0, 0), 1);
  ASSERT_EQ(AppendBlock(Dl().col(5).bytes, kLimit, 0, 0), 1);  // early pass; the rest waits
  ClosePage(0, 0, false);
  EXPECT_EQ(Job().ResumePending, 0);
  sheet.Run(Dl(), 40, 50);
  EXPECT_EQ(Job().ResumeRow, 40);
  EXPECT_EQ(Job().ResumeColumn, 50);
  EXPECT_EQ(Job().ResumeColour, kBlack);
}

TEST(Accumulator, AnEmptyBufferIsNotInterpretedEarly) {
  Sheet sheet;
  // A tag that no block can satisfy: the buffer is interpreted before every block that
  // finds it holding something, and never when it is empty.
  ASSERT_EQ(AppendBlock(Dl().row(5).bytes, 0xFFFFFFFF, 0, 0), 1);
  EXPECT_EQ(Job().ResumePending, 0);
  EXPECT_EQ(Job().FillCount, 3u);
  ASSERT_EQ(AppendBlock(Dl().row(6).bytes, 0xFFFFFFFF, 0, 0), 1);
  EXPECT_EQ(Job().ResumePending, 1);
  EXPECT_EQ(Job().ResumeRow, 5);
  EXPECT_EQ(Job().FillCount, 3u);
}

TEST(Accumulator, InterpretationClearsWhatItUsed) {
  Sheet sheet;
  Dl dl = Dl().glyphDef(3, 32, {0xFFFFFFFF, 0x12345678}).row(7).col(9).glyph(3).repeat(85, 40);
  ASSERT_EQ(AppendBlock(dl.bytes, 0, 0, 0), 1);
  const uint32_t used = Job().FillCount;
  InterpretDisplayList(0, 0);
  EXPECT_EQ(Job().FillCount, used);  // the count is the caller's to reset
  EXPECT_TRUE(BufferZero(0, used));
}

TEST(Accumulator, BlocksThatCannotBeTaken) {
  Sheet sheet;
  ASSERT_EQ(AppendBlock(Dl().row(1).bytes, 0, 0, 0), 1);
  // Bytes announced without data: nothing is taken.
  EXPECT_EQ(
      AppendBlock(std::span<const uint8_t>(static_cast<const uint8_t*>(nullptr), 20), 0, 0, 0), 0);
  EXPECT_EQ(Job().FillCount, 3u);
  // No data and no bytes: nothing to take, and that succeeds.
  EXPECT_EQ(AppendBlock(std::span<const uint8_t>(), 0, 0, 0), 1);
  EXPECT_EQ(Job().FillCount, 3u);
  // A block larger than the whole buffer.
  std::vector<uint8_t> huge(kDisplayListBytes + 1, 0);
  EXPECT_EQ(AppendBlock(huge, 0, 0, 0), 0);
  EXPECT_EQ(Job().FillCount, 3u);
}

TEST(Accumulator, JobWithoutBuffer) {
  Sheet sheet(false, /*displayList=*/false);
  ASSERT_EQ(Job().DisplayList, nullptr);
  EXPECT_EQ(AppendBlock(Dl().row(1).bytes, 0, 0, 0), 0);
  EXPECT_EQ(AppendBlock(Dl().row(1).bytes, kLimit, 0, 0), 0);
  EXPECT_EQ(Job().FillCount, 0u);
  Job().FillCount = 100;  // even with a count that says otherwise
  Job().ResumeRow = 77;
  InterpretDisplayList(3, 3);
  EXPECT_EQ(Job().ResumeRow, 77);
  Job().FillCount = 0;
}

}  // namespace
}  // namespace tarn5
