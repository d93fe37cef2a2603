// Whole printer streams of one-page jobs that draw a small picture as a bitmap record, byte for
// byte: each picture is one row of 64 black dots at the page's top-left corner, reached by
// every way a record can draw it, so that all give the one band a rectangle gives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "include/job_settings.h"
#include "include/tarn5um.h"
#include "tests/support/expected_pjl.h"
#include "tests/support/recording_spooler.h"
#include "tests/support/test_job.h"

namespace tarn5 {
namespace {

using testing::kA4PageHeader;
using testing::kColourJobHeader;
using testing::kMonoJobHeader;
using testing::kPageEnd;
using testing::kTrailer;
using testing::PlaneLine;
using testing::RecordingSpooler;
using testing::Set32;

// Band 0 with one row of 64 black dots: method 4, its single run in one 4-byte code.
const std::string kLineBlock = std::string("\x00\x00\x00\x10\x00\x00\x04\x00\x00\x80\x12\xA0", 12) +
                               std::string("\x80\x00\x80\x40\x00\x00\x00\x00", 8);

std::string PlayOnePage(bool mono, const std::vector<uint8_t>& displayList) {
  RecordingSpooler spooler;
  auto settings = PlainJobSettings();
  if (mono) Set32(settings, settings::MonoMode, 1);
  const char16_t name[] = u"picture";
  uintptr_t job = DrvFBStartDoc(spooler.Handle(), 0, 0, 0, reinterpret_cast<uintptr_t>(name),
                                reinterpret_cast<uintptr_t>(settings.data()));
  EXPECT_NE(job, 0u);
  EXPECT_EQ(DrvFBStartPage(job, 0, 0, 0, 0, reinterpret_cast<uintptr_t>(settings.data())), 1u);
  EXPECT_EQ(DrvFBWritePrinter(job, displayList.size(), 0, 0, 0,
                              reinterpret_cast<uintptr_t>(displayList.data())),
            1u);
  EXPECT_EQ(DrvFBEndPage(job, 1, 0, 0, 0, 0), 1u);
  EXPECT_EQ(DrvFBEndDoc(job, 0, 0, 0, 0, 0), 1u);
  return spooler.StreamText();
}

// Source copy (GDI 0xCC) in black, then the record's header.
std::vector<uint8_t> Record(uint8_t firstBit, uint8_t depth, uint8_t table, uint8_t flags,
                            uint16_t rows, uint16_t width, uint16_t targetRows,
                            uint16_t targetWidth) {
  return {117,
          0xCC,
          0x00,
          0x00,
          0x00,
          0x81,
          3,
          firstBit,
          depth,
          table,
          flags,
          uint8_t(rows),
          uint8_t(rows >> 8),
          uint8_t(width),
          uint8_t(width >> 8),
          uint8_t(targetRows),
          uint8_t(targetRows >> 8),
          uint8_t(targetWidth),
          uint8_t(targetWidth >> 8)};
}
std::vector<uint8_t> operator+(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const std::string kMonoPicture = kMonoJobHeader + kA4PageHeader + kLineBlock + kPageEnd + kTrailer;
// Black drawing in a colour job commits the colour bands too; the knock-out empties them.
const std::string kColourPicture = kColourJobHeader + kA4PageHeader + PlaneLine("CMYK K") +
                                   kLineBlock + PlaneLine("CMYK C") + PlaneLine("CMYK M") +
                                   PlaneLine("CMYK Y") + kPageEnd + kTrailer;

TEST(BitmapStream, OneBitAtItsOwnSize) {
  const auto dl = Record(0, 1, 0, 0, 1, 64, 1, 64) + std::vector<uint8_t>(8, 0xFF);
  EXPECT_EQ(PlayOnePage(true, dl), kMonoPicture);
  EXPECT_EQ(PlayOnePage(false, dl), kColourPicture);
}

TEST(BitmapStream, OneBitBlackWhiteTableIsInverted) {
  const auto dl = Record(0, 1, 1, 0, 1, 64, 1, 64) +
                  std::vector<uint8_t>{0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0} +
                  std::vector<uint8_t>(8, 0x00);
  EXPECT_EQ(PlayOnePage(true, dl), kMonoPicture);
  EXPECT_EQ(PlayOnePage(false, dl), kColourPicture);
}

TEST(BitmapStream, OneBitTurnedAndMirrored) {
  // 64 rows of one black dot, turned: one row of 64 dots.
  std::vector<uint8_t> column(64 * 4, 0);
  for (int r = 0; r < 64; ++r) column[4 * r] = 0x80;
  EXPECT_EQ(PlayOnePage(false, Record(0, 1, 0, 1, 64, 1, 64, 1) + column), kColourPicture);
  // 64 rows of ".#" turned: the right-hand column, all black, becomes row 0. Mirrored first,
  // the black column is the left-hand one and becomes row 1, as a rectangle there gives it.
  std::vector<uint8_t> pairs(64 * 4, 0);
  for (int r = 0; r < 64; ++r) pairs[4 * r] = 0x40;
  EXPECT_EQ(PlayOnePage(true, Record(0, 1, 0, 1, 64, 2, 64, 2) + pairs), kMonoPicture);
  const std::vector<uint8_t> rectangleOnRow1 = {117, 0xF0, 0,  0, 0, 0x81, 96,
                                                1,   0,    84, 1, 0, 64,   0};
  EXPECT_EQ(PlayOnePage(true, Record(0, 1, 0, 3, 64, 2, 64, 2) + pairs),
            PlayOnePage(true, rectangleOnRow1));
}

TEST(BitmapStream, EightBitGreysScaledInAMonochromeJob) {
  // Two black pixels drawn 64 dots wide. A colour job's record carries a table of 256
  // entries, here all black: black ink alone, beyond every threshold of the colour screen.
  const auto dl = Record(0, 8, 0, 0, 1, 2, 1, 64) + std::vector<uint8_t>(4, 0);
  EXPECT_EQ(PlayOnePage(true, dl), kMonoPicture);
  EXPECT_EQ(PlayOnePage(false, Record(0, 8, 0, 0, 1, 2, 1, 64) + std::vector<uint8_t>(1028, 0)),
            kColourPicture);
}

TEST(BitmapStream, OneBitGreyTableScaledInAMonochromeJob) {
  // Entry 1 is black but for its blue byte, so the pair is not white and black: halftoned.
  const auto dl = Record(0, 1, 1, 0, 1, 4, 1, 64) +
                  std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0, 1, 0, 0, 0} +
                  std::vector<uint8_t>{0xF0, 0, 0, 0};
  EXPECT_EQ(PlayOnePage(true, dl), kMonoPicture);
}

}  // namespace
}  // namespace tarn5
