// The stream reader: the model of well-formed streams, and every malformed case with the byte
// it is reported at.
#include "streamreader/stream_reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "streamreader/decode_report.h"
#include "streamreader/page_raster.h"
#include "tests/support/case_rng.h"
#include "tests/tools/decode_test_streams.h"

namespace tarn5::tools {
namespace {

using ::testing::HasSubstr;
using testing::kA4PageHeader;
using testing::kBlankRunPositions;
using testing::kColourJobHeader;
using testing::kMonoJobHeader;
using testing::kPageEnd;
using testing::kSecondPassHeader;
using testing::kTrailer;
using testing::PlaneLine;
using testing::StreamBuilder;

TEST(StreamReader, ColourPageHasFourPlanesWithTheirBlocks) {
  StreamBuilder s;
  s.Text(kColourJobHeader);
  // Every piece's position is noted just before it is written and compared later with the offset
  // the model gives it. This pattern runs through all the tests here.
  const std::size_t pageAt = s.size();
  s.Text(kA4PageHeader);
  std::size_t planeAt[4], blockAt[4];
  for (int p = 0; p < 4; ++p) {
    planeAt[p] = s.size();
    s.Text(PlaneLine(std::string("CMYK ") + "KCMY"[p]));
    blockAt[p] = s.size();
    // Each plane gets a different band number, 1 to 4, so a block attached to the wrong plane
    // would show.
    s.Block(uint16_t(p + 1), kMethodRunPositions, 8, 64, kBlankRunPositions);
  }
  const std::size_t endAt = s.size();
  s.Text(kPageEnd);
  const std::size_t trailerAt = s.size();
  s.Text(kTrailer);

  const StreamModel m = ReadStream(s.bytes);
  ASSERT_TRUE(m.ok()) << StreamSummary(m);
  EXPECT_EQ(m.size, s.size());
  ASSERT_EQ(m.jobs.size(), 1u);
  const StreamJob& job = m.jobs[0];
  EXPECT_EQ(job.offset, 0u);
  // The settings are the "@PJL" lines in stream order without their line ends. "$PJL JOB START",
  // which closes the header, is not among them.
  EXPECT_THAT(job.settings,
              ::testing::ElementsAre("@PJL SET PAPERTYPE = NORMAL ON", "@PJL SET DENSITY = 1",
                                     "@PJL SET TONERSAVE = OFF", "@PJL ENTER LANGUAGE = SMART"));
  EXPECT_FALSE(job.manualDuplex);
  EXPECT_TRUE(job.complete);
  EXPECT_EQ(job.trailerOffset, trailerAt);
  ASSERT_EQ(job.pages.size(), 1u);
  const StreamPage& page = job.pages[0];
  EXPECT_EQ(page.offset, pageAt);
  EXPECT_TRUE(page.complete);
  EXPECT_EQ(page.endOffset, endAt);
  EXPECT_EQ(page.resolution, 600);
  EXPECT_EQ(page.copies, 1);
  EXPECT_EQ(page.paper, "A4");
  EXPECT_EQ(page.paperIndex, 5);
  EXPECT_EQ(page.source, "AUTO");
  ASSERT_EQ(page.planes.size(), 4u);
  for (int p = 0; p < 4; ++p) {
    const StreamPlane& plane = page.planes[p];
    EXPECT_EQ(plane.letter, "KCMY"[p]);
    EXPECT_FALSE(plane.implicit);
    EXPECT_FALSE(plane.mono);
    EXPECT_EQ(plane.offset, planeAt[p]);
    ASSERT_EQ(plane.blocks.size(), 1u);
    const RasterBlock& b = plane.blocks[0];
    EXPECT_EQ(b.offset, blockAt[p]);
    EXPECT_EQ(b.band, p + 1);
    EXPECT_EQ(b.method, kMethodRunPositions);
    EXPECT_EQ(b.rows, 8);
    EXPECT_EQ(b.widthDots, 64);
    // Counts the payload alone, without the 12 header bytes in front of it.
    EXPECT_EQ(b.payloadLength, 4u);
    EXPECT_TRUE(b.usable);
  }
  EXPECT_EQ(m.PageCount(), 1u);
  EXPECT_EQ(m.BlockCount(), 4u);
}

TEST(StreamReader, MonochromePageAndPosterTileBlocksFormOneImplicitPlane) {
  // Without plane lines the blocks of all planes follow the page header; each restart of the
  // band order begins the next plane's blocks.
  StreamBuilder s;
  s.Text(kMonoJobHeader).Text(kA4PageHeader);
  const std::size_t firstBlock = s.size();
  // The band number falls after 3, 4 and 7, which splits the list into runs: 0 3, 1 4, 0 7 and 2.
  // Those are sequences 0, 1, 2 and 3.
  const uint16_t bands[] = {0, 3, 1, 4, 0, 7, 2};
  for (uint16_t band : bands) s.Block(band, kMethodRunPositions, 4, 32, kBlankRunPositions);
  s.Text(kPageEnd).Text(kTrailer);

  const StreamModel m = ReadStream(s.bytes);
  ASSERT_TRUE(m.ok()) << StreamSummary(m);
  ASSERT_EQ(m.jobs.size(), 1u);
  EXPECT_EQ(m.jobs[0].settings.size(), 9u);
  const StreamPage& page = m.jobs[0].pages.at(0);
  ASSERT_EQ(page.planes.size(), 1u);
  const StreamPlane& plane = page.planes[0];
  EXPECT_TRUE(plane.implicit);
  EXPECT_EQ(plane.letter, 'K');
  // With no plane line to point at, an implicit plane is placed at its first block.
  EXPECT_EQ(plane.offset, firstBlock);
  ASSERT_EQ(plane.blocks.size(), 7u);
  const uint8_t sequences[] = {0, 0, 1, 1, 2, 2, 3};
  for (std::size_t i = 0; i < 7; ++i) {
    EXPECT_EQ(plane.blocks[i].band, bands[i]) << i;
    EXPECT_EQ(plane.blocks[i].sequence, sequences[i]) << i;
  }
}

TEST(StreamReader, OneSpoolerJobHoldsTwoPjlJobsAndASecondPass) {
  StreamBuilder s;
  s.Text(kColourJobHeader).Text(kA4PageHeader).Text(PlaneLine("MONO K")).Text(kPageEnd);
  s.Text(kTrailer);
  // Right behind the first trailer, where the exit sequence of the second job begins.
  const std::size_t secondAt = s.size();
  // The blank side that manual duplex adds: a page header followed by the page end.
  s.Text(kSecondPassHeader)
      .Text("$PJL RESOLUTION = 600\r\n$PJL COPIES = 1\r\n$PJL PAGE A4 MANUAL\r\n")
      .Text("$PJL BITMAP START\r\n")
      .Text(kPageEnd)
      .Text(kTrailer);

  const StreamModel m = ReadStream(s.bytes);
  ASSERT_TRUE(m.ok()) << StreamSummary(m);
  ASSERT_EQ(m.jobs.size(), 2u);
  EXPECT_FALSE(m.jobs[0].manualDuplex);
  ASSERT_EQ(m.jobs[0].pages.size(), 1u);
  ASSERT_EQ(m.jobs[0].pages[0].planes.size(), 1u);
  EXPECT_TRUE(m.jobs[0].pages[0].planes[0].mono);
  // A plane line with no blocks after it still makes a plane, an empty one. The blank side in the
  // second job has no plane line either, so its page has no planes at all.
  EXPECT_TRUE(m.jobs[0].pages[0].planes[0].blocks.empty());
  EXPECT_EQ(m.jobs[1].offset, secondAt);
  EXPECT_TRUE(m.jobs[1].manualDuplex);
  EXPECT_TRUE(m.jobs[1].complete);
  ASSERT_EQ(m.jobs[1].pages.size(), 1u);
  EXPECT_EQ(m.jobs[1].pages[0].source, "MANUAL");
  EXPECT_TRUE(m.jobs[1].pages[0].planes.empty());
}

TEST(StreamReader, PageHeaderValues) {
  // The first three are pasted into the header as text, the rest are what the reader should make
  // of them. Copies are a signed 16-bit number, so both -32768 and 32767 are read without
  // complaint, as are the custom sizes 0 and 65535.
  struct Case {
    const char* resolution;
    const char* copies;
    const char* page;
    int wantResolution, wantCopies;
    const char* wantPaper;
    int wantIndex;
    // Only CUSTOM carries a size of its own; for a named paper both values stay 0.
    uint16_t wantWidth, wantHeight;
    const char* wantSource;
  } cases[] = {
      {"300", "1", "LETTER AUTO", 300, 1, "LETTER", 1, 0, 0, "AUTO"},
      {"1200", "-2", "LEGAL MANUAL", 1200, -2, "LEGAL", 2, 0, 0, "MANUAL"},
      {"600", "32767", "EXECUTIVE FIRST", 600, 32767, "EXECUTIVE", 3, 0, 0, "FIRST"},
      {"600", "-32768", "FOLIO SECOND", 600, -32768, "FOLIO", 4, 0, 0, "SECOND"},
      {"600", "0", "JISB5 AUTO", 600, 0, "JISB5", 6, 0, 0, "AUTO"},
      {"600", "1", "A5 AUTO", 600, 1, "A5", 7, 0, 0, "AUTO"},
      {"600", "1", "COM10 AUTO", 600, 1, "COM10", 8, 0, 0, "AUTO"},
      {"600", "1", "MONARCH AUTO", 600, 1, "MONARCH", 9, 0, 0, "AUTO"},
      {"600", "1", "DL AUTO", 600, 1, "DL", 10, 0, 0, "AUTO"},
      {"600", "1", "C5 AUTO", 600, 1, "C5", 11, 0, 0, "AUTO"},
      {"600", "1", "C6 AUTO", 600, 1, "C6", 12, 0, 0, "AUTO"},
      {"600", "1", "B5 AUTO", 600, 1, "B5", 13, 0, 0, "AUTO"},
      {"600", "1", "CUSTOM 4900 8200 MANUAL", 600, 1, "CUSTOM", 14, 4900, 8200, "MANUAL"},
      {"600", "1", "CUSTOM 0 65535 AUTO", 600, 1, "CUSTOM", 14, 0, 65535, "AUTO"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    StreamBuilder s;
    s.Text(kColourJobHeader)
        .Text(std::string("$PJL RESOLUTION = ") + c.resolution + "\r\n")
        .Text(std::string("$PJL COPIES = ") + c.copies + "\r\n")
        .Text(std::string("$PJL PAGE ") + c.page + "\r\n$PJL BITMAP START\r\n")
        .Text(kPageEnd)
        .Text(kTrailer);
    const StreamModel m = ReadStream(s.bytes);
    ASSERT_TRUE(m.ok()) << StreamSummary(m);
    const StreamPage& p = m.jobs.at(0).pages.at(0);
    EXPECT_EQ(p.resolution, c.wantResolution);
    EXPECT_EQ(p.copies, c.wantCopies);
    EXPECT_EQ(p.paper, c.wantPaper);
    EXPECT_EQ(p.paperIndex, c.wantIndex);
    EXPECT_EQ(p.customWidth, c.wantWidth);
    EXPECT_EQ(p.customHeight, c.wantHeight);
    EXPECT_EQ(p.source, c.wantSource);
  }
}

// Each case builds a stream and returns the offset its first error is expected at. Cases
// whose fault lies inside a well-framed piece go on to a normal end, which the reader reaches.
struct MalformedCase {
  const char* name;
  // Returns the offset taken just before the faulty piece, or further on where the reader reports
  // a single byte or the end of the stream.
  std::function<std::size_t(StreamBuilder&)> build;
  const char* reason;
  // True when the last job is still read to the end of its trailer. Such a case must also give
  // exactly one error, so one fault may not cause others.
  bool readsOn;
};

// Leaves the stream at the point where the first block of plane K is due.
void ColourPlane(StreamBuilder& s) {
  s.Text(kColourJobHeader).Text(kA4PageHeader).Text(PlaneLine("CMYK K"));
}
// To be called before the faulty piece is added, since it gives the end of what has been written
// so far.
std::size_t Here(StreamBuilder& s) { return s.size(); }
void Finish(StreamBuilder& s) { s.Text(kPageEnd).Text(kTrailer); }
// The defaults give every block the same 8 rows x 32 dots, because the bands of a page must agree
// in size. A case that changes one of them does so to cause an error.
void Blank(StreamBuilder& s, uint16_t band, uint16_t rows = 8, uint16_t width = 32) {
  s.Block(band, kMethodRunPositions, rows, width, kBlankRunPositions);
}

// clang-format off
const MalformedCase kMalformed[] = {
    {"empty stream", [](StreamBuilder&) -> std::size_t { return 0; }, "the stream is empty",
     false},
    {"text before the first job",
     [](StreamBuilder& s) -> std::size_t {
       s.Text("hello\r\n").Text(kColourJobHeader);
       return 0;
     },
     "expected the exit sequence", false},
    {"exit sequence cut short",
     [](StreamBuilder& s) -> std::size_t {
       s.Text("\x1B%-12");
       return 0;
     },
     "the stream ends inside an exit sequence", false},
    {"stream ends inside a PJL command word",
     [](StreamBuilder& s) {
       s.Text(kColourJobHeader);
       const std::size_t at = Here(s);
       // Too short to be recognised as "$PJL", it is still reported as a cut line and not as an
       // unknown piece.
       s.Text("$PJ");
       return at;
     },
     "the stream ends inside a PJL line", false},
    {"cut in a block header",
     [](StreamBuilder& s) {
       ColourPlane(s);
       const std::size_t at = Here(s);
       // Five bytes of a header that needs twelve. The error points at the start of the header,
       // not at the place where the data runs out.
       s.Bytes({0, 0, 0, 12, 0});
       return at;
     },
     "raster block header is cut short (5 of 12 bytes)", false},
    {"block length past the end",
     [](StreamBuilder& s) {
       ColourPlane(s);
       const std::size_t at = Here(s);
       // The length covers 8 header bytes and the payload. This one promises 100 payload bytes,
       // but only 4 follow and the stream ends.
       s.Header(8 + 100, 0, kMethodRunPositions, 0, 8, 32).Bytes(kBlankRunPositions);
       return at;
     },
     "raster block length runs past the end of the stream", false},
    {"block length below its header",
     [](StreamBuilder& s) {
       ColourPlane(s);
       const std::size_t at = Here(s);
       // A length below the 8 header bytes it must include leaves no way to tell where the next
       // piece starts. Reading stops here, although a normal page end and trailer follow.
       s.Header(7, 0, kMethodRunPositions, 0, 8, 32).Bytes(kBlankRunPositions);
       Finish(s);
       return at;
     },
     "raster block length 7 is less than its 8 header bytes", false},
    {"unknown method",
     [](StreamBuilder& s) {
       ColourPlane(s);
       const std::size_t at = Here(s);
       // The length is right, so the reader can step over the block. The good block and the normal
       // end that follow show that it does.
       s.Block(0, 7, 8, 32, kBlankRunPositions);
       Blank(s, 1);
       Finish(s);
       return at;
     },
     "unknown band method 7", true},
    {"reserved header byte set",
     [](StreamBuilder& s) {
       ColourPlane(s);
       const std::size_t at = Here(s);
       // The length 12 is correct, 8 header bytes and 4 of payload, so the nonzero byte is the
       // only fault and reading goes on.
       s.Header(12, 0, kMethodRunPositions, 1, 8, 32).Bytes(kBlankRunPositions);
       Finish(s);
       return at;
     },
     "raster block byte 7 is 0x01, not 0", true},
    {"payload not a multiple of 4",
     [](StreamBuilder& s) {
       ColourPlane(s);
       const std::size_t at = Here(s);
       s.Block(0, kMethodRunPositions, 8, 32, {0, 0, 0, 0, 0, 0});
       Finish(s);
       return at;
     },
     "raster block payload of 6 bytes is not a multiple of 4", true},
    {"method 4 payload that does not decode",
     [](StreamBuilder& s) {
       ColourPlane(s);
       const std::size_t at = Here(s);
       s.Block(0, kMethodRunPositions, 8, 32, {0, 1, 0, 0});
       Finish(s);
       return at;
     },
     "raster block payload does not decode as method 4 (run positions)", true},
    {"method 6 run past the row's end",
     [](StreamBuilder& s) {
       ColourPlane(s);
       const std::size_t at = Here(s);
       s.Block(0, kMethodByteRuns, 1, 32, {0x40, 0xAA, 0, 0});
       Finish(s);
       return at;
     },
     "raster block payload does not decode as method 6 (byte runs)", true},
    {"method 16 code 0xFD",
     [](StreamBuilder& s) {
       ColourPlane(s);
       const std::size_t at = Here(s);
       s.Block(0, kMethodColumnWords, 1, 32, {0xFD, 0xFF, 0, 0});
       Finish(s);
       return at;
     },
     "raster block payload does not decode as method 16 (column words)", true},
    {"empty payload",
     [](StreamBuilder& s) {
       ColourPlane(s);
       const std::size_t at = Here(s);
       // Zero is a multiple of 4, so an empty payload passes the length check and is only refused
       // when it is decoded.
       s.Block(0, kMethodColumnWords, 1, 32, {});
       Finish(s);
       return at;
     },
     "does not decode as method 16", true},
    {"no rows",
     [](StreamBuilder& s) {
       ColourPlane(s);
       const std::size_t at = Here(s);
       Blank(s, 0, 0, 32);
       Finish(s);
       return at;
     },
     "raster block has no rows", true},
    {"width not whole words",
     [](StreamBuilder& s) {
       ColourPlane(s);
       const std::size_t at = Here(s);
       // 100 dots are three words of 32 and 4 dots over.
       Blank(s, 0, 8, 100);
       Finish(s);
       return at;
     },
     "band width of 100 dots is not a whole number of 32-dot words", true},
    {"band larger than any band",
     [](StreamBuilder& s) {
       ColourPlane(s);
       const std::size_t at = Here(s);
       // 65504 is 2047 * 32, so the width itself is allowed. The band would need 65535 * 8188 =
       // 536600580 bytes, far more than the limit named in the message.
       Blank(s, 0, 65535, 65504);
       Finish(s);
       return at;
     },
     "band of 65535 rows x 65504 dots is larger than the 4194304 bytes a band may have", true},
    {"band below the tallest page",
     [](StreamBuilder& s) {
       ColourPlane(s);
       const std::size_t at = Here(s);
       // Bands are counted from 0, so band 600 ends at row 601 * 128 = 76928. The band is small;
       // only its position is at fault.
       Blank(s, 600, 128, 32);
       Finish(s);
       return at;
     },
     "band 600 of 128 rows ends at row 76928, below the 65535 rows a page can hold", true},
    {"bands out of order",
     [](StreamBuilder& s) {
       ColourPlane(s);
       Blank(s, 3);
       // Taken after the first band 3, because the second one is at fault. Below a plane line the
       // numbers must rise strictly, so even a repeat is an error. Without plane lines the same
       // repeat would begin the next plane.
       const std::size_t at = Here(s);
       Blank(s, 3);
       Finish(s);
       return at;
     },
     "band 3 follows band 3: a plane's bands go in increasing order", true},
    {"band geometry changes within a page",
     [](StreamBuilder& s) {
       ColourPlane(s);
       Blank(s, 0, 8, 32);
       // The plane line shows that the band size is fixed for the whole page and not for each
       // plane: the K band sets 8 rows, and the first C band is held to it.
       s.Text(PlaneLine("CMYK C"));
       const std::size_t at = Here(s);
       Blank(s, 1, 16, 32);
       Finish(s);
       return at;
     },
     "band of 16 rows x 32 dots does not match the page's bands of 8 rows x 32 dots", true},
    {"fifth plane of blocks without plane lines",
     [](StreamBuilder& s) {
       s.Text(kMonoJobHeader).Text(kA4PageHeader);
       // Four blocks of band 0 are three restarts and fill the four planes a page may have. The
       // next one is the fourth restart.
       for (int i = 0; i < 4; ++i) Blank(s, 0);
       const std::size_t at = Here(s);
       Blank(s, 0);
       Finish(s);
       return at;
     },
     "the band order restarts a fourth time", true},
    {"garbage where a PJL line should be, after blocks",
     [](StreamBuilder& s) {
       ColourPlane(s);
       Blank(s, 0);
       const std::size_t at = Here(s);
       // The message quotes what was found with its unprintable bytes spelled out, so the line end
       // appears as \x0D\x0A. The escape here ends at the g, which is not a hex digit.
       s.Text("\x01garbage\r\n");
       return at;
     },
     "expected a raster block, a plane line (\"$PJL COLOR \") or the page end (\"$PJL PRINT 4\"),"
     " found \"\\x01garbage\\x0D\\x0A\"",
     false},
    {"garbage where a page header should be",
     [](StreamBuilder& s) {
       s.Text(kColourJobHeader);
       const std::size_t at = Here(s);
       s.Text("hello\r\n");
       return at;
     },
     "expected a page header (\"$PJL RESOLUTION = \") or the job trailer (\"$PJL EOJ\"), found",
     false},
    {"unexpected PJL line where a page header should be",
     [](StreamBuilder& s) {
       s.Text(kColourJobHeader);
       const std::size_t at = Here(s);
       s.Text("$PJL PRINT 4\r\n");
       return at;
     },
     "found \"$PJL PRINT 4\"", false},
    {"control byte inside a PJL line",
     [](StreamBuilder& s) {
       s.Text(kColourJobHeader).Text("$PJL RESOL");
       // A forbidden byte is reported at its own position, here in the middle of the line, while a
       // line that is wrong as a whole is reported at its start.
       const std::size_t at = Here(s);
       s.Text("\x07UTION = 600\r\n");
       return at;
     },
     "byte 0x07 inside a PJL line", false},
    {"CR without LF",
     [](StreamBuilder& s) {
       s.Text(kColourJobHeader).Text("$PJL EOJ\r");
       // The offset is that of the X (0x58), the byte standing where LF should be, and not that of
       // the CR.
       const std::size_t at = Here(s);
       s.Text("X\n");
       return at;
     },
     "byte 0x58 follows CR in a PJL line, not LF", false},
    {"line longer than its piece",
     [](StreamBuilder& s) -> std::size_t {
       s.Text("\x1B%-12345X@PJL SET ").Text(std::string(600, 'A')).Text("\r\n");
       // The long line starts right after the 9 bytes of the exit sequence, and the error is
       // placed at its start, not at the byte where the limit is passed.
       return 9;
     },
     "PJL line has no CR LF within 512 bytes", false},
    {"stream ends inside a PJL line",
     [](StreamBuilder& s) {
       s.Text(kColourJobHeader);
       const std::size_t at = Here(s);
       // An unfinished line is reported where it starts. The two cases after this one end between
       // pieces, so their errors are placed at the end of the stream.
       s.Text("$PJL RESOLUTION = 6");
       return at;
     },
     "the stream ends inside a PJL line", false},
    {"stream ends inside a page",
     [](StreamBuilder& s) {
       ColourPlane(s);
       Blank(s, 0);
       return Here(s);
     },
     "the stream ends inside a page (no \"$PJL PRINT 4\")", false},
    {"stream ends before the trailer",
     [](StreamBuilder& s) {
       ColourPlane(s);
       s.Text(kPageEnd);
       return Here(s);
     },
     "the stream ends where a page header", false},
    {"trailer out of order",
     [](StreamBuilder& s) {
       ColourPlane(s);
       s.Text(kPageEnd).Text("$PJL EOJ\r\n");
       // The trailer's lines are checked one at a time in a fixed order. "$PJL EOJ" has been
       // accepted by now, so the error belongs to the line after it.
       const std::size_t at = Here(s);
       s.Text("$PJL GARBAGE\r\n$PJL SYNC\r\n");
       return at;
     },
     "expected \"$PJL SYNC\" in the job trailer, found \"$PJL GARBAGE\"", false},
    {"copies line missing",
     [](StreamBuilder& s) {
       s.Text(kColourJobHeader).Text("$PJL RESOLUTION = 600\r\n");
       // Resolution, copies and page must come in this order. A missing line breaks the framing
       // and ends the reading, unlike the wrong values in the cases below.
       const std::size_t at = Here(s);
       s.Text("$PJL PAGE A4 AUTO\r\n");
       return at;
     },
     "expected \"$PJL COPIES = \" after the resolution line", false},
    {"unknown resolution",
     [](StreamBuilder& s) {
       s.Text(kColourJobHeader);
       const std::size_t at = Here(s);
       // The line has its place and its form, only the value is unknown, so the reader notes it
       // and goes on to the trailer.
       s.Text("$PJL RESOLUTION = 720\r\n$PJL COPIES = 1\r\n$PJL PAGE A4 AUTO\r\n")
           .Text("$PJL BITMAP START\r\n");
       Finish(s);
       return at;
     },
     "resolution \"720\" is not 300, 600 or 1200", true},
    {"copies beyond 16 bits",
     [](StreamBuilder& s) {
       s.Text(kColourJobHeader).Text("$PJL RESOLUTION = 600\r\n");
       const std::size_t at = Here(s);
       // 40000 is above 32767, the largest signed 16-bit number. The error is placed at the copies
       // line, not at the start of the page header.
       s.Text("$PJL COPIES = 40000\r\n$PJL PAGE A4 AUTO\r\n$PJL BITMAP START\r\n");
       Finish(s);
       return at;
     },
     "copies \"40000\" is not a 16-bit number", true},
    {"unknown paper",
     [](StreamBuilder& s) {
       s.Text(kColourJobHeader).Text("$PJL RESOLUTION = 600\r\n$PJL COPIES = 1\r\n");
       const std::size_t at = Here(s);
       s.Text("$PJL PAGE A3 AUTO\r\n$PJL BITMAP START\r\n");
       Finish(s);
       return at;
     },
     "unknown paper \"A3\"", true},
    {"custom paper without its size",
     [](StreamBuilder& s) {
       s.Text(kColourJobHeader).Text("$PJL RESOLUTION = 600\r\n$PJL COPIES = 1\r\n");
       const std::size_t at = Here(s);
       // Two numbers are due after CUSTOM. With one missing, the source word slips into the second
       // place, which is why the message quotes "4900 AUTO".
       s.Text("$PJL PAGE CUSTOM 4900 AUTO\r\n$PJL BITMAP START\r\n");
       Finish(s);
       return at;
     },
     "custom paper size \"4900 AUTO\" is not two 16-bit numbers", true},
    {"unknown paper source",
     [](StreamBuilder& s) {
       s.Text(kColourJobHeader).Text("$PJL RESOLUTION = 600\r\n$PJL COPIES = 1\r\n");
       const std::size_t at = Here(s);
       s.Text("$PJL PAGE A4 TRAY9\r\n$PJL BITMAP START\r\n");
       Finish(s);
       return at;
     },
     "unknown paper source \"TRAY9\"", true},
    {"plane line after blocks that had none",
     [](StreamBuilder& s) {
       s.Text(kColourJobHeader).Text(kA4PageHeader);
       // This block has already opened an implicit plane, so the plane line after it contradicts
       // the form the page has taken.
       Blank(s, 0);
       const std::size_t at = Here(s);
       s.Text(PlaneLine("CMYK C"));
       Finish(s);
       return at;
     },
     "plane line after raster blocks that had none", true},
    {"plane twice on a page",
     [](StreamBuilder& s) {
       ColourPlane(s);
       const std::size_t at = Here(s);
       s.Text(PlaneLine("CMYK K"));
       Finish(s);
       return at;
     },
     "plane K appears twice on the page", true},
    {"MONO K beside CMYK planes",
     [](StreamBuilder& s) {
       s.Text(kColourJobHeader).Text(kA4PageHeader).Text(PlaneLine("MONO K"));
       // Taken between the two plane lines: MONO K is fine on its own, and the CMYK line after it
       // makes the mixture.
       const std::size_t at = Here(s);
       s.Text(PlaneLine("CMYK C"));
       Finish(s);
       return at;
     },
     "a page has either one \"MONO K\" plane or \"CMYK\" planes", true},
    {"unknown plane line",
     [](StreamBuilder& s) {
       s.Text(kColourJobHeader).Text(kA4PageHeader);
       const std::size_t at = Here(s);
       // No normal end is added, because an unknown plane line stops the reading, whereas an
       // unknown paper or source does not.
       s.Text(PlaneLine("RGB R"));
       return at;
     },
     "unknown plane line \"$PJL COLOR RGB R\"", false},
    {"job without its language line",
     [](StreamBuilder& s) {
       s.Text("\x1B%-12345X@PJL SET DENSITY = 1\r\n");
       // The missing language line is only noticed when "$PJL JOB START" closes the header, so the
       // error is placed there. The page after it is still read.
       const std::size_t at = Here(s);
       s.Text("$PJL JOB START\r\n").Text(kA4PageHeader);
       Finish(s);
       return at;
     },
     "the job starts without \"@PJL ENTER LANGUAGE = SMART\"", true},
    {"printer command in the job header",
     [](StreamBuilder& s) {
       s.Text("\x1B%-12345X@PJL ENTER LANGUAGE = SMART\r\n");
       const std::size_t at = Here(s);
       s.Text("$PJL EOJ\r\n");
       return at;
     },
     "expected an \"@PJL\" setting or \"$PJL JOB START\" in the job header", false},
    {"garbage after the last job",
     [](StreamBuilder& s) {
       ColourPlane(s);
       Finish(s);
       const std::size_t at = Here(s);
       // The case counts as read on because the job before the garbage had already been completed
       // by its trailer.
       s.Bytes({0, 0, 0, 0});
       return at;
     },
     "expected the exit sequence \"<ESC>%-12345X\" that opens a job, found \"\\x00\\x00\\x00\\x00\"",
     true},
};
// clang-format on

TEST(StreamReader, MalformedStreamsAreReportedAtTheirOffset) {
  for (const MalformedCase& c : kMalformed) {
    SCOPED_TRACE(c.name);
    StreamBuilder s;
    const std::size_t at = c.build(s);
    const StreamModel m = ReadStream(s.bytes);
    // Asserted, because the lines below read errors[0].
    ASSERT_FALSE(m.errors.empty()) << StreamSummary(m);
    EXPECT_EQ(m.errors[0].offset, at) << StreamSummary(m);
    EXPECT_THAT(m.errors[0].reason, HasSubstr(c.reason));
    // An empty stream gives no job at all, so the list is tested before its last entry is looked
    // at.
    const bool reachedTheEnd = !m.jobs.empty() && m.jobs.back().complete;
    EXPECT_EQ(reachedTheEnd, c.readsOn) << StreamSummary(m);
    if (c.readsOn) {
      EXPECT_EQ(m.errors.size(), 1u) << StreamSummary(m);
    }
  }
}

TEST(StreamReader, BlocksWithErrorsAreKeptButNotUsable) {
  StreamBuilder s;
  ColourPlane(s);
  Blank(s, 0);
  // The only fault is the method number 9. The block keeps its place in the list, so bands and
  // blocks still match the stream, and `usable` tells a later step to leave it out.
  s.Block(1, 9, 8, 32, kBlankRunPositions);
  Blank(s, 2);
  Finish(s);
  const StreamModel m = ReadStream(s.bytes);
  ASSERT_EQ(m.errors.size(), 1u);
  const auto& blocks = m.jobs.at(0).pages.at(0).planes.at(0).blocks;
  ASSERT_EQ(blocks.size(), 3u);
  EXPECT_TRUE(blocks[0].usable);
  EXPECT_FALSE(blocks[1].usable);
  EXPECT_TRUE(blocks[2].usable);
}

TEST(StreamReader, ReadingStopsAfterTooManyErrors) {
  StreamBuilder s;
  ColourPlane(s);
  // Each block is an error of its own, ten more than the reader accepts. The list then ends with
  // one closing note, which makes kMaxErrors + 1, and the trailer is never reached.
  for (std::size_t i = 0; i < kMaxErrors + 10; ++i) s.Block(0, 9, 8, 32, kBlankRunPositions);
  Finish(s);
  const StreamModel m = ReadStream(s.bytes);
  ASSERT_EQ(m.errors.size(), kMaxErrors + 1);
  EXPECT_THAT(m.errors.back().reason, HasSubstr("too many errors"));
  EXPECT_FALSE(m.jobs.at(0).complete);
}

TEST(StreamReader, SummaryHasOneLinePerPieceAndBlock) {
  StreamBuilder s;
  s.Text(kColourJobHeader).Text(kA4PageHeader).Text(PlaneLine("CMYK K"));
  Blank(s, 0);
  // Eight rows of four 0xFF bytes, each one short run.
  std::vector<uint8_t> black;
  // Two bytes code one row of 32 dots, so the eight rows come to the 16 payload bytes listed
  // below, a multiple of 4 as the format asks.
  for (int row = 0; row < 8; ++row) black.insert(black.end(), {0x7D, 0xFF});
  s.Block(2, kMethodByteRuns, 8, 32, black);
  s.Text(PlaneLine("CMYK C"));
  const std::size_t bad = s.size();
  s.Block(0, 7, 8, 32, kBlankRunPositions);
  Finish(s);
  s.Text(kMonoJobHeader).Text(kA4PageHeader);
  Blank(s, 1);
  // Going back from band 1 to band 0 starts a second run, which the summary lists as "run 2". The
  // first run carries no number, and blocks without a plane line carry no letter.
  Blank(s, 0);
  Finish(s);
  // The error line is expected directly after the piece it belongs to, and the listing then goes
  // on.
  const std::string want =
      "<ESC>%-12345X\n"
      "@PJL SET PAPERTYPE = NORMAL ON\n"
      "@PJL SET DENSITY = 1\n"
      "@PJL SET TONERSAVE = OFF\n"
      "@PJL ENTER LANGUAGE = SMART\n"
      "$PJL JOB START\n"
      "$PJL RESOLUTION = 600\n"
      "$PJL COPIES = 1\n"
      "$PJL PAGE A4 AUTO\n"
      "$PJL BITMAP START\n"
      "$PJL COLOR CMYK K\n"
      "$PJL BITMAP START\n"
      "  block K band 0 method 4: 8 rows x 32 dots, 4 payload bytes\n"
      "  block K band 2 method 6: 8 rows x 32 dots, 16 payload bytes\n"
      "$PJL COLOR CMYK C\n"
      "$PJL BITMAP START\n"
      "  block C band 0 method 7: 8 rows x 32 dots, 4 payload bytes\n"
      "error at byte " +
      std::to_string(bad) +
      ": unknown band method 7\n"
      "$PJL PRINT 4\n"
      "$PJL EOJ\n"
      "$PJL SYNC\n"
      "$PJL RELEASE 0 2047\n"
      "$PJL GARBAGE\n"
      "<ESC>%-12345X<CR><LF>\n"
      "<ESC>%-12345X\n"
      "@PJL SET PAPERTYPE = NORMAL\n"
      "@PJL DEFAULT TIMEOUT = 0\n"
      "@PJL SET DENSITY = 3\n"
      "@PJL SET ECONOMODE = OFF\n"
      "@PJL SET RET = OFF\n"
      "@PJL SET JAMRECOVERY = OFF\n"
      "@PJL SET REPRINT = OFF\n"
      "@PJL SET ALTITUDE = LOW\n"
      "@PJL ENTER LANGUAGE = SMART\n"
      "$PJL JOB START\n"
      "$PJL RESOLUTION = 600\n"
      "$PJL COPIES = 1\n"
      "$PJL PAGE A4 AUTO\n"
      "$PJL BITMAP START\n"
      "  block band 1 method 4: 8 rows x 32 dots, 4 payload bytes\n"
      "  block run 2 band 0 method 4: 8 rows x 32 dots, 4 payload bytes\n"
      "$PJL PRINT 4\n"
      "$PJL EOJ\n"
      "$PJL SYNC\n"
      "$PJL RELEASE 0 2047\n"
      "$PJL GARBAGE\n"
      "<ESC>%-12345X<CR><LF>\n";
  EXPECT_EQ(StreamSummary(s.bytes), want);
}

// ---------------------------------------------------------------------------------------------
// Reading in pieces.

// Pulls `stream` in pieces whose sizes `size()` chooses.
StreamPull PiecesOf(const std::vector<uint8_t>& stream, std::function<std::size_t()> size) {
  // The position is shared and not held by value, so copies of the returned function go on from
  // the same place. The stream is captured by reference and must outlive them all.
  auto at = std::make_shared<std::size_t>(0);
  return [&stream, size, at](std::span<uint8_t> into) -> int64_t {
    // The smallest of the room offered, the size asked for and what is left. At the end this gives
    // 0, which tells the reader to stop, so `size` itself must return at least 1.
    const std::size_t n = std::min({into.size(), size(), stream.size() - *at});
    std::copy_n(stream.begin() + std::ptrdiff_t(*at), n, into.begin());
    *at += n;
    return int64_t(n);
  };
}

// Everything a reading gives: the listings, and each page rebuilt from its kept payloads.
struct Reading {
  std::string text, json, summary;
  // One entry for each page, with its rebuild error at the same index in `pageErrors`.
  std::vector<PageRaster> pages;
  std::vector<std::string> pageErrors;
};

Reading ReadInPieces(const StreamPull& pull) {
  Reading r;
  StreamModel m;
  ReadOptions options;
  // The rebuild in the sink works from the kept payloads, since no whole stream is at hand when
  // reading in pieces.
  options.keepPayloads = true;
  const PageSink sink = [&](const StreamPage& page, const PagePayloads& payloads) {
    r.pages.emplace_back();
    r.pageErrors.emplace_back();
    // Each page is rebuilt during the sink's own call, from the payloads handed to it for that
    // page.
    RebuildPage(payloads, page, r.pages.back(), &r.pageErrors.back());
  };
  EXPECT_TRUE(ReadStreamFrom(pull, options, m, sink));
  r.text = DecodeReportText(m, "s.prn");
  r.json = DecodeReportJson(m, "s.prn");
  r.summary = StreamSummary(m);
  return r;
}

// The reference that the piecewise readings are compared with. It holds the whole stream and
// rebuilds each page from those bytes afterwards, so the two ways share neither the delivery of
// data nor the source of the payloads.
Reading ReadWhole(const std::vector<uint8_t>& stream) {
  Reading r;
  const StreamModel m = ReadStream(stream);
  for (const StreamJob& job : m.jobs)
    for (const StreamPage& page : job.pages) {
      r.pages.emplace_back();
      r.pageErrors.emplace_back();
      RebuildPage(stream, page, r.pages.back(), &r.pageErrors.back());
    }
  r.text = DecodeReportText(m, "s.prn");
  r.json = DecodeReportJson(m, "s.prn");
  r.summary = StreamSummary(m);
  return r;
}

void ExpectSameReading(const Reading& got, const Reading& want) {
  EXPECT_EQ(got.text, want.text);
  EXPECT_EQ(got.json, want.json);
  EXPECT_EQ(got.summary, want.summary);
  // Asserted, like the plane count below, because the loops index both readings by the size of the
  // wanted one.
  ASSERT_EQ(got.pages.size(), want.pages.size());
  for (std::size_t i = 0; i < want.pages.size(); ++i) {
    SCOPED_TRACE("page " + std::to_string(i + 1));
    EXPECT_EQ(got.pageErrors[i], want.pageErrors[i]);
    EXPECT_EQ(got.pages[i].rows, want.pages[i].rows);
    EXPECT_EQ(got.pages[i].bytesPerRow, want.pages[i].bytesPerRow);
    ASSERT_EQ(got.pages[i].planes.size(), want.pages[i].planes.size());
    for (std::size_t p = 0; p < want.pages[i].planes.size(); ++p) {
      EXPECT_EQ(got.pages[i].planes[p].letter, want.pages[i].planes[p].letter);
      // Compared inside EXPECT_TRUE so that a difference does not print two whole bitmaps; the
      // plane number is enough.
      EXPECT_TRUE(got.pages[i].planes[p].bits == want.pages[i].planes[p].bits) << "plane " << p;
    }
  }
}

// A colour page and a monochrome page with ink in several bands, encoded by every method.
std::vector<uint8_t> InkedStream() {
  // A fixed seed makes the same stream on every run, so a failing piece size can be tried again.
  testing::CaseRng rng{7};
  auto band = [&](uint16_t rows, uint16_t bytes) {
    std::vector<uint8_t> b(std::size_t(rows) * bytes);
    for (uint8_t& v : b) v = rng.Chance(3) ? uint8_t(rng.Next()) : 0;
    return b;
  };
  StreamBuilder s;
  s.Text(kColourJobHeader).Text(kA4PageHeader);
  for (const char* letter : {"K", "C", "M", "Y"}) {
    s.Text(PlaneLine(std::string("CMYK ") + letter));
    // Bands 1, 3 and 5, each coded by a different method. The missing bands between them leave
    // rows that the rebuild has to keep blank.
    for (uint16_t i = 0; i < 3; ++i) {
      const uint8_t methods[] = {kMethodRunPositions, kMethodByteRuns, kMethodColumnWords};
      // A method may be unable to code the band, and byte runs then take its place. The second
      // call of `band` draws new bytes, so the fallback carries different ink, which does no harm
      // since both readings see the same stream.
      if (!s.EncodedBlock(uint16_t(2 * i + 1), methods[i], band(16, 596), 16, 596))
        s.EncodedBlock(uint16_t(2 * i + 1), kMethodByteRuns, band(16, 596), 16, 596);
    }
  }
  s.Text(kPageEnd).Text(kTrailer);
  s.Text(kMonoJobHeader).Text(kA4PageHeader);
  // The step back from 5 to 1 makes two runs, so this page also covers blocks of several planes
  // without plane lines. Its bands of 8 rows may differ from the 16 above because the size is
  // fixed only within one page.
  for (uint16_t b : {0, 5, 1, 4}) s.EncodedBlock(b, kMethodByteRuns, band(8, 596), 8, 596);
  s.Text(kPageEnd).Text(kTrailer);
  return s.bytes;
}

std::vector<std::vector<uint8_t>> Fixtures() {
  std::vector<std::vector<uint8_t>> streams;
  for (const MalformedCase& c : kMalformed) {
    StreamBuilder s;
    // The returned offset is not needed here. A broken stream too must give the same errors and
    // listing however it is cut.
    c.build(s);
    streams.push_back(s.bytes);
  }
  streams.push_back(InkedStream());
  // The stream files of the tests and the fuzzer's seeds.
  for (const char* dir : {"/tests/data", "/fuzz/corpus/stream_decoder"})
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(TARN5_SOURCE_DIR) + dir)) {
      std::ifstream in(entry.path(), std::ios::binary);
      streams.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      // A file that could not be opened would come out empty, and so would be noticed here and not
      // pass as a trivial fixture.
      EXPECT_FALSE(streams.back().empty()) << entry.path();
    }
  return streams;
}

// Every stream gives the same listing and the same pages whole and in pieces: of every size
// from 1 byte up to 64, and of random sizes in numbered cases.
TEST(StreamReader, PiecesOfEverySizeReadAsTheWholeStream) {
  const std::vector<std::vector<uint8_t>> streams = Fixtures();
  for (std::size_t f = 0; f < streams.size(); ++f) {
    const std::vector<uint8_t>& stream = streams[f];
    SCOPED_TRACE("fixture " + std::to_string(f) + " of " + std::to_string(stream.size()) +
                 " bytes");
    const Reading whole = ReadWhole(stream);
    // Pieces of one byte put a break at every position, so also inside the 9-byte exit sequence,
    // the 12-byte block header and the CR LF pairs. The larger sizes move the breaks and mix
    // several small items into one piece.
    for (std::size_t size = 1; size <= 64; ++size) {
      SCOPED_TRACE("pieces of " + std::to_string(size));
      ExpectSameReading(ReadInPieces(PiecesOf(stream, [size] { return size; })), whole);
      // A failed ASSERT only leaves ExpectSameReading, so the test has to stop itself. The traces
      // then name the fixture and the size once and not for every later combination.
      if (::testing::Test::HasFailure()) return;
    }
    for (uint32_t n = 0; n < 8; ++n) {
      SCOPED_TRACE("random pieces, case " + std::to_string(n));
      // The seed depends on the case and the fixture, so a reported case can be run again with the
      // same piece sizes.
      testing::CaseRng rng{n * 1000 + uint32_t(f)};
      // The added 1 keeps the upper limit usable for the empty stream too, and the largest values
      // let a single piece hold the whole stream.
      const uint32_t most = 1 + rng.Below(uint32_t(stream.size()) + 1);
      ExpectSameReading(
          ReadInPieces(PiecesOf(stream, [&rng, most] { return 1 + rng.Below(most); })), whole);
      if (::testing::Test::HasFailure()) return;
    }
  }
}

// A stream far longer than one page is read with the memory of one page: a thousand pages of
// 60 kB each, made as they are pulled and never held whole.
TEST(StreamReader, ALongStreamIsReadInTheMemoryOfOnePage) {
  StreamBuilder page;
  testing::CaseRng rng{11};
  page.Text(kA4PageHeader);
  // Ten bands numbered 0, 5, up to 45, each of 10 * 596 = 5960 random bytes. Random bytes hold few
  // runs to shorten, which is what brings the page to about 60 kB.
  for (uint16_t b = 0; b < 50; b += 5) {
    std::vector<uint8_t> band(std::size_t(10) * 596);
    for (uint8_t& v : band) v = uint8_t(rng.Next());
    ASSERT_TRUE(page.EncodedBlock(b, kMethodByteRuns, band, 10, 596));
  }
  page.Text(kPageEnd);
  const std::string header(kMonoJobHeader), trailer(kTrailer);
  constexpr std::size_t kPages = 1000;
  const std::size_t total = header.size() + kPages * page.size() + trailer.size();
  std::size_t at = 0;
  // Computes each byte from its position: first the header, then the one encoded page over and
  // over through the remainder, then the trailer. The test itself therefore never holds the long
  // stream.
  const StreamPull pull = [&](std::span<uint8_t> into) -> int64_t {
    std::size_t n = 0;
    while (n < into.size() && at < total) {
      if (at < header.size()) {
        into[n] = uint8_t(header[at]);
      } else if (at - header.size() < kPages * page.size()) {
        into[n] = page.bytes[(at - header.size()) % page.size()];
      } else {
        into[n] = uint8_t(trailer[at - header.size() - kPages * page.size()]);
      }
      // Counted before the random break, so a piece has at least one byte and 0 is returned only
      // at the very end.
      ++n, ++at;
      if (rng.Chance(40000)) break;  // pieces of all sizes
    }
    return int64_t(n);
  };

  StreamBuilder one;
  one.Text(kMonoJobHeader).Bytes(page.bytes).Text(kTrailer);
  // A stream with just one copy of the page gives the bitmap that the pages of the long stream
  // must match.
  const std::vector<PageRaster> want = DecodePages(one.bytes);
  ASSERT_EQ(want.size(), 1u);

  StreamModel m;
  ReadOptions options;
  options.keepPayloads = true;
  std::size_t pages = 0, sameInk = 0;
  const PageSink sink = [&](const StreamPage& p, const PagePayloads& payloads) {
    // The counter rises for every page, but only pages 0, 100 and so on up to 900 are rebuilt,
    // which saves time. That makes the 10 matches expected below as kPages / 100.
    if (pages++ % 100) return;
    PageRaster raster;
    if (RebuildPage(payloads, p, raster) && raster.planes.size() == 1 &&
        raster.planes[0].bits == want[0].planes[0].bits)
      ++sameInk;
  };
  std::size_t held = 0;
  ASSERT_TRUE(ReadStreamFrom(pull, options, m, sink, &held));
  EXPECT_TRUE(m.ok()) << m.errors.front().reason;
  EXPECT_EQ(m.size, total);
  EXPECT_EQ(m.PageCount(), kPages);
  EXPECT_EQ(pages, kPages);
  EXPECT_EQ(sameInk, kPages / 100);
  // The page's payloads, a band to check, and the window of the piece being read.
  EXPECT_GT(total, 50u << 20);
  // For a page of about 60 kB the limit is about half a megabyte, against more than 50 MiB of
  // stream. A reader that kept the payloads of finished pages would pass it within the first few
  // pages.
  EXPECT_LT(held, 4 * page.size() + (256u << 10)) << "of a page of " << page.size() << " bytes";
}

// A settings change that lays the job out anew makes the module open a new PJL job with its
// header after the last page, with no trailer for the job before.
TEST(StreamReader, AJobHeaderAfterAPageOpensTheNextJob) {
  StreamBuilder s;
  s.Text(kColourJobHeader).Text(kA4PageHeader).Text(PlaneLine("MONO K")).Text(kPageEnd);
  const std::size_t secondAt = s.size();
  s.Text(kMonoJobHeader).Text(kA4PageHeader).Text(kPageEnd).Text(kTrailer);
  const StreamModel m = ReadStream(s.bytes);
  ASSERT_TRUE(m.ok()) << StreamSummary(m);
  ASSERT_EQ(m.jobs.size(), 2u);
  // The job has no trailer and so is not complete, yet the stream as a whole is without errors.
  // `endedByNextJob` is what tells this from a job that was cut off.
  EXPECT_FALSE(m.jobs[0].complete);
  EXPECT_TRUE(m.jobs[0].endedByNextJob);
  EXPECT_EQ(m.jobs[0].pages.size(), 1u);
  EXPECT_EQ(m.jobs[1].offset, secondAt);
  EXPECT_TRUE(m.jobs[1].complete);
  EXPECT_FALSE(m.jobs[1].endedByNextJob);
  // The page end line, "$PJL PRINT 4" with CR LF, is 14 bytes long and stands directly before the
  // second header.
  EXPECT_THAT(DecodeReportText(m, "s.prn"),
              HasSubstr("    page end at byte " + std::to_string(secondAt - 14) +
                        "\n  no trailer: the next job's header follows its last page\njob 2"));

  // Only a job header's exit sequence, which runs on into "@PJL", opens a job there: the
  // trailer's, ended by its line end, does not.
  StreamBuilder t;
  t.Text(kColourJobHeader).Text(kA4PageHeader).Text(kPageEnd);
  const std::size_t at = t.size();
  // The same 9 bytes of exit sequence, but followed by CR LF, stand where a page header or trailer
  // is due. The good job behind them does not help: the error is placed at the sequence itself.
  t.Text("\x1B%-12345X\r\n").Text(kColourJobHeader).Text(kA4PageHeader).Text(kPageEnd);
  t.Text(kTrailer);
  const StreamModel bad = ReadStream(t.bytes);
  ASSERT_EQ(bad.errors.size(), 1u);
  EXPECT_EQ(bad.errors[0].offset, at);
  EXPECT_THAT(bad.errors[0].reason, HasSubstr("found the exit sequence"));
}

// A page whose blocks carry more than a page's payloads may hold is listed as ever, and its
// rebuild says why it cannot be shown; the next page is rebuilt again.
TEST(StreamReader, APageBeyondItsPayloadLimitIsListedButNotRebuilt) {
  StreamBuilder s;
  s.Text(kMonoJobHeader);
  for (int page = 0; page < 2; ++page) {
    s.Text(kA4PageHeader);
    // Three bands on the first page and one on the second, so the two pages fall on different
    // sides of the limit set below.
    for (uint16_t band = 0; band < (page ? 1 : 3); ++band) {
      // On the second page only every 500th of the 4768 bytes may carry ink, ten in all, which
      // lets byte runs shorten the band to well under the limit.
      std::vector<uint8_t> ink(8 * 596);
      // The first page's bands are busy, the second's nearly blank.
      for (std::size_t i = 0; i < ink.size(); ++i)
        ink[i] = page == 0 || i % 500 == 0 ? uint8_t(i * 7 + band + 1) : 0;
      ASSERT_TRUE(s.EncodedBlock(band, kMethodByteRuns, ink, 8, 596));
    }
    s.Text(kPageEnd);
  }
  s.Text(kTrailer);
  const Reading whole = ReadWhole(s.bytes);
  ReadOptions options;
  options.keepPayloads = true;
  // The limit applies to each page by itself. The second page is rebuilt although the first went
  // past it, so the count has to begin again with every page.
  options.maxPagePayloadBytes = 200;
  StreamModel m;
  std::vector<std::string> errors;
  std::vector<PageRaster> pages;
  const PageSink sink = [&](const StreamPage& page, const PagePayloads& payloads) {
    pages.emplace_back();
    errors.emplace_back();
    RebuildPage(payloads, page, pages.back(), &errors.back());
  };
  ASSERT_TRUE(ReadStreamFrom(PiecesOf(s.bytes, [] { return 100; }), options, m, sink));
  EXPECT_TRUE(m.ok());
  // Dropping the payloads must not change the listing, which still names every block with its
  // length.
  EXPECT_EQ(DecodeReportText(m, "s.prn"), whole.text);
  ASSERT_EQ(pages.size(), 2u);
  // Makes sure that the busy bands did not shrink in encoding: with more than 100 bytes in the
  // first of three similar blocks, the page goes past 200.
  ASSERT_GT(m.jobs[0].pages[0].planes[0].blocks[0].payloadLength, 100u);
  EXPECT_EQ(errors[0], "the page's blocks carry more than the 200 payload bytes a page may hold");
  // A page over the limit gives no planes at all, not a picture with some of its bands missing.
  EXPECT_TRUE(pages[0].planes.empty());
  EXPECT_EQ(errors[1], "");
  ASSERT_EQ(pages[1].planes.size(), 1u);
  EXPECT_TRUE(pages[1].planes[0].bits == whole.pages[1].planes[0].bits);
}

}  // namespace
}  // namespace tarn5::tools
