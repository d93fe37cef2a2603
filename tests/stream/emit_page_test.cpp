// Whole ordinary pages on a small sheet (20 rows of 64 dots in bands of 8 rows), compared
// byte for byte: plane lines, the black knock-out, band indices, and what is left out.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "include/byte_order.h"
#include "include/job_state.h"
#include "include/row_groups.h"
#include "page/plane_gate.h"
#include "page/plane_store.h"
#include "platform/heap.h"
#include "spool/spool_output.h"
#include "stream/emit_page.h"
#include "tests/support/expected_pjl.h"
#include "tests/support/recording_spooler.h"
#include "tests/support/test_job.h"

namespace tarn5 {
namespace {

constexpr uint16_t kRows = 20, kWidth = 8, kBandRows = 8, kBands = 3;
constexpr size_t kChunkBytes = size_t(kBandRows) * kWidth;

using Chunk = std::array<uint8_t, kChunkBytes>;
using testing::PlaneLine;

std::string Block(uint16_t band, uint8_t method, const std::vector<uint8_t>& payload) {
  const uint32_t length = uint32_t(payload.size()) + 8;
  uint8_t h[12] = {};
  StoreBe32(h, length);
  StoreBe16(h + 4, band);
  h[6] = method;
  StoreBe16(h + 8, kBandRows);
  StoreBe16(h + 10, kWidth * 8);
  return std::string(h, h + 12) + std::string(payload.begin(), payload.end());
}

// A sheet whose chunks are arrays owned by the test; the job never reserved a region, so its
// release at the end only forgets the addresses.
struct Sheet {
  testing::RecordingSpooler spooler;
  testing::TestJob job;
  std::array<std::array<Chunk, kBands>, kPlaneCount> chunks{};

  explicit Sheet(bool mono = false)
      : job({.rowsPerPage = kRows,
             .bytesPerRow = kWidth,
             .rowsPerChunk = kBandRows,
             .mono = mono,
             .displayList = false,
             .printer = spooler.Handle()}) {}

  uint8_t* Commit(int plane, int band) {
    job->Planes[plane].Committed[band] = 1;
    job->Planes[plane].ChunkAddress[band] = chunks[plane][band].data();
    job->InkRows[plane][band] = kEveryRowGroup;  // drawn anywhere, as the gate's commit says
    return chunks[plane][band].data();
  }
  void Line(int plane, int band, int row, uint8_t value = 0xFF) {
    uint8_t* chunk = Commit(plane, band);
    for (int i = 0; i < kWidth; ++i) chunk[row * kWidth + i] = value;
  }
  std::string Emit() {
    EmitPage();
    SpoolFlush();
    return spooler.StreamText();
  }
};

// A 64-dot line in row 0 of a band: one 4-byte code of method 4.
const std::vector<uint8_t> kTopLine = {0x80, 0x00, 0x80, 0x40, 0, 0, 0, 0};
// Dots 4..7 in row 2 of a band: a = 2, so a 4-byte code again.
const std::vector<uint8_t> kRowTwoNibble = {0x80, 0x04, 0xA0, 0x04, 0, 0, 0, 0};

TEST(EmitPage, NothingDrawn) {
  Sheet colour;
  EXPECT_EQ(colour.Emit(), PlaneLine("MONO K"));
  Sheet mono(true);
  EXPECT_EQ(mono.Emit(), "");
}

TEST(EmitPage, BlackOnlyColourPageHasOneMonoKLine) {
  Sheet s;
  s.Line(0, 0, 0);
  s.Line(0, 2, 0);  // the last band: 4 rows of the page and 4 below it, sent as 8 rows
  EXPECT_EQ(s.Emit(), PlaneLine("MONO K") + Block(0, 4, kTopLine) + Block(2, 4, kTopLine));
}

TEST(EmitPage, MonochromeJobHasNoPlaneLinesAndOnlyPlaneZero) {
  Sheet s(true);
  s.Line(0, 1, 0);
  s.Line(1, 1, 0);  // a stray colour chunk of a monochrome job is never looked at
  EXPECT_EQ(s.Emit(), Block(1, 4, kTopLine));
}

TEST(EmitPage, KnockOutEmptiesColourUnderBlackYetAllFourLinesGoOut) {
  Sheet s;
  s.Line(0, 1, 0);  // K: a line in band 1
  s.Line(1, 1, 0);  // C: the same line, entirely under the black
  s.Commit(2, 1);   // M: committed by the black drawing, but white
  s.Line(3, 1, 0);  // Y: the line under black, and a nibble of its own below
  s.chunks[3][1][2 * kWidth] = 0x0F;
  s.Commit(3, 0)[0] = 0x0F;  // Y in band 0, where K has no chunk: not knocked out
  s.chunks[3][0][1] = 0x0F;
  EXPECT_EQ(s.Emit(), PlaneLine("CMYK K") + Block(1, 4, kTopLine) +  //
                          PlaneLine("CMYK C") +                      //
                          PlaneLine("CMYK M") +                      //
                          PlaneLine("CMYK Y") + Block(0, 4, {0x04, 0x04, 0x04, 0x08, 0, 0, 0, 0}) +
                          Block(1, 4, kRowTwoNibble));
  // Every chunk is left cleared once it has been sent (the black one after the last colour
  // plane took its knock-out from it), so the next sheet can take it as it is.
  for (int p = 0; p < kPlaneCount; ++p)
    for (int k = 0; k < 2; ++k) {
      EXPECT_EQ(s.chunks[p][k], Chunk{}) << "plane " << p << " band " << k;
      if (s.job->Planes[p].Committed[k])
        EXPECT_EQ(s.job->StaleChunks[p][k], kStaleClear) << "plane " << p << " band " << k;
    }
}

TEST(EmitPage, ColourWithoutBlack) {
  Sheet s;
  s.Line(2, 2, 0);
  EXPECT_EQ(s.Emit(), PlaneLine("CMYK K") + PlaneLine("CMYK C") + PlaneLine("CMYK M") +
                          Block(2, 4, kTopLine) + PlaneLine("CMYK Y"));
}

TEST(EmitPage, WithoutAWorkAreaThePagePrintsBlank) {
  Sheet s;
  s.Line(0, 0, 0);
  s.Line(1, 0, 2);
  platform::ScopedAllocationFailure noMemory({.failAll = true});
  EXPECT_EQ(s.Emit(),
            PlaneLine("CMYK K") + PlaneLine("CMYK C") + PlaneLine("CMYK M") + PlaneLine("CMYK Y"));
}

// On A4 at 600 dpi (6814 rows in bands of 128) the last band is band 53: it holds the page's
// last 30 rows and is sent with all 128.
TEST(EmitPage, LastBandOfAnA4Page) {
  testing::RecordingSpooler spooler;
  testing::TestJob job({.displayList = false, .printer = spooler.Handle()});
  std::vector<uint8_t> chunk(128 * 596);
  std::fill(chunk.begin() + 29 * 596, chunk.begin() + 29 * 596 + 8, 0xFF);  // page row 6813
  job->Planes[0].Committed[53] = 1;
  job->Planes[0].ChunkAddress[53] = chunk.data();
  job->InkRows[0][53] = kEveryRowGroup;
  EmitPage();
  SpoolFlush();
  const std::string stream = spooler.StreamText();
  const std::string line = PlaneLine("MONO K");
  ASSERT_EQ(stream.substr(0, line.size()), line);
  const std::string header = stream.substr(line.size(), 12);
  EXPECT_EQ(header, std::string("\x00\x00\x00\x10\x00\x35\x04\x00\x00\x80\x12\xA0", 12));
  // Row 29, a = 29: the 6-byte form.
  EXPECT_EQ(stream.substr(line.size() + 12), std::string("\xC0\x02\x1C\x20\xC0\x40\x00\x00", 8));
}

}  // namespace
}  // namespace tarn5

namespace tarn5 {
namespace {

// The knock-out works a memory page at a time and writes only pages that hold colour under
// black; whatever the chunk's alignment and contents, each colour byte must be sent as
// colour AND NOT black, and a colour chunk left white must not be sent. The page is sent
// twice, once as drawn and once with the cyan knocked out beforehand, and the two streams
// must be the same; both sheets must leave every chunk cleared, the second reusing the
// first's memory.
TEST(EmitPage, KnockOutLeavesExactlyColourOutsideBlack) {
  testing::RecordingSpooler spooler;
  testing::TestJob job({.printer = spooler.Handle()});
  auto s = PlainJobSettings();
  uint64_t state = 99;
  auto next = [&state] {
    state ^= state << 13, state ^= state >> 7, state ^= state << 17;
    return state;
  };
  for (int round = 0; round < 3; ++round) {
    std::string streams[2];
    for (int knockedOutBefore = 0; knockedOutBefore < 2; ++knockedOutBefore) {
      const uint64_t seed = state;
      StartSheet(s.data());
      const uint32_t chunkBytes = job->Planes[0].ChunkSize;
      for (uint32_t k = 0; k < 6; ++k) {
        uint8_t* black = CommitChunk(Job(), 0, k);
        uint8_t* cyan = CommitChunk(Job(), 1, k);
        ASSERT_TRUE(black && cyan);
        ASSERT_TRUE(std::all_of(black, black + chunkBytes, [](uint8_t b) { return b == 0; }));
        ASSERT_TRUE(std::all_of(cyan, cyan + chunkBytes, [](uint8_t b) { return b == 0; }));
        for (uint32_t i = 0; i < chunkBytes; ++i) {
          const uint64_t r = next();
          // Sparse black, and cyan that lies under it in some chunks and beside it in others.
          black[i] = r % 7 == 0 ? uint8_t(r >> 8) : 0;
          cyan[i] = k % 3 == 0   ? black[i]
                    : k % 3 == 1 ? uint8_t(r >> 16)
                                 : uint8_t(~black[i] & (r >> 24));
          if (knockedOutBefore) cyan[i] &= uint8_t(~black[i]);
        }
      }
      const size_t before = spooler.StreamText().size();
      EmitPage();
      SpoolFlush();
      streams[knockedOutBefore] = spooler.StreamText().substr(before);
      for (uint32_t k = 0; k < 6; ++k)
        for (int p = 0; p < 2; ++p) {
          const uint8_t* dots = job->Planes[p].ChunkAddress[k];
          EXPECT_TRUE(std::all_of(dots, dots + chunkBytes, [](uint8_t b) { return b == 0; }))
              << "round " << round << " plane " << p << " chunk " << k;
        }
      RetirePlanes();
      if (!knockedOutBefore) state = seed;  // the same dots again
    }
    EXPECT_EQ(streams[0], streams[1]) << "round " << round;
    ReleasePlanes();
  }
}

}  // namespace
}  // namespace tarn5
