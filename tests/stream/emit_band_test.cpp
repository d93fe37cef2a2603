// The method choice and drop rules on bands built for each branch, and the raster block that
// EmitBand writes: its 12-byte header in one write, then the payload.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "include/job_state.h"
#include "spool/spool_output.h"
#include "stream/band_codecs.h"
#include "stream/emit_page.h"
#include "tests/stream/band_fixtures.h"
#include "tests/support/recording_spooler.h"
#include "tests/support/test_job.h"

namespace tarn5 {
namespace {

using Bytes = std::vector<uint8_t>;
using testing::Band;

TEST(BandChoice, MethodAndDropTable) {
  struct Case {
    const char* what;
    Band band;
    uint8_t method;
    uint32_t h, v;  // 0 = not checked
  };
  Band dot("dot", 128, 596);
  dot.SetDot(0, 10);
  Band shortRun("short run", 128, 596);
  shortRun.SetDots(1, 127, 63);
  Band longerRun("64-dot run", 128, 596);
  longerRun.SetDots(1, 127, 64);
  // Rows: dots at both ends, all black, dots at both ends (16-byte rows): h = v = 16.
  Band tie("tie", 3, 16);
  tie.SetDot(0, 0), tie.SetDot(0, 127), tie.SetDots(1, 0, 128), tie.SetDot(2, 0),
      tie.SetDot(2, 127);
  // Four rows of six dots 16 apart: v = 52 is above 70 % of 64, and h = 56 is larger still.
  Band dense("dense dots", 4, 16);
  for (uint32_t r = 0; r < 4; ++r)
    for (uint32_t c = 0; c < 96; c += 16) dense.SetDot(r, c);
  Case cases[] = {
      {"white band: v = 4", Band("white", 128, 596), kBandDropped, 384, 4},
      {"white narrow band", Band("white narrow", 128, 8), kBandDropped, 256, 4},
      {"one dot in row 0 at column 10", dot, kBandDropped, 0, 4},
      {"63-dot run in row 1 at column 127", shortRun, kBandDropped, 0, 4},
      {"64-dot run: method 4", longerRun, kMethodRunPositions, 0, 8},
      {"black band with wide rows: method 6", testing::Filled(128, 596, 0xFF), kMethodByteRuns, 384,
       772},
      {"equal sizes below 70 %: method 4", tie, kMethodRunPositions, 16, 16},
      {"v between 70 % and the band size: method 16", dense, kMethodColumnWords, 56, 52},
      {"random bytes: method 16", testing::RandomBytes(3, 128, 596), kMethodColumnWords, 0,
       kMethodDoesNotApply},
      {"halftone: method 16", testing::Halftone(1, 128, 596), kMethodColumnWords, 0, 0},
      {"text: a run method", testing::GlyphRows(1, 128, 596), kMethodRunPositions, 0, 0},
      // Rows of one repeated byte cost 2 bytes each when narrower than 66 bytes; such a band
      // is only dropped when it is white, a solid black or striped one still prints.
      {"black band with narrow rows: method 6", testing::Filled(128, 8, 0xFF), kMethodByteRuns, 256,
       0},
      {"striped narrow band: method 6", testing::Filled(128, 64, 0x88), kMethodByteRuns, 256, 0},
      {"band of no rows", Band("none", 0, 596), kBandDropped, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const BandChoice choice = ChooseBandMethod(c.band.bytes.data(), c.band.rows, c.band.width);
    EXPECT_EQ(int(choice.method), int(c.method));
    if (c.h) {
      EXPECT_EQ(choice.byteRunsSize, c.h);
    }
    if (c.v) {
      EXPECT_EQ(choice.runPositionsSize, c.v);
    }
  }
}

struct Emitter {
  testing::RecordingSpooler spooler;
  testing::TestJob job{{.displayList = false, .printer = spooler.Handle()}};

  Bytes Emit(const Band& band, uint16_t index) {
    Bytes work(BandWorkAreaBytes(band.bytes.size()));
    spooler.calls.clear();
    EmitBand(work.data(), band.bytes.data(), band.rows, band.width, index);
    SpoolFlush();
    return spooler.Stream();
  }
};

bool DecodeAs(uint8_t method, const Bytes& payload, Bytes& band, uint16_t rows, uint16_t width) {
  switch (method) {
    case kMethodByteRuns: return DecodeByteRuns(payload, band, rows, width);
    case kMethodRunPositions: return DecodeRunPositions(payload, band, rows, width);
    case kMethodColumnWords: return DecodeColumnWords(payload, band, rows, width);
  }
  return false;
}

TEST(EmitBand, BlockFraming) {
  Emitter e;
  const Band bands[] = {testing::GlyphRows(4, 128, 596), testing::Filled(128, 596, 0xFF),
                        testing::Halftone(4, 128, 596), testing::GlyphRows(5, 47, 1848)};
  const uint8_t methods[] = {kMethodRunPositions, kMethodByteRuns, kMethodColumnWords,
                             kMethodRunPositions};
  for (size_t i = 0; i < std::size(bands); ++i) {
    const Band& band = bands[i];
    SCOPED_TRACE(band.name);
    const Bytes stream = e.Emit(band, uint16_t(53 + i));
    ASSERT_GE(stream.size(), 12u);
    const uint32_t length =
        uint32_t(stream[0]) << 24 | stream[1] << 16 | stream[2] << 8 | stream[3];
    EXPECT_EQ(length, stream.size() - 4);
    EXPECT_EQ(stream[4] << 8 | stream[5], int(53 + i));
    EXPECT_EQ(stream[6], methods[i]);
    EXPECT_EQ(stream[7], 0);
    EXPECT_EQ(stream[8] << 8 | stream[9], band.rows);
    EXPECT_EQ(stream[10] << 8 | stream[11], band.width * 8);
    EXPECT_EQ((stream.size() - 12) % 4, 0u);
    Bytes decoded(band.bytes.size());
    ASSERT_TRUE(DecodeAs(stream[6], Bytes(stream.begin() + 12, stream.end()), decoded, band.rows,
                         band.width));
    EXPECT_TRUE(decoded == band.bytes);
  }
}

TEST(EmitBand, HeaderIsOneWriteAndThePayloadFollows) {
  Emitter e;
  const Band band = testing::Halftone(6, 128, 596);  // a payload larger than the buffer
  Bytes work(BandWorkAreaBytes(band.bytes.size()));
  // With the buffer one byte short of full, the header's write sends the buffer, then goes
  // out on its own: a header written in pieces would not arrive as one 12-byte write.
  e.job->Spool.Buffered = kSpoolBufferBytes - 1;
  EmitBand(work.data(), band.bytes.data(), band.rows, band.width, 1);
  const auto sizes = e.spooler.WriteSizes();
  ASSERT_GE(sizes.size(), 3u);
  EXPECT_EQ(sizes[0], kSpoolBufferBytes - 1);
  EXPECT_EQ(sizes[1], 12u);
  const Bytes header = e.spooler.calls[1].bytes;
  const uint32_t payload = uint32_t(header[0]) << 24 | header[1] << 16 | header[2] << 8 | header[3];
  uint32_t rest = 0;
  for (size_t i = 2; i < sizes.size(); ++i) rest += sizes[i];
  EXPECT_EQ(rest + 8, payload);
}

TEST(EmitBand, DroppedAndUndescribableBandsWriteNothing) {
  Emitter e;
  EXPECT_TRUE(e.Emit(Band("white", 128, 596), 0).empty());
  // 8192 bytes are 65536 dots: more than the block's 16-bit width field can say.
  EXPECT_TRUE(e.Emit(testing::GlyphRows(1, 64, 8192), 0).empty());
  EXPECT_FALSE(e.Emit(testing::GlyphRows(1, 64, 8188), 0).empty());
}

TEST(EmitBand, WriteBlockHeaderIsBigEndian) {
  Emitter e;
  WriteBlockHeader(0xBEEF, kMethodColumnWords, 4768, 128, 0x01020304);
  SpoolFlush();
  EXPECT_EQ(e.spooler.Stream(),
            (Bytes{0x01, 0x02, 0x03, 0x0C, 0xBE, 0xEF, 16, 0, 0x00, 0x80, 0x12, 0xA0}));
}

}  // namespace
}  // namespace tarn5

namespace tarn5 {
namespace {

// EmitBand takes shortcuts (a blank band in one pass, method 4 measured in its writing mode,
// method 6 measured only up to method 4's size); the block it writes must still be exactly
// the one the plain measurement chooses and encodes.
TEST(EmitBand, ShortcutsWriteWhatThePlainChoiceWrites) {
  Emitter e;
  for (uint64_t n = 0; n < 240; ++n) {
    const uint16_t rows = uint16_t(1 + n % 37), width = uint16_t(4 * (1 + n % 29));
    Band band = n % 4 == 0   ? testing::GlyphRows(n, rows, width)
                : n % 4 == 1 ? testing::RandomRuns(n, rows, width)
                : n % 4 == 2 ? testing::Halftone(n, rows, width)
                             : testing::Filled(rows, width, n % 8 ? uint8_t(0) : uint8_t(n));
    SCOPED_TRACE("case " + std::to_string(n) + " " + band.name);
    const BandChoice choice = ChooseBandMethod(band.bytes.data(), rows, width);
    const Bytes stream = e.Emit(band, 7);
    if (choice.method == kBandDropped) {
      EXPECT_TRUE(stream.empty());
      continue;
    }
    ASSERT_GE(stream.size(), 12u);
    EXPECT_EQ(stream[6], choice.method);
    Bytes work(BandWorkAreaBytes(band.bytes.size()));
    const uint32_t length = EncodeBand(work.data(), band.bytes.data(), rows, width, choice.method);
    EXPECT_TRUE(Bytes(stream.begin() + 12, stream.end()) ==
                Bytes(work.begin(), work.begin() + length));

    // The bounded measurement of method 6 agrees with the full one below its limit.
    for (uint32_t limit :
         {choice.byteRunsSize, choice.byteRunsSize + 1, choice.byteRunsSize / 2 + 1}) {
      const uint32_t m = MeasureByteRunsBelow(band.bytes.data(), rows, width, limit);
      EXPECT_EQ(m < limit, choice.byteRunsSize < limit);
      if (choice.byteRunsSize < limit) {
        EXPECT_EQ(m, choice.byteRunsSize);
      }
    }
  }
}

}  // namespace
}  // namespace tarn5
