// The span fill of a job's planes against the pixel-by-pixel definition, each family's routine
// against the general one, and the block, plane and tile rules one case at a time. Plane memory
// is the real plane store: chunks next to those a block touches stay uncommitted, so a stray
// write faults at once.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "include/job_state.h"
#include "include/pattern_tile.h"
#include "page/fill_span.h"
#include "page/plane_gate.h"
#include "page/plane_store.h"
#include "raster/glyph_or_vectors.h"
#include "raster/rop_tables.h"
#include "raster/span_fill_table.h"
#include "tests/support/case_rng.h"
#include "tests/support/test_job.h"

namespace tarn5 {
namespace {

using testing::CaseRng;
using testing::TestJob;
using testing::TestJobOptions;

// An A4 sheet at 600 dpi: 6814 rows of 596 bytes (4768 dots), chunks of 128 rows.
class Sheet {
 public:
  explicit Sheet(bool mono = false) : job_(Options(mono)) {
    const auto settings = PlainJobSettings();
    StartSheet(settings.data());
  }
  ~Sheet() {
    // The tiles belong to the test, not to the job.
    JobState& job = Job();
    job.KTile = job.CTile = job.MTile = job.YTile = job.SpecialTile = nullptr;
    job.ToneTiles[0] = nullptr;
  }
  JobState& job() { return job_.state(); }

 private:
  static TestJobOptions Options(bool mono) {
    TestJobOptions o;
    o.mono = mono;
    o.displayList = false;
    return o;
  }
  TestJob job_;
};

uint32_t RowEnd() { return 8u * Job().BytesPerRow; }

bool IsCommitted(int plane, uint32_t chunk) { return Job().Planes[plane].Committed[chunk] != 0; }

int CommittedChunks(int plane) {
  int n = 0;
  for (int k = 0; k < kMaxChunks; ++k) n += IsCommitted(plane, uint32_t(k));
  return n;
}

// A byte of the plane; rows of uncommitted chunks read as blank.
uint8_t PlaneByte(int plane, uint32_t row, uint32_t byte) {
  const JobState& job = Job();
  const uint8_t* chunk = ChunkDots(Job(), plane, row / job.RowsPerChunk);
  if (!chunk) return 0;
  return chunk[std::size_t(row % job.RowsPerChunk) * job.BytesPerRow + byte];
}

bool Dot(int plane, uint32_t row, uint32_t column) {
  return (PlaneByte(plane, row, column / 8) >> (7 - column % 8)) & 1;
}

// Rows row0 .. row0 + count - 1 of a plane, as bytes.
std::vector<uint8_t> Snapshot(int plane, uint32_t row0, uint32_t count) {
  const JobState& job = Job();
  const uint32_t width = job.BytesPerRow;
  std::vector<uint8_t> out(std::size_t(count) * width);
  for (uint32_t r = 0; r < count; ++r)
    for (uint32_t b = 0; b < width; ++b)
      out[std::size_t(r) * width + b] = PlaneByte(plane, row0 + r, b);
  return out;
}

// Gives rows row0 .. row0 + count - 1 of every plane of the job random dots.
void Paint(uint32_t row0, uint32_t count, uint32_t seed) {
  JobState& job = Job();
  CaseRng rng{seed};
  for (int plane = 0; plane < PlaneCount(job); ++plane)
    for (uint32_t r = row0; r < row0 + count; ++r) {
      ASSERT_NE(CommitChunk(Job(), plane, r / job.RowsPerChunk), nullptr);
      uint8_t* row = job.Planes[plane].Region + std::size_t(r) * job.BytesPerRow;
      for (uint32_t b = 0; b < job.BytesPerRow; b += 4) {
        const uint32_t v = rng.Next();
        std::memcpy(row + b, &v, 4);
      }
    }
}

std::unique_ptr<PatternTile> RandomTile(CaseRng& rng) {
  auto tile = std::make_unique<PatternTile>();
  for (auto& byte : tile->Bytes) byte = uint8_t(rng.Next());
  return tile;
}

// Tile row t holds t in the top byte of its first word and nothing else, so a plane row
// tells which tile row it was drawn from.
std::unique_ptr<PatternTile> RowNumberTile(uint8_t tag = 0) {
  auto tile = std::make_unique<PatternTile>();
  for (unsigned t = 0; t < kTileSize; ++t) SetTileWord(*tile, t, 0, (t | 0x80u) << 24 | tag);
  return tile;
}
// The tile row a row-number tile left in a plane row (or -1 for none).
int TileRowSeen(int plane, uint32_t row) {
  const uint8_t top = PlaneByte(plane, row, 0);
  return top & 0x80 ? top & 0x7F : -1;
}

bool TileDot(const PatternTile& tile, uint32_t tileRow, uint32_t column) {
  const uint32_t c = column % kTileSize;
  return (tile.Bytes[tileRow * 12 + c / 8] >> (7 - c % 8)) & 1;
}

uint32_t SourceWords(const SpanRecord& r) { return (uint32_t(r.x1) - r.x0 + 31) / 32; }

bool SourceBit(const SpanRecord& r, const uint8_t* source, uint32_t row, uint32_t k) {
  const std::size_t byte = std::size_t(row) * SourceWords(r) * 4 + k / 8;
  return (source[byte] >> (7 - k % 8)) & 1;
}

// Source rows for a record, exactly height x n words, so a read beyond them is caught.
std::vector<uint8_t> RandomSource(const SpanRecord& r, CaseRng& rng) {
  std::vector<uint8_t> s(std::size_t(r.height) * SourceWords(r) * 4);
  for (auto& byte : s) byte = uint8_t(rng.Next());
  return s;
}

struct PlaneDraw {
  int plane;
  const PatternTile* tile;
  uint16_t phase;
};

// Which planes a block is drawn into, with which tile and phase.
std::vector<PlaneDraw> PlanesDrawn(const JobState& job, uint16_t y, const PatternTile* noInk) {
  const uint16_t full = y % 96, tone = y % 16;
  if (job.MonoMode) return {{0, job.KTile, full}};
  if (job.KTile)
    return {{0, job.KTile, full}, {3, noInk, tone}, {2, noInk, tone}, {1, noInk, tone}};
  if (job.SpecialTile) return {{0, job.SpecialTile, full}};
  return {{0, noInk, tone}, {3, job.YTile, tone}, {2, job.MTile, tone}, {1, job.CTile, tone}};
}

// The block drawn dot by dot from the definitions: columns x0 + skew .. x1 - 1 cut at the
// row's end, column x0 + k taking source bit k, tile column = plane column mod 96, tile row
// (phase + r) mod 96, result bit 4P + 2S + D of the ink code.
void DrawReference(std::vector<std::vector<uint8_t>>& planes, uint32_t row0, const SpanRecord& r,
                   const uint8_t* source, uint8_t gdi, const PatternTile* noInk) {
  const JobState& job = Job();
  const uint8_t ink = InkRopTable[gdi];
  const RopFamily family = RopFamilyTable[gdi];
  const bool usesS = family == RopFamily::SourceDest || family == RopFamily::General;
  const bool usesP = family == RopFamily::PatternDest || family == RopFamily::General;
  const uint32_t end = r.x1 < RowEnd() ? r.x1 : RowEnd();
  for (const PlaneDraw& draw : PlanesDrawn(job, r.y, noInk)) {
    if ((usesS && !source) || (usesP && !draw.tile)) continue;
    std::vector<uint8_t>& plane = planes[draw.plane];
    for (uint32_t row = 0; row < r.height; ++row)
      for (uint32_t c = uint32_t(r.x0) + r.skew; c < end; ++c) {
        uint8_t& byte = plane[std::size_t(r.y + row - row0) * job.BytesPerRow + c / 8];
        const unsigned bit = 7 - c % 8;
        const unsigned s = source ? SourceBit(r, source, row, c - r.x0) : 0;
        const unsigned p = draw.tile ? TileDot(*draw.tile, (draw.phase + row) % 96, c) : 0;
        const unsigned d = (byte >> bit) & 1;
        const unsigned out = (ink >> (4 * p + 2 * s + d)) & 1;
        byte = uint8_t((byte & ~(1u << bit)) | out << bit);
      }
  }
}

std::vector<std::vector<uint8_t>> SnapshotAll(uint32_t row0, uint32_t count) {
  std::vector<std::vector<uint8_t>> out;
  for (int plane = 0; plane < kPlaneCount; ++plane) out.push_back(Snapshot(plane, row0, count));
  return out;
}

// One random block: geometry near every word alignment, clipping at the row's end, skew,
// null sources and tiles now and then; tiles in all three arrangements of a colour job.
struct RandomCase {
  SpanRecord record{};
  std::vector<uint8_t> source;
};

// Random tiles, made once: the cases pick among them.
const PatternTile* PoolTile(CaseRng& rng) {
  static const auto pool = [] {
    std::vector<std::unique_ptr<PatternTile>> tiles;
    CaseRng tileRng{0x7117u};
    for (int i = 0; i < 12; ++i) tiles.push_back(RandomTile(tileRng));
    return tiles;
  }();
  return pool[rng.Below(uint32_t(pool.size()))].get();
}

void Draw(RandomCase& rc, CaseRng& rng, bool allowNull) {
  SpanRecord& r = rc.record;
  r.y = uint16_t(1 + rng.Below(400));
  r.height = uint16_t(1 + rng.Below(5));
  const uint32_t startBit = rng.Below(32);
  const uint32_t x0 =
      rng.Chance(6) ? RowEnd() - 32 * (1 + rng.Below(3)) + startBit : 32 * rng.Below(8) + startBit;
  const uint32_t width = 1 + rng.Below(rng.Chance(3) ? 32 : 140);
  r.x0 = uint16_t(x0);
  r.x1 = uint16_t(x0 + width);
  r.skew = rng.Chance(3) ? uint8_t(rng.Below(40)) : 0;
  rc.source = RandomSource(r, rng);
  r.source = allowNull && rng.Chance(8) ? nullptr : rc.source.data();
  JobState& job = Job();
  // Tone tile 0 with ink, so that its phase and placement show.
  job.ToneTiles[0] = const_cast<PatternTile*>(PoolTile(rng));
  job.KTile = job.CTile = job.MTile = job.YTile = job.SpecialTile = nullptr;
  switch (rng.Below(3)) {
    case 0: job.KTile = PoolTile(rng); break;
    case 1: job.SpecialTile = PoolTile(rng); break;
    default:
      job.CTile = PoolTile(rng);
      job.MTile = allowNull && rng.Chance(4) ? nullptr : PoolTile(rng);
      job.YTile = PoolTile(rng);
      break;
  }
}

TEST(FillSpan, MatchesTheDotByDotDefinitionForEveryCode) {
  Sheet sheet;
  for (uint32_t n = 0; n < 3000; ++n) {
    CaseRng rng{n};
    RandomCase rc;
    Draw(rc, rng, true);
    const uint8_t gdi = uint8_t(n < 256 ? n : rng.Below(256));
    SpanRecord& r = rc.record;
    const uint32_t row0 = r.y - 1, rows = r.height + 2u;
    Paint(row0, rows, n);
    auto expected = SnapshotAll(row0, rows);
    DrawReference(expected, row0, r, r.source, gdi, Job().ToneTiles[0]);
    Job().Rop = SelectRop(gdi);
    ASSERT_EQ(FillSpan(r), 0) << "case " << n;
    for (int plane = 0; plane < kPlaneCount; ++plane)
      ASSERT_EQ(Snapshot(plane, row0, rows), expected[plane])
          << "case " << n << " GDI code " << int(gdi) << " plane " << plane << " x0 " << r.x0
          << " x1 " << r.x1 << " skew " << int(r.skew) << " rows " << r.y << "+" << r.height;
  }
}

// Each family's routine against the general one on the same inputs, at every start bit and
// at widths that end in the same word, on the next boundary, and one or two words further.
TEST(FillSpan, FamilyRoutinesMatchTheGeneralRoutine) {
  Sheet sheet;
  std::vector<uint8_t> codes;
  for (int code = 0; code < 256; ++code)
    if (RopFamilyTable[code] != RopFamily::General) codes.push_back(uint8_t(code));
  ASSERT_EQ(codes.size(), 28u);
  uint32_t n = 0;
  for (uint8_t gdi : codes)
    for (uint32_t startBit = 0; startBit < 32; ++startBit)
      for (uint32_t end : {startBit + 1, 32u, 33u, 64u, 65u, 90u, 96u, 129u})
        for (bool skewed : {false, true}) {
          if (end <= startBit) continue;
          CaseRng rng{n};
          RandomCase rc;
          Draw(rc, rng, false);
          SpanRecord& r = rc.record;
          r.x0 = uint16_t(64 + startBit);
          r.x1 = uint16_t(64 + end);
          r.skew = skewed ? uint8_t(1 + rng.Below(end - startBit)) : 0;
          rc.source = RandomSource(r, rng);
          r.source = rc.source.data();
          const SpanRecord input = r;
          const uint32_t row0 = r.y - 1, rows = r.height + 2u;

          Paint(row0, rows, n);
          Job().Rop = SelectRop(gdi);
          ASSERT_EQ(FillSpan(r), 0);
          const auto family = SnapshotAll(row0, rows);
          Paint(row0, rows, n);
          r = input;
          Job().Rop = SelectRop(gdi, {});
          ASSERT_EQ(FillSpan(r), 0);
          for (int plane = 0; plane < kPlaneCount; ++plane)
            ASSERT_EQ(family[plane], Snapshot(plane, row0, rows))
                << "case " << n << " GDI code " << int(gdi) << " plane " << plane << " x0 " << r.x0
                << " x1 " << r.x1 << " skew " << int(r.skew);
          ++n;
        }
}

// Text glyphs (GDI 0x88, source OR destination) of one or two source words meeting two or
// three plane words go through the processor's vectors four rows at a time: the planes against
// the rows drawn one at a time, at every start bit, with heights that leave every remainder of
// four, in colour and monochrome jobs.
TEST(FillSpan, GlyphRowsThroughTheVectorsMatchTheScalarRows) {
  for (bool mono : {false, true}) {
    Sheet sheet(mono);
    for (uint32_t n = 0; n < 600; ++n) {
      CaseRng rng{n};
      RandomCase rc;
      Draw(rc, rng, false);
      SpanRecord& r = rc.record;
      r.x0 = uint16_t(32 * rng.Below(8) + n % 32);
      r.x1 = uint16_t(r.x0 + 1 + rng.Below(64));
      r.height = uint16_t(1 + rng.Below(40));
      r.skew = 0;
      rc.source = RandomSource(r, rng);
      r.source = rc.source.data();
      const SpanRecord input = r;
      const uint32_t row0 = r.y - 1, rows = r.height + 2u;
      Job().Rop = SelectRop(0x88);

      Paint(row0, rows, n);
      ASSERT_EQ(FillSpan(r), 0);
      const auto vectors = SnapshotAll(row0, rows);
      Paint(row0, rows, n);
      r = input;
      span::AllowVectorGlyphRows(false);
      ASSERT_EQ(FillSpan(r), 0);
      span::AllowVectorGlyphRows(true);
      for (int plane = 0; plane < PlaneCount(Job()); ++plane)
        ASSERT_EQ(vectors[plane], Snapshot(plane, row0, rows))
            << "case " << n << " mono " << mono << " plane " << plane << " x0 " << r.x0 << " x1 "
            << r.x1 << " rows " << r.y << "+" << r.height;
    }
  }
}

// A colour job lines a glyph's source up once for all its planes, or draws them in one pass;
// those paths against the general routine, where each plane's pass reads the source itself,
// on glyphs of one to three words per row at every start bit, a few wider or taller than the shared
// path takes, under every code.
TEST(FillSpan, ColourGlyphsMatchTheGeneralPlaneByPlanePath) {
  Sheet sheet;
  for (uint32_t n = 0; n < 2000; ++n) {
    CaseRng rng{n};
    RandomCase rc;
    Draw(rc, rng, true);
    SpanRecord& r = rc.record;
    const uint32_t x0 = 32 * rng.Below(8) + n % 32;
    const uint32_t width = 1 + rng.Below(rng.Chance(8) ? 140 : 96);
    r.x0 = uint16_t(x0);
    r.x1 = uint16_t(x0 + width);
    r.height = uint16_t(rng.Chance(10) ? 250 + rng.Below(12) : 1 + rng.Below(60));
    r.skew = rng.Chance(4) ? uint8_t(rng.Below(40)) : 0;
    rc.source = RandomSource(r, rng);
    r.source = rc.source.data();
    const uint8_t gdi = uint8_t(n < 256 ? n : rng.Below(256));
    const SpanRecord input = r;
    const uint32_t row0 = r.y - 1, rows = r.height + 2u;

    Paint(row0, rows, n);
    Job().Rop = SelectRop(gdi);
    ASSERT_EQ(FillSpan(r), 0);
    const auto shared = SnapshotAll(row0, rows);
    Paint(row0, rows, n);
    r = input;
    Job().Rop = SelectRop(gdi, {});
    ASSERT_EQ(FillSpan(r), 0);
    for (int plane = 0; plane < kPlaneCount; ++plane)
      ASSERT_EQ(shared[plane], Snapshot(plane, row0, rows))
          << "case " << n << " GDI code " << int(gdi) << " plane " << plane << " x0 " << r.x0
          << " x1 " << r.x1 << " skew " << int(r.skew) << " rows " << r.y << "+" << r.height;
  }
  // Planes whose chunks cannot be had are not drawn.
  Job().SheetUnusable = 1;
  Job().Rop = SelectRop(0x88);
  SpanRecord r{};
  r.y = 1000;
  r.height = 5;
  r.x0 = 7;
  r.x1 = 47;
  std::vector<uint8_t> bits(5 * 8, 0xFF);
  r.source = bits.data();
  EXPECT_EQ(FillSpan(r), 0);
  Job().SheetUnusable = 0;
  for (int plane = 0; plane < kPlaneCount; ++plane) EXPECT_FALSE(IsCommitted(plane, 1000 / 128));
}

// The columns a block covers, with no source: under GDI 0x00 every covered dot is set.
TEST(FillSpan, CoversColumnsFromX0PlusSkewToX1) {
  struct Case {
    uint16_t x0, x1;
    uint8_t skew;
    uint32_t first, end;  // covered columns
  } const cases[] = {
      {0, 32, 0, 0, 32},     // one whole word
      {31, 33, 0, 31, 33},   // the last bit of one word, the first of the next
      {32, 64, 0, 32, 64},   // one word, ending on a boundary
      {30, 60, 5, 35, 60},   // skew moves the first column into the second word
      {3, 4, 0, 3, 4},       // a single dot
      {1, 200, 0, 1, 200},   // several whole words between the edges
      {10, 40, 30, 40, 40},  // skew past the end: nothing
      {40, 50, 200, 40, 40},
  };
  for (const Case& c : cases) {
    Sheet sheet;
    Job().Rop = SelectRop(0x00);
    SpanRecord r{};
    r.y = 10;
    r.height = 2;
    r.x0 = c.x0;
    r.x1 = c.x1;
    r.skew = c.skew;
    ASSERT_EQ(FillSpan(r), 0);
    for (int plane = 0; plane < kPlaneCount; ++plane)
      for (uint32_t row = 9; row <= 12; ++row)
        for (uint32_t col = 0; col < 256; ++col) {
          const bool inside = row >= 10 && row <= 11 && col >= c.first && col < c.end;
          ASSERT_EQ(Dot(plane, row, col), inside)
              << "x0 " << c.x0 << " x1 " << c.x1 << " skew " << int(c.skew) << " plane " << plane
              << " row " << row << " column " << col;
        }
  }
}

TEST(FillSpan, RejectsEmptyBlocksAndBlocksReachingTheLastRow) {
  Sheet sheet;
  Job().Rop = SelectRop(0x00);
  const uint16_t last = Job().RowsPerPage;  // 6814
  struct Case {
    uint16_t y, height, x0, x1;
    uint16_t result;
  } const cases[] = {
      {100, 4, 50, 50, 1},                 // x0 = x1
      {100, 4, 60, 50, 1},                 // x0 > x1
      {uint16_t(last - 10), 10, 0, 8, 1},  // last row is the page's last row: dropped whole
      {uint16_t(last - 1), 1, 0, 8, 1},
      {65000, 1000, 0, 8, 1},  // the sum does not wrap back onto the page
      {65535, 2, 0, 8, 1},
  };
  for (const Case& c : cases) {
    SpanRecord r{};
    r.y = c.y;
    r.height = c.height;
    r.x0 = c.x0;
    r.x1 = c.x1;
    EXPECT_EQ(FillSpan(r), c.result) << "y " << c.y << " height " << c.height;
  }
  for (int plane = 0; plane < kPlaneCount; ++plane) EXPECT_EQ(CommittedChunks(plane), 0);

  // One row less fits.
  SpanRecord r{};
  r.y = uint16_t(last - 10);
  r.height = 9;
  r.x0 = 0;
  r.x1 = 8;
  EXPECT_EQ(FillSpan(r), 0);
  EXPECT_TRUE(Dot(0, last - 2, 7));
  EXPECT_FALSE(Dot(0, last - 1, 0));
}

TEST(FillSpan, CommitsTheChunksFromRowYToRowYPlusHeight) {
  struct Case {
    uint16_t y, height;
    std::vector<uint32_t> chunks;
  } const cases[] = {
      {300, 11, {2}},    // rows 300 to 310 lie in chunk 2 (rows 256 to 383)
      {120, 8, {0, 1}},  // rows 120 to 127, and the chunk of row 128
      {127, 1, {0, 1}},
      {100, 300, {0, 1, 2, 3}},
  };
  for (const Case& c : cases) {
    Sheet sheet;
    Job().Rop = SelectRop(0x00);
    SpanRecord r{};
    r.y = c.y;
    r.height = c.height;
    r.x0 = 0;
    r.x1 = 100;
    ASSERT_EQ(FillSpan(r), 0);
    for (int plane = 0; plane < kPlaneCount; ++plane) {
      EXPECT_EQ(CommittedChunks(plane), int(c.chunks.size())) << "y " << c.y;
      for (uint32_t k : c.chunks)
        EXPECT_TRUE(IsCommitted(plane, k)) << "y " << c.y << " chunk " << k;
    }
  }
}

TEST(FillSpan, RectanglesUnderSourceAndPatternCodes) {
  CaseRng rng{7};
  auto grey = RandomTile(rng);
  struct Case {
    uint8_t gdi;
    const char* what;
  } const cases[] = {{0xCC, "no source: nothing"}, {0xF0, "the tile"}, {0x00, "every dot"}};
  for (const Case& c : cases) {
    for (bool mono : {false, true}) {
      Sheet sheet(mono);
      Job().KTile = grey.get();
      Paint(49, 12, 1);
      const auto before = SnapshotAll(49, 12);
      Job().Rop = SelectRop(c.gdi);
      SpanRecord r{};
      r.y = 50;
      r.height = 10;
      r.x0 = 17;
      r.x1 = 211;
      ASSERT_EQ(FillSpan(r), 0);
      for (int plane = 0; plane < PlaneCount(Job()); ++plane)
        for (uint32_t row = 49; row < 61; ++row)
          for (uint32_t col = 0; col < 240; ++col) {
            const bool inside = row >= 50 && row < 60 && col >= 17 && col < 211;
            const bool old =
                (before[plane][(row - 49) * Job().BytesPerRow + col / 8] >> (7 - col % 8)) & 1;
            bool expected = old;
            if (inside && c.gdi == 0x00) expected = true;
            // K tile into plane 0; planes C, M and Y take tone tile 0, which has no ink.
            if (inside && c.gdi == 0xF0) expected = plane == 0 && TileDot(*grey, row % 96, col);
            ASSERT_EQ(Dot(plane, row, col), expected)
                << c.what << (mono ? " mono" : " colour") << " plane " << plane << " row " << row
                << " column " << col;
          }
    }
  }
}

TEST(FillSpan, TilesAreAnchoredToThePlaneColumns) {
  Sheet sheet;
  CaseRng rng{11};
  auto tile = RandomTile(rng);
  Job().KTile = tile.get();
  Job().Rop = SelectRop(0xF0);
  for (uint16_t x0 : {7, 100, 95, 96, 1000}) {
    SpanRecord r{};
    r.y = 200;
    r.height = 3;
    r.x0 = x0;
    r.x1 = uint16_t(x0 + 300);
    ASSERT_EQ(FillSpan(r), 0);
    for (uint32_t row = 200; row < 203; ++row)
      for (uint32_t col = x0; col < x0 + 300u; ++col)
        ASSERT_EQ(Dot(0, row, col), TileDot(*tile, row % 96, col))
            << "x0 " << x0 << " column " << col;
  }
}

// Row 130 shows tile row 34 at the 96-row phase and tile row 2 at the 16-row phase.
TEST(FillSpan, TilePhasePerPlaneAndJobKind) {
  auto kTile = RowNumberTile(1), special = RowNumberTile(2), tone0 = RowNumberTile(3);
  auto cTile = RowNumberTile(4), mTile = RowNumberTile(5), yTile = RowNumberTile(6);
  enum Arrangement { kBlack, kSpecial, kColour, kMono };
  struct Case {
    Arrangement tiles;
    int expected[4];  // tile row seen in row 130 + 1 of each plane; -1 untouched
  } const cases[] = {
      {kBlack, {35, 3, 3, 3}},
      {kSpecial, {35, -1, -1, -1}},
      {kColour, {3, 3, 3, 3}},
      {kMono, {35, -1, -1, -1}},
  };
  for (const Case& c : cases) {
    Sheet sheet(c.tiles == kMono);
    JobState& job = Job();
    job.ToneTiles[0] = tone0.get();
    if (c.tiles == kBlack || c.tiles == kMono) job.KTile = kTile.get();
    if (c.tiles == kSpecial) job.SpecialTile = special.get();
    if (c.tiles == kColour) {
      job.CTile = cTile.get();
      job.MTile = mTile.get();
      job.YTile = yTile.get();
    }
    Job().Rop = SelectRop(0xF0);
    for (uint16_t height : {1, 2, 7, 100}) {
      SpanRecord r{};
      r.y = 130;
      r.height = height;
      r.x0 = 0;
      r.x1 = 32;
      ASSERT_EQ(FillSpan(r), 0);
      for (int plane = 0; plane < kPlaneCount; ++plane) {
        // Row 131 shows one tile row on: the phase is the first row's, whatever the height.
        const uint32_t row = height > 1 ? 131 : 130;
        const int seen = TileRowSeen(plane, row);
        const int expected = c.expected[plane] < 0 ? -1 : c.expected[plane] - (height > 1 ? 0 : 1);
        EXPECT_EQ(seen, expected) << "arrangement " << c.tiles << " height " << height << " plane "
                                  << plane;
      }
    }
    if (c.tiles == kSpecial || c.tiles == kMono) {
      for (int plane = 1; plane < kPlaneCount; ++plane) EXPECT_EQ(CommittedChunks(plane), 0);
    }
  }
}

// Tone tile 0 of the job may not be built: it is taken as the tile without ink.
TEST(FillSpan, MissingToneTileZeroDrawsNoInk) {
  Sheet sheet;
  CaseRng rng{3};
  auto k = RandomTile(rng);
  Job().KTile = k.get();
  Paint(19, 4, 5);
  Job().Rop = SelectRop(0xF0);
  SpanRecord r{};
  r.y = 20;
  r.height = 2;
  r.x0 = 0;
  r.x1 = 64;
  ASSERT_EQ(FillSpan(r), 0);
  for (int plane = 1; plane < kPlaneCount; ++plane)
    for (uint32_t col = 0; col < 64; ++col) EXPECT_FALSE(Dot(plane, 21, col));
}

// A 2-row glyph of 40 columns: a source-destination code puts the same bits into every
// plane whatever the tiles; GDI 0xB8 (ink: S ? P : D) gives each plane its own tile.
TEST(FillSpan, GlyphInEveryPlaneOrThroughEachPlanesTile) {
  CaseRng rng{21};
  auto c = RandomTile(rng), m = RandomTile(rng), y = RandomTile(rng), tone0 = RandomTile(rng);
  const PatternTile* tiles[4] = {tone0.get(), c.get(), m.get(), y.get()};
  SpanRecord glyph{};
  glyph.y = 300;
  glyph.height = 2;
  glyph.x0 = 45;
  glyph.x1 = 85;
  std::vector<uint8_t> bits = RandomSource(glyph, rng);
  for (uint8_t gdi : {0xCC, 0x88, 0xB8}) {
    Sheet sheet;
    JobState& job = Job();
    job.ToneTiles[0] = tone0.get();
    job.CTile = c.get();
    job.MTile = m.get();
    job.YTile = y.get();
    Job().Rop = SelectRop(gdi);
    SpanRecord r = glyph;
    r.source = bits.data();
    ASSERT_EQ(FillSpan(r), 0);
    for (int plane = 0; plane < kPlaneCount; ++plane)
      for (uint32_t row = 0; row < 2; ++row)
        for (uint32_t col = 0; col < 128; ++col) {
          const bool inside = col >= 45 && col < 85;
          const bool s = inside && SourceBit(glyph, bits.data(), row, col - 45);
          const bool expected =
              gdi == 0xB8 ? s && TileDot(*tiles[plane], (300 % 16 + row) % 96, col) : s;
          ASSERT_EQ(Dot(plane, 300 + row, col), expected)
              << "GDI " << int(gdi) << " plane " << plane << " row " << row << " column " << col;
        }
  }
}

// x0 = 30, x1 = 60, skew 5: columns 35 to 59 under every code; under 0xCC column 35 takes
// source bit 5, which lies in the second plane word.
TEST(FillSpan, SkewedBlockCoversTheSameColumnsUnderEveryCode) {
  Sheet sheet;
  CaseRng rng{5};
  auto k = RandomTile(rng);
  Job().KTile = k.get();
  std::vector<uint8_t> source = {0x04, 0x00, 0x00, 0x00};  // bit 5 only
  for (int gdi = 0; gdi < 256; ++gdi) {
    Paint(39, 3, uint32_t(gdi));
    const auto before = SnapshotAll(39, 3);
    Job().Rop = SelectRop(uint8_t(gdi));
    SpanRecord r{};
    r.y = 40;
    r.height = 1;
    r.x0 = 30;
    r.x1 = 60;
    r.skew = 5;
    r.source = source.data();
    ASSERT_EQ(FillSpan(r), 0);
    const auto after = SnapshotAll(39, 3);
    for (int plane = 0; plane < kPlaneCount; ++plane)
      for (uint32_t i = 0; i < after[plane].size(); ++i) {
        const uint32_t row = i / Job().BytesPerRow, col = (i % Job().BytesPerRow) * 8;
        uint8_t outside = 0xFF;
        if (row == 1) {
          if (col == 32) outside = 0xE0;  // columns 32 to 34
          if (col == 56) outside = 0x0F;  // columns 60 to 63
          if (col == 40 || col == 48) outside = 0;
        }
        ASSERT_EQ(after[plane][i] & outside, before[plane][i] & outside)
            << "GDI " << gdi << " plane " << plane << " byte " << i;
      }
  }
  Paint(39, 3, 0);
  Job().Rop = SelectRop(0xCC);
  SpanRecord r{};
  r.y = 40;
  r.height = 1;
  r.x0 = 30;
  r.x1 = 60;
  r.skew = 5;
  r.source = source.data();
  ASSERT_EQ(FillSpan(r), 0);
  for (uint32_t col = 35; col < 60; ++col) EXPECT_EQ(Dot(0, 40, col), col == 35) << col;
}

// A block reaching past the row's end is cut there; source rows keep the unclipped length.
TEST(FillSpan, ClipsAtTheRowsEnd) {
  Sheet sheet;
  const uint32_t end = RowEnd();  // 4768
  CaseRng rng{9};
  struct Case {
    uint32_t x0, x1;
  } const cases[] = {
      {end - 40, end + 40}, {end - 1, end + 1}, {end - 33, 65535}, {0, 65535}, {end - 32, end}};
  for (const Case& c : cases) {
    SpanRecord r{};
    r.y = 500;
    r.height = 3;
    r.x0 = uint16_t(c.x0);
    r.x1 = uint16_t(c.x1);
    std::vector<uint8_t> source = RandomSource(r, rng);
    Paint(499, 5, c.x0);
    const auto before = SnapshotAll(499, 5);
    Job().Rop = SelectRop(0xCC);
    r.source = source.data();
    ASSERT_EQ(FillSpan(r), 0);
    for (int plane = 0; plane < kPlaneCount; ++plane) {
      for (uint32_t row = 0; row < 3; ++row)
        for (uint32_t col = c.x0; col < end; ++col)
          ASSERT_EQ(Dot(plane, 500 + row, col), SourceBit(r, source.data(), row, col - c.x0))
              << "x0 " << c.x0 << " x1 " << c.x1 << " row " << row << " column " << col;
      // The rows around the block, and the start of each of its rows, keep their dots.
      const auto after = Snapshot(plane, 499, 5);
      const uint32_t width = Job().BytesPerRow;
      for (uint32_t i = 0; i < after.size(); ++i) {
        const uint32_t row = i / width, col = (i % width) * 8;
        if (row >= 1 && row <= 3 && col + 8 > c.x0) continue;
        ASSERT_EQ(after[i], before[plane][i])
            << "x0 " << c.x0 << " plane " << plane << " byte " << i;
      }
    }
  }
  // Starting at the row's end leaves nothing to draw.
  SpanRecord r{};
  r.y = 600;
  r.height = 1;
  r.x0 = uint16_t(end);
  r.x1 = uint16_t(end + 10);
  EXPECT_EQ(FillSpan(r), 1);
  EXPECT_FALSE(IsCommitted(0, 600 / 128));
}

// Line drawing hands its records to the routine directly; the routine cuts them too.
TEST(SpanFillRoutines, CutARecordAtTheRowsEnd) {
  Sheet sheet;
  const uint32_t end = RowEnd();
  Paint(700, 3, 2);
  const auto before = Snapshot(0, 700, 3);
  Job().Rop = SelectRop(0x00);
  SpanRecord r{};
  r.x0 = uint16_t(end - 1);  // a vertical line in the last column: its second column is off the row
  r.x1 = uint16_t(end + 1);
  r.rows = 2;
  r.stride = Job().BytesPerRow;
  r.dest = Job().Planes[0].Region + 700u * r.stride + 4 * (r.x0 / 32);
  Job().Rop.Fill(r, SpanOperands{Job().Rop.InkCode});
  auto after = Snapshot(0, 700, 3);
  const uint32_t width = Job().BytesPerRow;
  for (uint32_t row = 0; row < 2; ++row) {
    EXPECT_EQ(after[row * width + width - 1], before[row * width + width - 1] | 0x01);
    after[row * width + width - 1] = before[row * width + width - 1];
  }
  EXPECT_EQ(after, before);
}

TEST(FillSpan, DrawsNothingWhenAChunkCannotBeHad) {
  Sheet sheet;
  Job().SheetUnusable = 1;
  Job().Rop = SelectRop(0x00);
  SpanRecord r{};
  r.y = 10;
  r.height = 5;
  r.x0 = 0;
  r.x1 = 100;
  EXPECT_EQ(FillSpan(r), 0);
  Job().SheetUnusable = 0;
  for (int plane = 0; plane < kPlaneCount; ++plane) EXPECT_EQ(CommittedChunks(plane), 0);
}

// The fence the other tests rely on: a chunk nobody committed faults when written.
TEST(FillSpanDeathTest, UncommittedChunksFault) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Sheet sheet;
  Job().Rop = SelectRop(0x00);
  SpanRecord r{};
  r.y = 10;
  r.height = 5;
  r.x0 = 0;
  r.x1 = 100;
  ASSERT_EQ(FillSpan(r), 0);
  uint8_t* beyond = Job().Planes[0].Region + 3u * Job().Planes[0].ChunkSize;
  EXPECT_DEATH(*static_cast<volatile uint8_t*>(beyond) = 1, "");
}

}  // namespace
}  // namespace tarn5
