// The page pieces (page header, plane lines, page end) and the job trailer, byte for byte,
// and the PJL of a whole one-page job as the spooler receives it.
#include <gtest/gtest.h>

#include <string>

#include "spool/spool_output.h"
#include "stream/pjl.h"
#include "tests/stream/pjl_capture.h"

namespace tarn5 {
namespace {

using testing::PjlJob;

// One row of the table: six job fields in the order they are listed, then the complete page header
// they must produce. The fields are unsigned, so negative copies and sources are written by their
// bit pattern; copies 0x8000 must print as -32768.
struct PageCase {
  uint16_t resolution, copies, paperIndex, paperSource, customWidth, customHeight;
  const char* expected;
};

// clang-format off
const PageCase kPageCases[] = {
    // The worked example: 600 dpi, one copy, A4 from source 4.
    {600, 1, 5, 4, 0, 0, "$PJL RESOLUTION = 600\r\n$PJL COPIES = 1\r\n$PJL PAGE A4 AUTO\r\n$PJL BITMAP START\r\n"},
    // Resolutions: 300 and 1200 as themselves, anything else as 600.
    {300, 1, 5, 4, 0, 0, "$PJL RESOLUTION = 300\r\n$PJL COPIES = 1\r\n$PJL PAGE A4 AUTO\r\n$PJL BITMAP START\r\n"},
    {1200, 1, 5, 4, 0, 0, "$PJL RESOLUTION = 1200\r\n$PJL COPIES = 1\r\n$PJL PAGE A4 AUTO\r\n$PJL BITMAP START\r\n"},
    {0, 1, 5, 4, 0, 0, "$PJL RESOLUTION = 600\r\n$PJL COPIES = 1\r\n$PJL PAGE A4 AUTO\r\n$PJL BITMAP START\r\n"},
    {2400, 1, 5, 4, 0, 0, "$PJL RESOLUTION = 600\r\n$PJL COPIES = 1\r\n$PJL PAGE A4 AUTO\r\n$PJL BITMAP START\r\n"},
    {301, 1, 5, 4, 0, 0, "$PJL RESOLUTION = 600\r\n$PJL COPIES = 1\r\n$PJL PAGE A4 AUTO\r\n$PJL BITMAP START\r\n"},
    // Copies, signed 16-bit.
    {600, 0, 5, 4, 0, 0, "$PJL RESOLUTION = 600\r\n$PJL COPIES = 0\r\n$PJL PAGE A4 AUTO\r\n$PJL BITMAP START\r\n"},
    {600, 999, 5, 4, 0, 0, "$PJL RESOLUTION = 600\r\n$PJL COPIES = 999\r\n$PJL PAGE A4 AUTO\r\n$PJL BITMAP START\r\n"},
    {600, 32767, 5, 4, 0, 0, "$PJL RESOLUTION = 600\r\n$PJL COPIES = 32767\r\n$PJL PAGE A4 AUTO\r\n$PJL BITMAP START\r\n"},
    {600, 0x8000, 5, 4, 0, 0, "$PJL RESOLUTION = 600\r\n$PJL COPIES = -32768\r\n$PJL PAGE A4 AUTO\r\n$PJL BITMAP START\r\n"},
    {600, 0xFFFF, 5, 4, 0, 0, "$PJL RESOLUTION = 600\r\n$PJL COPIES = -1\r\n$PJL PAGE A4 AUTO\r\n$PJL BITMAP START\r\n"},
    // Every paper word.
    {600, 1, 0, 4, 0, 0, "$PJL RESOLUTION = 600\r\n$PJL COPIES = 1\r\n$PJL PAGE LETTER AUTO\r\n$PJL BITMAP START\r\n"},
    {600, 1, 1, 4, 0, 0, "$PJL RESOLUTION = 600\r\n$PJL COPIES = 1\r\n$PJL PAGE LETTER AUTO\r\n$PJL BITMAP START\r\n"},
    {600, 1, 2, 4, 0, 0, "$PJL RESOLUTION = 600\r\n$PJL COPIES = 1\r\n$PJL PAGE LEGAL AUTO\r\n$PJL BITMAP START\r\n"},
    {600, 1, 3, 4, 0, 0, "$PJL RESOLUTION = 600\r\n$PJL COPIES = 1\r\n$PJL PAGE EXECUTIVE AUTO\r\n$PJL BITMAP START\r\n"},
    {600, 1, 4, 4, 0, 0, "$PJL RESOLUTION = 600\r\n$PJL COPIES = 1\r\n$PJL PAGE FOLIO AUTO\r\n$PJL BITMAP START\r\n"},
    {600, 1, 6, 4, 0, 0, "$PJL RESOLUTION = 600\r\n$PJL COPIES = 1\r\n$PJL PAGE JISB5 AUTO\r\n$PJL BITMAP START\r\n"},
    {600, 1, 7, 4, 0, 0, "$PJL RESOLUTION = 600\r\n$PJL COPIES = 1\r\n$PJL PAGE A5 AUTO\r\n$PJL BITMAP START\r\n"},
    {600, 1, 8, 4, 0, 0, "$PJL RESOLUTION = 600\r\n$PJL COPIES = 1\r\n$PJL PAGE COM10 AUTO\r\n$PJL BITMAP START\r\n"},
    {600, 1, 9, 4, 0, 0, "$PJL RESOLUTION = 600\r\n$PJL COPIES = 1\r\n$PJL PAGE MONARCH AUTO\r\n$PJL BITMAP START\r\n"},
    {600, 1, 10, 4, 0, 0, "$PJL RESOLUTION = 600\r\n$PJL COPIES = 1\r\n$PJL PAGE DL AUTO\r\n$PJL BITMAP START\r\n"},
    {600, 1, 11, 4, 0, 0, "$PJL RESOLUTION = 600\r\n$PJL COPIES = 1\r\n$PJL PAGE C5 AUTO\r\n$PJL BITMAP START\r\n"},
    {600, 1, 12, 4, 0, 0, "$PJL RESOLUTION = 600\r\n$PJL COPIES = 1\r\n$PJL PAGE C6 AUTO\r\n$PJL BITMAP START\r\n"},
    {600, 1, 13, 4, 0, 0, "$PJL RESOLUTION = 600\r\n$PJL COPIES = 1\r\n$PJL PAGE B5 AUTO\r\n$PJL BITMAP START\r\n"},
    {600, 1, 15, 4, 0, 0, "$PJL RESOLUTION = 600\r\n$PJL COPIES = 1\r\n$PJL PAGE LETTER AUTO\r\n$PJL BITMAP START\r\n"},
    {600, 1, 0xFFFF, 4, 0, 0, "$PJL RESOLUTION = 600\r\n$PJL COPIES = 1\r\n$PJL PAGE LETTER AUTO\r\n$PJL BITMAP START\r\n"},
    // Custom paper carries its size, unsigned; the size is read only for index 14.
    {600, 1, 14, 0, 4900, 8200, "$PJL RESOLUTION = 600\r\n$PJL COPIES = 1\r\n$PJL PAGE CUSTOM 4900 8200 MANUAL\r\n$PJL BITMAP START\r\n"},
    {300, 2, 14, 2, 0, 0, "$PJL RESOLUTION = 300\r\n$PJL COPIES = 2\r\n$PJL PAGE CUSTOM 0 0 FIRST\r\n$PJL BITMAP START\r\n"},
    {1200, 1, 14, 4, 65535, 40000, "$PJL RESOLUTION = 1200\r\n$PJL COPIES = 1\r\n$PJL PAGE CUSTOM 65535 40000 AUTO\r\n$PJL BITMAP START\r\n"},
    {600, 1, 13, 4, 4900, 8200, "$PJL RESOLUTION = 600\r\n$PJL COPIES = 1\r\n$PJL PAGE B5 AUTO\r\n$PJL BITMAP START\r\n"},
    // Sources, signed 16-bit.
    {600, 1, 1, 0, 0, 0, "$PJL RESOLUTION = 600\r\n$PJL COPIES = 1\r\n$PJL PAGE LETTER MANUAL\r\n$PJL BITMAP START\r\n"},
    {600, 1, 1, 1, 0, 0, "$PJL RESOLUTION = 600\r\n$PJL COPIES = 1\r\n$PJL PAGE LETTER MANUAL\r\n$PJL BITMAP START\r\n"},
    {600, 1, 1, 2, 0, 0, "$PJL RESOLUTION = 600\r\n$PJL COPIES = 1\r\n$PJL PAGE LETTER FIRST\r\n$PJL BITMAP START\r\n"},
    {600, 1, 1, 3, 0, 0, "$PJL RESOLUTION = 600\r\n$PJL COPIES = 1\r\n$PJL PAGE LETTER SECOND\r\n$PJL BITMAP START\r\n"},
    {600, 1, 1, 5, 0, 0, "$PJL RESOLUTION = 600\r\n$PJL COPIES = 1\r\n$PJL PAGE LETTER AUTO\r\n$PJL BITMAP START\r\n"},
    {600, 1, 1, 0xFFFF, 0, 0, "$PJL RESOLUTION = 600\r\n$PJL COPIES = 1\r\n$PJL PAGE LETTER AUTO\r\n$PJL BITMAP START\r\n"},
    {600, 1, 1, 0x8000, 0, 0, "$PJL RESOLUTION = 600\r\n$PJL COPIES = 1\r\n$PJL PAGE LETTER AUTO\r\n$PJL BITMAP START\r\n"},
};
// clang-format on

TEST(PjlPageHeader, EveryChoiceAndFallback) {
  for (const auto& c : kPageCases) {
    SCOPED_TRACE(c.expected);
    // Each row starts from its own job and then sets all six fields, so the zeros in the table
    // count as values and nothing depends on the test job's own page settings.
    PjlJob pj;
    JobState& j = pj.state();
    j.Resolution = c.resolution;
    j.Copies = c.copies;
    j.PaperIndex = c.paperIndex;
    j.PaperSource = c.paperSource;
    // Filled in for every paper index, not just for custom paper. That is what gives the row with
    // index 13 and size 4900 by 8200 its point: the size is present and must still not appear
    // after B5.
    j.CustomWidth = c.customWidth;
    j.CustomHeight = c.customHeight;
    // For the row 300, 2, 14, 2, 0, 0 this means resolution 300, two copies and PAGE CUSTOM 0 0
    // FIRST: a custom size of zero is printed as it is and not replaced by a default.
    EXPECT_EQ(pj.Piece(WritePageHeader), c.expected);
  }
}

// Planes 0 to 3 stand for K, C, M and Y in that order, and a number outside that range falls back
// to K. Without colour on the page the plane number is ignored: plane 2 gives MONO K just as plane
// 0 does.
TEST(PjlPlaneLine, ColourPlanesAndTheBlackOnlyForm) {
  struct {
    bool colourPresent;
    int plane;
    const char* expected;
  } const cases[] = {
      {true, 0, "$PJL COLOR CMYK K\r\n$PJL BITMAP START\r\n"},
      {true, 1, "$PJL COLOR CMYK C\r\n$PJL BITMAP START\r\n"},
      {true, 2, "$PJL COLOR CMYK M\r\n$PJL BITMAP START\r\n"},
      {true, 3, "$PJL COLOR CMYK Y\r\n$PJL BITMAP START\r\n"},
      {true, 4, "$PJL COLOR CMYK K\r\n$PJL BITMAP START\r\n"},
      {true, -1, "$PJL COLOR CMYK K\r\n$PJL BITMAP START\r\n"},
      {false, 0, "$PJL COLOR MONO K\r\n$PJL BITMAP START\r\n"},
      {false, 2, "$PJL COLOR MONO K\r\n$PJL BITMAP START\r\n"},
  };
  // One job serves all cases, since what varies is passed as arguments and Piece resets the
  // capture before each write.
  PjlJob pj;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    // Piece calls its argument without parameters, so a lambda supplies the two values. Capturing
    // by reference is fine because the lambda runs before Piece returns.
    EXPECT_EQ(pj.Piece([&] { WritePlaneLine(c.colourPresent, c.plane); }), c.expected);
  }
}

// Copies and MonoMode are set to unusual values to show that the line takes nothing from them:
// with 7 copies it still reads PRINT 4.
TEST(PjlPageEnd, IsThePrintLine) {
  PjlJob pj;
  pj.state().Copies = 7;
  pj.state().MonoMode = 1;
  EXPECT_EQ(pj.Piece(WritePageEnd), "$PJL PRINT 4\r\n");
}

// The escape sequence that opens the job header comes back here as the last thing in the piece,
// this time followed by CR and LF.
TEST(PjlJobTrailer, EndsTheJobAndLeavesTheLanguage) {
  PjlJob pj;
  EXPECT_EQ(pj.Piece(WriteJobTrailer),
            "$PJL EOJ\r\n$PJL SYNC\r\n$PJL RELEASE 0 2047\r\n$PJL GARBAGE\r\n\x1B%-12345X\r\n");
}

// A blank side of manual duplex: the page header directly followed by the page end.
TEST(PjlPageHeader, BlankSideIsHeaderThenPrint) {
  // The two pieces are written without Piece, which can capture just one at a time. Resolution,
  // copies and paper are left alone, so the expected 600, 1 and A4 come from the test job's own
  // values; source 0 supplies the word MANUAL.
  PjlJob pj;
  pj.state().PaperSource = 0;
  WritePageHeader();
  WritePageEnd();
  // Both pieces are far too short to fill the buffer, so without this flush the spooler would have
  // received nothing and StreamText would have no text to compare.
  SpoolFlush();
  EXPECT_EQ(pj.spooler.StreamText(),
            "$PJL RESOLUTION = 600\r\n$PJL COPIES = 1\r\n$PJL PAGE A4 MANUAL\r\n"
            "$PJL BITMAP START\r\n$PJL PRINT 4\r\n");
}

// The text of a one-page colour job with colour on the page (the raster blocks left out):
// small pieces gather in the buffer and reach the spooler in one write at the flush.
TEST(PjlStream, OnePageColourJob) {
  PjlJob pj;
  WriteJobHeader();
  WritePageHeader();
  // Plane numbers 0 to 3 put the lines in the order K, C, M, Y. The page header already ends with
  // BITMAP START and each plane line adds another, so the expected text holds five of them.
  for (int plane = 0; plane < 4; ++plane) WritePlaneLine(true, plane);
  WritePageEnd();
  WriteJobTrailer();
  // The whole text is 445 bytes and the buffer holds 4096, so nothing may go out before the flush.
  // A write here would mean that a piece had bypassed the buffer although there was room.
  EXPECT_TRUE(pj.spooler.calls.empty());
  EXPECT_EQ(SpoolFlush(), 1);
  // Counts calls of every kind the recorder keeps in its list, so the flush must cause exactly one
  // spooler call and no second one for a remainder.
  EXPECT_EQ(pj.spooler.calls.size(), 1u);
  EXPECT_EQ(pj.spooler.StreamText(),
            "\x1B%-12345X@PJL SET PAPERTYPE = NORMAL ON\r\n"
            "@PJL SET DENSITY = 1\r\n"
            "@PJL SET TONERSAVE = OFF\r\n"
            "@PJL ENTER LANGUAGE = SMART\r\n"
            "$PJL JOB START\r\n"
            "$PJL RESOLUTION = 600\r\n"
            "$PJL COPIES = 1\r\n"
            "$PJL PAGE A4 AUTO\r\n"
            "$PJL BITMAP START\r\n"
            "$PJL COLOR CMYK K\r\n$PJL BITMAP START\r\n"
            "$PJL COLOR CMYK C\r\n$PJL BITMAP START\r\n"
            "$PJL COLOR CMYK M\r\n$PJL BITMAP START\r\n"
            "$PJL COLOR CMYK Y\r\n$PJL BITMAP START\r\n"
            "$PJL PRINT 4\r\n"
            "$PJL EOJ\r\n$PJL SYNC\r\n$PJL RELEASE 0 2047\r\n$PJL GARBAGE\r\n\x1B%-12345X\r\n");
}

// Covers the four writers that the job header test of the same name leaves out. The channel is
// shut before the first of them, so each must notice it by itself.
TEST(PjlPageHeader, ShutChannelWritesNothing) {
  PjlJob pj;
  pj.state().Spool.Open = 0;
  WritePageHeader();
  WritePlaneLine(true, 1);
  WritePageEnd();
  WriteJobTrailer();
  EXPECT_TRUE(pj.spooler.calls.empty());
  // The dropped text must not be counted as buffered either, or a later flush would have bytes to
  // send.
  EXPECT_EQ(pj.state().Spool.Buffered, 0u);
}

}  // namespace
}  // namespace tarn5
