// Poster pages straight from a store the test fills: a whole small poster byte for byte, and
// numbered random posters whose every tile is decoded and held, dot by dot, against the window
// of the enlarged page that the tile must show.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "include/byte_order.h"
#include "include/job_state.h"
#include "page/page_geometry.h"
#include "platform/heap.h"
#include "spool/spool_output.h"
#include "stream/band_codecs.h"
#include "stream/emit_page.h"
#include "tests/support/case_rng.h"
#include "tests/support/recording_spooler.h"
#include "tests/support/test_job.h"

namespace tarn5 {
namespace {

using testing::CaseRng;

std::string PageHeader(int resolution) {
  return "$PJL RESOLUTION = " + std::to_string(resolution) +
         "\r\n$PJL COPIES = 1\r\n$PJL PAGE A4 AUTO\r\n$PJL BITMAP START\r\n";
}
const std::string kPageEnd = "$PJL PRINT 4\r\n";

struct PosterShape {
  uint16_t tiles = 2;
  uint16_t tileRows = 4;   // T
  uint16_t tileBytes = 4;  // E
  uint16_t bandRows = 8;   // F, the chunk height before the poster division
  uint16_t overlap = 0;    // x
  uint16_t resolution = 600;
  bool mono = true;
};

// The enlarged store, one array per plane, its chunks committed where the test says.
struct PosterStore {
  PosterShape shape;
  testing::RecordingSpooler spooler;
  testing::TestJob job;
  std::vector<std::vector<uint8_t>> planes;
  uint32_t rows, bytesPerRow;
  JobState* state;  // the job's block, also for const readers

  explicit PosterStore(const PosterShape& s)
      : shape(s),
        job({.rowsPerPage = uint16_t(s.tiles * s.tileRows),
             .bytesPerRow = uint16_t(s.tiles * s.tileBytes),
             .rowsPerChunk = uint16_t((s.bandRows + s.tiles - 1) / s.tiles),
             .mono = s.mono,
             .displayList = false,
             .printer = spooler.Handle()}),
        rows(uint32_t(s.tiles) * s.tileRows),
        bytesPerRow(uint32_t(s.tiles) * s.tileBytes) {
    state = &job.state();
    job->ChunkRowsConfigured = s.bandRows;
    job->PosterTiles = s.tiles;
    job->PosterOverlap = s.overlap;
    job->Resolution = s.resolution;
    // As the geometry fills the table: each tile column's first byte, halved in half-size mode.
    const bool half = PosterHalfSize(s.tiles, s.resolution);
    for (int i = 0; i < s.tiles; ++i)
      for (int o = 0; o < s.tiles; ++o)
        job->PosterTable[i][o].ByteOffset = uint16_t(half ? o * s.tileBytes / 2 : o * s.tileBytes);
    // Whole chunks, so that the last chunk's rows below the page lie in the array too.
    const uint32_t chunkRows = job->RowsPerChunk;
    const uint32_t chunks = (rows + chunkRows - 1) / chunkRows;
    planes.assign(PlaneCount(job.state()), std::vector<uint8_t>(chunks * chunkRows * bytesPerRow));
  }
  uint32_t Chunks() const {
    return uint32_t(planes[0].size()) / (state->RowsPerChunk * bytesPerRow);
  }
  void Commit(int plane, uint32_t chunk) {
    job->Planes[plane].Committed[chunk] = 1;
    job->Planes[plane].ChunkAddress[chunk] =
        planes[plane].data() + std::size_t(chunk) * job->RowsPerChunk * bytesPerRow;
  }
  uint8_t* Row(int plane, uint32_t row) {
    return planes[plane].data() + std::size_t(row) * bytesPerRow;
  }
  // A dot as the printer sees the store: white in a chunk that was never committed.
  bool Dot(int plane, int64_t row, int64_t dot) const {
    if (row < 0 || dot < 0 || row >= rows || dot >= int64_t(bytesPerRow) * 8) return false;
    if (!state->Planes[plane].Committed[uint32_t(row) / state->RowsPerChunk]) return false;
    const uint8_t b = planes[plane][std::size_t(row) * bytesPerRow + std::size_t(dot / 8)];
    return (b >> (7 - dot % 8)) & 1;
  }
  std::string Emit() {
    EmitPosterPage(shape.tiles);
    SpoolFlush();
    return spooler.StreamText();
  }
};

std::string BlockHeader(uint16_t band, uint8_t method, uint16_t rows, uint16_t widthDots,
                        uint32_t payload) {
  uint8_t h[12] = {};
  StoreBe32(h, payload + 8);
  StoreBe16(h + 4, band);
  h[6] = method;
  StoreBe16(h + 8, rows);
  StoreBe16(h + 10, widthDots);
  return std::string(reinterpret_cast<char*>(h), 12);
}

// A 2 x 2 poster of 4-row, 32-dot tiles in bands of 8 rows, each tile marked on its own rows.
// The tiles come row of tiles by row of tiles, each as a sheet: header, blocks, page end; a
// tile without ink is a header and a page end; every tile counts its bands from 0 and sends
// all 8 rows of a band that holds only its 4.
TEST(EmitPosterPage, SmallPosterByteForByte) {
  for (const bool mono : {true, false}) {
    PosterStore s({.mono = mono});
    s.Commit(0, 0);
    s.Commit(0, 1);
    std::memset(s.Row(0, 0), 0xFF, 4);  // top left: rows 0 and 2
    std::memset(s.Row(0, 2), 0xFF, 4);
    std::memset(s.Row(0, 1) + 4, 0xFF, 4);  // top right: rows 1 and 3
    std::memset(s.Row(0, 3) + 4, 0xFF, 4);
    s.Row(0, 4)[4] = 0xF0;  // bottom right: a nibble in rows 0 and 2
    s.Row(0, 6)[4] = 0xF0;
    if (!mono) {
      // Cyan under the black of the first tile is sent as it is: tiles get no knock-out.
      s.Commit(1, 0);
      std::memset(s.Row(1, 0), 0xFF, 4);
      std::memset(s.Row(1, 2), 0xFF, 4);
    }
    const std::string rowsZeroAndTwo("\x20\x00\x80\x00\xA0\x20\x00\x00", 8);
    const std::string rowsOneAndThree("\x60\x00\x80\x00\xA0\x20\x00\x00", 8);
    const std::string nibbles("\x04\x00\x80\x00\xA0\x04\x00\x00", 8);
    const std::string block = BlockHeader(0, 4, 8, 32, 8);
    std::string expected = PageHeader(600) + block + rowsZeroAndTwo;
    if (!mono) expected += block + rowsZeroAndTwo;
    expected += kPageEnd;
    expected += PageHeader(600) + block + rowsOneAndThree + kPageEnd;
    expected += PageHeader(600) + kPageEnd;
    expected += PageHeader(600) + block + nibbles + kPageEnd;
    EXPECT_EQ(s.Emit(), expected) << (mono ? "mono" : "colour");
  }
}

TEST(EmitPosterPage, WithoutItsAreasEveryTileStillPrintsBlank) {
  PosterStore s({});
  s.Commit(0, 0);
  std::memset(s.Row(0, 0), 0xFF, 8);
  platform::ScopedAllocationFailure noMemory({.failAll = true});
  std::string expected;
  for (int t = 0; t < 4; ++t) expected += PageHeader(600) + kPageEnd;
  EXPECT_EQ(s.Emit(), expected);
}

// One decoded block of a tile: band index, rows, width and the band's bytes.
struct TileBand {
  uint16_t band, rows, widthDots;
  std::vector<uint8_t> bytes;
  bool operator==(const TileBand&) const = default;
};

// Splits the stream into its tiles' sheets and decodes every block; false with a reason when
// the framing is not header, blocks, page end.
bool ReadTiles(const std::string& stream, const std::string& header,
               std::vector<std::vector<TileBand>>& tiles, std::string& why) {
  std::size_t at = 0;
  while (at < stream.size()) {
    if (stream.compare(at, header.size(), header) != 0) {
      why = "no page header at " + std::to_string(at);
      return false;
    }
    at += header.size();
    tiles.emplace_back();
    while (stream.compare(at, kPageEnd.size(), kPageEnd) != 0) {
      if (at + 12 > stream.size()) {
        why = "stream ends inside a tile";
        return false;
      }
      const auto* h = reinterpret_cast<const uint8_t*>(stream.data() + at);
      const uint32_t length = LoadBe32(h) - 8;
      TileBand b{LoadBe16(h + 4), LoadBe16(h + 8), LoadBe16(h + 10), {}};
      const BandMethod* m = FindBandMethod(h[6]);
      if (!m || at + 12 + length > stream.size() || length % 4) {
        why = "bad block at " + std::to_string(at);
        return false;
      }
      b.bytes.resize(std::size_t(b.rows) * b.widthDots / 8);
      if (!m->decode({h + 12, length}, b.bytes, b.rows, uint16_t(b.widthDots / 8))) {
        why = "payload does not decode at " + std::to_string(at);
        return false;
      }
      tiles.back().push_back(std::move(b));
      at += 12 + length;
    }
    at += kPageEnd.size();
  }
  return true;
}

// What tile (i, o) must show, from the dots of the store alone: the enlarged page from row
// i (T - x) and dot o (8E - x) on; in half-size mode the doubled page, each of its dots the
// store's dot at half its coordinates, with half the overlap. Bands the printer's stream drops
// as blank (no ink, or one short run in their first rows) are not expected.
std::vector<TileBand> ExpectedTile(const PosterStore& s, uint32_t i, uint32_t o) {
  const PosterShape& p = s.shape;
  const bool half = PosterHalfSize(p.tiles, p.resolution);
  const int64_t x = half ? p.overlap / 2 : p.overlap;
  const uint32_t width = uint32_t(p.tileBytes) * 8;
  std::vector<TileBand> out;
  for (int plane = 0; plane < PlaneCount(*s.state); ++plane)
    for (uint32_t b = 0; b * p.bandRows < p.tileRows; ++b) {
      TileBand band{uint16_t(b), p.bandRows, uint16_t(width),
                    std::vector<uint8_t>(std::size_t(p.bandRows) * p.tileBytes)};
      for (uint32_t r = 0; r < p.bandRows && b * p.bandRows + r < p.tileRows; ++r)
        for (uint32_t d = 0; d < width; ++d) {
          const int64_t k = b * p.bandRows + r;
          const bool dot =
              half ? s.Dot(plane, (int64_t(i) * (p.tileRows - 2 * x) + k) >> 1,
                           (int64_t(o) * (width - 2 * x) + d) >> 1)
                   : s.Dot(plane, int64_t(i) * (p.tileRows - x) + k, int64_t(o) * (width - x) + d);
          if (dot) band.bytes[r * p.tileBytes + d / 8] |= uint8_t(0x80 >> (d % 8));
        }
      if (ChooseBandMethod(band.bytes.data(), p.bandRows, p.tileBytes).method == kBandDropped)
        continue;
      out.push_back(std::move(band));
    }
  return out;
}

// Random posters: every tile count, both resolutions that halve and those that do not,
// overlaps of whole words, of odd dots and beyond the tile, tile heights that the band height
// does not divide (odd ones too), colour and monochrome, some chunks never committed. The
// store holds rectangles and random bytes.
TEST(EmitPosterPage, EveryTileShowsItsWindowOfTheEnlargedPage) {
  for (uint32_t n = 0; n < 60; ++n) {
    CaseRng rng(n);
    PosterShape p;
    p.tiles = uint16_t(1 + rng.Below(6));
    p.resolution = rng.Chance(2) ? 600 : rng.Chance(2) ? 1200 : 300;
    p.bandRows = p.resolution == 300 ? 16 : 8;
    p.tileRows = uint16_t(3 + rng.Below(40));
    p.tileBytes = uint16_t(4 * (1 + rng.Below(5)));
    switch (rng.Below(4)) {
      case 0: p.overlap = 0; break;
      case 1: p.overlap = uint16_t(32 * rng.Below(2)); break;
      case 2: p.overlap = uint16_t(rng.Below(p.tileRows)); break;
      default: p.overlap = uint16_t(rng.Below(200)); break;
    }
    p.mono = rng.Chance(2);
    PosterStore s(p);
    for (int plane = 0; plane < PlaneCount(s.job.state()); ++plane) {
      for (uint32_t k = 0; k < s.Chunks(); ++k)
        if (!rng.Chance(4)) s.Commit(plane, k);
      for (int r = 0; r < 6; ++r) {
        const uint32_t top = rng.Below(s.rows), height = 1 + rng.Below(12);
        const uint32_t left = rng.Below(s.bytesPerRow), width = 1 + rng.Below(8);
        for (uint32_t y = top; y < top + height && y < s.rows; ++y)
          for (uint32_t c = left; c < left + width && c < s.bytesPerRow; ++c)
            s.Row(plane, y)[c] = rng.Chance(3) ? uint8_t(rng.Next()) : 0xFF;
      }
    }
    const uint16_t overlapBefore = s.job->PosterOverlap;
    std::vector<std::vector<TileBand>> tiles;
    std::string why;
    ASSERT_TRUE(ReadTiles(s.Emit(), PageHeader(p.resolution), tiles, why)) << "case " << n << why;
    ASSERT_EQ(tiles.size(), std::size_t(p.tiles) * p.tiles) << "case " << n;
    for (uint32_t i = 0; i < p.tiles; ++i)
      for (uint32_t o = 0; o < p.tiles; ++o)
        ASSERT_EQ(tiles[i * p.tiles + o], ExpectedTile(s, i, o))
            << "case " << n << ": tile " << i << ", " << o << " of " << p.tiles << " x " << p.tiles
            << " at " << p.resolution << " dpi, T " << p.tileRows << ", E " << p.tileBytes
            << ", overlap " << p.overlap;
    // Half-size mode leaves the halved overlap with the job, until the next sheet.
    EXPECT_EQ(s.job->PosterOverlap,
              PosterHalfSize(p.tiles, p.resolution) ? overlapBefore / 2 : overlapBefore);
  }
}

}  // namespace
}  // namespace tarn5
