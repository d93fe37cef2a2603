// Raster columns (opcode 4): the halftoning of samples into dots, the dots drawn upwards dot by
// dot under the raster operation, clipped to the plane, and a reference drawing of random cases.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "colour/halftone_screens.h"
#include "colour/tone_curves.h"
#include "displaylist/column_spread.h"
#include "displaylist/imaging_calls.h"
#include "page/fill_span.h"
#include "raster/rop_word.h"
#include "tests/displaylist/dl_fixture.h"

namespace tarn5 {
namespace {

using dltest::CaseRng;
using dltest::Dl;
using dltest::Dot;
using dltest::IsCommitted;
using dltest::Sheet;

Dl& Column(Dl& dl, uint8_t format, uint16_t n, uint16_t m, const std::vector<uint8_t>& data) {
  return dl.u8(4).u8(0).u8(format).u16(n).u16(m).raw(data);
}

std::string Bits(const uint8_t* bits, int m) {
  std::string s;
  for (int k = 0; k < m; ++k) s += ((bits[k / 8] >> (7 - k % 8)) & 1) ? '1' : '0';
  return s;
}

TEST(HalftoneColumn, FiveSamplesMadeTwelveDotsRepeatTwoTwoThreeTwoThree) {
  Sheet sheet(/*mono=*/true);
  // With the 16 x 16 screen, 0 inks every dot and 255 none.
  const uint8_t samples[5] = {0, 255, 0, 255, 0};
  uint8_t bits[2] = {0xFF, 0xFF};
  HalftoneColumn(100, 7, 5, 12, samples, bits);
  EXPECT_EQ(Bits(bits, 12), "110011100111");
  EXPECT_EQ(bits[1] & 0x0F, 0) << "the bits past m are clear";
}

TEST(HalftoneColumn, BlackAndWholeWhiteInEveryRowAndColumn) {
  Sheet sheet(/*mono=*/true);
  for (uint8_t sample : {uint8_t(0), uint8_t(255)}) {
    const std::vector<uint8_t> samples(40, sample);
    for (uint16_t column = 0; column < 16; ++column) {
      uint8_t bits[5];
      HalftoneColumn(uint16_t(50 + column), column, 40, 40, samples, bits);
      EXPECT_EQ(Bits(bits, 40), std::string(40, sample ? '0' : '1')) << int(sample);
    }
  }
}

TEST(HalftoneColumn, ColourJobTakesSamplesFourBytesApartAtTheSameCount) {
  Sheet sheet(/*mono=*/false);
  // Byte 0 of each sample alternates black and white; the others would invert it.
  std::vector<uint8_t> data;
  for (int k = 0; k < 8; ++k) data.insert(data.end(), {uint8_t(k % 2 ? 255 : 0), 1, 2, 3});
  uint8_t bits[1];
  HalftoneColumn(20, 3, 8, 8, data, bits);
  EXPECT_EQ(Bits(bits, 8), "10101010");
}

TEST(HalftoneColumn, UsesTheMonochromeScreenOfScreenSelectInBothKindsOfJob) {
  for (bool mono : {true, false}) {
    for (uint16_t screen : {uint16_t(0), uint16_t(1)}) {
      Sheet sheet(mono);
      Job().ScreenSelect = screen;
      const int n = screen ? 12 : 16;
      const auto& curve = screen ? ToneCurve1 : ToneCurve0;
      std::vector<uint8_t> data(4 * 64);
      for (std::size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 37 + 11);
      const uint16_t start = 333, column = 4011;
      uint8_t bits[8];
      HalftoneColumn(start, column, 64, 64, data, bits);
      for (int k = 0; k < 64; ++k) {
        const int r = (start - k) % n, c = column % n;
        const uint8_t t = screen ? MonoScreen12[r][c] : MonoScreen16[r][c];
        const bool ink = curve[data[std::size_t(k) * (mono ? 1 : 4)]] < t;
        ASSERT_EQ((bits[k / 8] >> (7 - k % 8)) & 1, ink) << mono << " " << screen << " " << k;
      }
    }
  }
}

TEST(WriteColumn, ClippedToThePlaneAboveAndBelow) {
  Sheet sheet(/*mono=*/false);
  const JobState& job = Job();
  const uint32_t lastChunk = (job.RowsPerPage - 1u) / job.RowsPerChunk;
  const uint8_t all[3] = {0xFF, 0xFF, 0xFF};
  // Start row 10, 20 dots: rows 10 down to 0 are drawn, the 9 above the page are not, and
  // the last chunk (where row -9 would wrap to) stays uncommitted.
  EXPECT_EQ(WriteColumn(10, 5, 20, all, 0), 3);
  int drawn = 0;
  for (uint32_t r = 0; r < 32; ++r) drawn += Dot(0, r, 5);
  EXPECT_EQ(drawn, 11);
  for (uint32_t r = 0; r <= 10; ++r) EXPECT_TRUE(Dot(0, r, 5)) << r;
  EXPECT_FALSE(IsCommitted(0, lastChunk));
  EXPECT_EQ(dltest::CommittedChunks(0), 1);

  // A column that starts below the page draws its dots that lie on it, commits nothing past
  // the plane's last chunk.
  const uint16_t below = uint16_t(job.RowsPerPage + 5);
  EXPECT_EQ(WriteColumn(below, 9, 20, all, 2), 3);
  for (uint32_t r = job.RowsPerPage - 14u; r < job.RowsPerPage; ++r) EXPECT_TRUE(Dot(2, r, 9));
  EXPECT_FALSE(Dot(2, job.RowsPerPage - 15u, 9));
  EXPECT_EQ(dltest::CommittedChunks(2), 1);
  EXPECT_TRUE(IsCommitted(2, lastChunk));

  // Wholly off the page (far below, or a start row that wrapped), or at or past the row's end:
  // nothing, and nothing committed.
  EXPECT_EQ(WriteColumn(uint16_t(job.RowsPerPage + 100), 9, 20, all, 1), 3);
  EXPECT_EQ(WriteColumn(65535, 9, 20, all, 1), 3);
  EXPECT_EQ(WriteColumn(100, uint16_t(job.BytesPerRow * 8), 20, all, 1), 3);
  EXPECT_EQ(dltest::CommittedChunks(1), 0);
}

TEST(WriteColumn, OnlyTheColumnsDotChangesUnderTheRopOfSourceAndDestination) {
  Sheet sheet(/*mono=*/true);
  // Ink over columns 0 to 15, rows 0 to 4 (GDI 0x00 sets every dot), then GDI 0x66 (source
  // XOR destination in the interface's polarity) with ten alternating dots at column 5 from
  // row 9 up.
  Dl dl;
  dl.ropColour(0x00, 0x81000000).row(0).col(0).rect(5, 16);
  dl.rop(0x66).row(9).col(5);
  Column(dl, 1, 10, 10, {0xAA, 0x80});
  sheet.Run(dl);
  const uint8_t ink = JobRop(Job()).InkCode;
  for (uint32_t k = 0; k < 10; ++k) {
    const uint32_t row = 9 - k, s = (k % 2 == 0) ? 1u : 0u, d = row < 5 ? 1u : 0u;
    const bool expected = (EvalRopWord(ink, s << 31, 0, d << 31) >> 31) != 0;
    EXPECT_EQ(Dot(0, row, 5), expected) << "row " << row;
    EXPECT_EQ(Dot(0, row, 4), row < 5);
    EXPECT_EQ(Dot(0, row, 6), row < 5);
  }
}

TEST(RasterColumnCommand, ColourColumnsWithoutSamplesDrawNothing) {
  for (uint16_t n : {uint16_t(0), uint16_t(1), uint16_t(3)}) {
    Sheet sheet(/*mono=*/false);
    Dl dl;
    dl.ropColour(0xF0, 0x81000000).row(100).col(50);
    Column(dl, 2, n, 40, std::vector<uint8_t>(4u * n, 0));
    dl.rect(1, 1);  // still read where the length rule puts it
    sheet.Run(dl);
    for (int p = 1; p < kPlaneCount; ++p) EXPECT_EQ(dltest::CommittedChunks(p), 1) << n;
    EXPECT_EQ(dltest::InkIn(0, 60, 101, 50, 51), 0) << n;
    EXPECT_TRUE(Dot(0, 100, 49)) << "the rectangle after it, a column to the left";
  }
  Sheet mono(/*mono=*/true);
  Dl dl;
  Column(dl.row(100).col(50), 2, 0, 40, {});
  Column(dl, 1, 0, 40, {});
  mono.Run(dl);
  EXPECT_EQ(dltest::CommittedChunks(0), 0);
}

// Random columns against a reference drawn dot by dot: the halftoning by the stated formula,
// the brush bit as a one-dot rectangle under GDI 0xF0 reads it, the new dot by EvalRopWord.
struct ColumnCase {
  bool mono;
  uint16_t screen;
  uint32_t colour;
  uint8_t rop;
  uint8_t format;
  uint16_t start, column, n, m;
  std::vector<uint8_t> data;
};

ColumnCase DrawCase(uint32_t number, uint32_t rowsPerPage, uint32_t width) {
  CaseRng rng(number);
  ColumnCase c;
  c.mono = rng.Chance(2);
  c.screen = uint16_t(rng.Below(2));
  const uint32_t kinds[4] = {0x81000000u | (rng.Below(256) << 16),
                             0x87000000u | rng.Below(1u << 24), 0x85000000u + rng.Below(6),
                             rng.Chance(4) ? 0x86000000u : 0x81000000u};
  c.colour = kinds[rng.Below(4)];
  c.rop = uint8_t(rng.Below(256));
  c.format = rng.Chance(4) ? 1 : uint8_t(2 + rng.Below(3));
  c.start = uint16_t(rng.Chance(3) ? rng.Below(200) : rowsPerPage - 100 + rng.Below(200));
  c.column = uint16_t(rng.Chance(8) ? width - 1 - rng.Below(3) : rng.Below(width));
  c.m = uint16_t(1 + rng.Below(rng.Chance(4) ? 400 : 60));
  c.n = uint16_t(rng.Below(rng.Chance(3) ? 300 : 40));
  const std::size_t bytes = c.format == 1 ? (c.n + 7u) / 8u : c.mono ? c.n : 4u * c.n;
  for (std::size_t i = 0; i < bytes; ++i) c.data.push_back(uint8_t(rng.Next()));
  return c;
}

void SetScreen(uint16_t screen) {
  Job().ScreenSelect = screen;
  ReleaseDrawingTiles();
  BuildToneTiles();
}

TEST(RasterColumnCommand, RandomCasesMatchTheDotByDotReference) {
  for (uint32_t number = 0; number < 300; ++number) {
    uint32_t rowsPerPage, width;
    {
      Sheet probe;
      rowsPerPage = Job().RowsPerPage;
      width = Job().BytesPerRow * 8u;
    }
    const ColumnCase c = DrawCase(number, rowsPerPage, width);
    const int planes = c.mono ? 1 : kPlaneCount;
    auto onPage = [&](int32_t row) { return row >= 0 && uint32_t(row) < rowsPerPage; };

    // The brush bit of every plane at every row of the column, as a fill reads it.
    std::vector<std::vector<uint8_t>> brush(kPlaneCount, std::vector<uint8_t>(c.m));
    {
      Sheet ref(c.mono);
      SetScreen(c.screen);
      for (uint32_t k = 0; k < c.m; ++k) {
        const int32_t row = int32_t(c.start) - int32_t(k);
        if (!onPage(row)) continue;
        // A fill never reaches the last row; 96 rows up the tiles read the same row.
        const int32_t at = uint32_t(row) + 1 == rowsPerPage ? row - 96 : row;
        Dl dl;
        dl.ropColour(0xF0, c.colour).row(uint16_t(at)).col(c.column).small(1, 1);
        ref.Run(dl);
        for (int p = 0; p < planes; ++p) brush[p][k] = Dot(p, uint32_t(at), c.column);
      }
    }

    Sheet sheet(c.mono);
    SetScreen(c.screen);
    // Some ink to combine with: a rectangle across the column, half its rows.
    Dl dl;
    dl.ropColour(0x00, 0x87000000u | (number * 0x10101u & 0xFFFFFF))
        .row(uint16_t(c.start - c.m / 2));
    dl.col(uint16_t(c.column > 3 ? c.column - 3 : 0)).rect(uint16_t(c.m / 2 + 1), 7);
    sheet.Run(dl);
    std::vector<std::vector<uint8_t>> before(kPlaneCount, std::vector<uint8_t>(c.m));
    for (int p = 0; p < planes; ++p)
      for (uint32_t k = 0; k < c.m; ++k)
        if (onPage(int32_t(c.start) - int32_t(k))) before[p][k] = Dot(p, c.start - k, c.column);

    Dl column;
    column.ropColour(c.rop, c.colour).row(c.start).col(c.column);
    Column(column, c.format, c.n, c.m, c.data);
    sheet.Run(column);
    const uint8_t ink = JobRop(Job()).InkCode;

    // What each plane receives: its source bit per dot, or nothing.
    for (int p = 0; p < planes; ++p) {
      std::vector<int> source(c.m, -1);
      if (c.format == 1) {
        if (p == 0)
          for (uint32_t k = 0; k < c.m && k < c.n; ++k)
            source[k] = (c.data[k / 8] >> (7 - k % 8)) & 1;
      } else {
        static constexpr int kByteOfPlane[4] = {0, 3, 2, 1};
        const uint32_t count = c.mono ? c.n : c.n / 4u, stride = c.mono ? 1 : 4;
        const auto& curve = c.screen ? ToneCurve1 : ToneCurve0;
        uint32_t k = 0;
        for (uint32_t j = 0; j < count; ++j) {
          const uint32_t repeat = (j + 1) * c.m / count - j * c.m / count;
          const uint8_t value = curve[c.data[j * stride + (c.mono ? 0 : kByteOfPlane[p])]];
          for (uint32_t i = 0; i < repeat; ++i, ++k) {
            const int row = ((int(c.start) - int(k)) % 48 + 48), col = c.column;
            const uint8_t t =
                c.screen ? MonoScreen12[row % 12][col % 12] : MonoScreen16[row % 16][col % 16];
            source[k] = value < t;
          }
        }
      }
      for (uint32_t k = 0; k < c.m; ++k) {
        const int32_t row = int32_t(c.start) - int32_t(k);
        if (!onPage(row) || c.column >= width) continue;
        bool expected = before[p][k];
        if (source[k] >= 0)
          expected = EvalRopWord(ink, uint32_t(source[k]) << 31, uint32_t(brush[p][k]) << 31,
                                 uint32_t(before[p][k]) << 31) >>
                     31;
        ASSERT_EQ(Dot(p, uint32_t(row), c.column), expected)
            << "case " << number << " plane " << p << " dot " << k << " row " << row;
      }
    }
  }
}

// Columns sent side by side are drawn a word at a time; the same columns each followed by an
// ignored command are drawn one by one. Both must leave every plane alike.
std::vector<uint8_t> DrawnDots(const Dl& dl, bool mono, uint16_t screen, uint32_t r0, uint32_t r1,
                               uint32_t c0, uint32_t c1) {
  Sheet sheet(mono);
  SetScreen(screen);
  sheet.Run(dl);
  std::vector<uint8_t> dots;
  for (int p = 0; p < (mono ? 1 : kPlaneCount); ++p)
    for (uint32_t r = r0; r < r1; ++r)
      for (uint32_t c = c0; c < c1; ++c) dots.push_back(Dot(p, r, c));
  return dots;
}

TEST(RasterColumnCommand, ColumnsSideBySideDrawAsOneByOne) {
  for (uint32_t number = 0; number < 60; ++number) {
    CaseRng rng(number);
    const bool mono = rng.Chance(2);
    const uint16_t screen = uint16_t(rng.Below(2));
    const uint32_t colours[3] = {0x81000000u | (rng.Below(256) << 16),
                                 0x87000000u | rng.Below(1u << 24), 0x85000000u + rng.Below(6)};
    const uint32_t colour = colours[rng.Below(3)];
    const uint8_t rop = uint8_t(rng.Below(256));
    const uint16_t rowsPerPage = 6814;
    const uint16_t start =
        uint16_t(rng.Chance(3) ? rng.Below(300) : rowsPerPage - 150 + rng.Below(300));
    const uint16_t firstColumn = uint16_t(rng.Chance(4) ? rng.Below(40) : rng.Below(4768 + 40));
    const int count = 1 + int(rng.Below(80));
    const uint8_t format = rng.Chance(3) ? 1 : 2;
    const uint16_t m = uint16_t(1 + rng.Below(250)), n = uint16_t(rng.Below(200));

    Dl together, apart;
    for (Dl* dl : {&together, &apart}) {
      dl->ropColour(0x00, 0x87123456)
          .row(uint16_t(start - m / 2))
          .col(uint16_t(firstColumn > 40 ? firstColumn - 40 : 0));
      dl->rect(uint16_t(m / 3 + 1), 60);
      dl->ropColour(rop, colour).row(start).col(firstColumn);
    }
    CaseRng data(number + 1000);
    for (int i = 0; i < count; ++i) {
      // Now and then a column of another count, which ends a word early.
      const uint16_t mi = rng.Chance(10) ? uint16_t(m + 1) : m;
      const std::size_t bytes = format == 1 ? (n + 7u) / 8u : mono ? n : 4u * n;
      std::vector<uint8_t> d(bytes);
      for (uint8_t& b : d) b = uint8_t(data.Next());
      Column(together, format, n, mi, d);
      Column(apart, format, n, mi, d);
      apart.u8(88).u8(0);
    }
    const uint32_t r0 = start > 300 ? start - 300u : 0u,
                   r1 = start + 2u < rowsPerPage ? start + 2u : rowsPerPage;
    const uint32_t c1 = firstColumn + 1u < 4768u ? firstColumn + 1u : 4768u;
    const uint32_t c0 = c1 > 140 ? c1 - 140 : 0;
    ASSERT_EQ(DrawnDots(together, mono, screen, r0, r1, c0, c1),
              DrawnDots(apart, mono, screen, r0, r1, c0, c1))
        << "case " << number;
  }
}

// Hostile columns: the largest counts, positions at every edge and past it, commands cut at
// every byte. Nothing is drawn outside the plane, nothing read outside the command.
TEST(RasterColumnCommand, HostileColumnsStayInsideThePlaneAndTheCommand) {
  struct Case {
    uint16_t row, column;
    uint8_t format;
    uint16_t n, m;
  };
  const Case cases[] = {
      {0xFFFF, 0xFFFF, 2, 5, 65535}, {6813, 4767, 2, 65535 / 4, 65535},
      {6813, 4767, 1, 65535, 65535}, {0, 0, 2, 1, 65535},
      {6814, 100, 2, 4, 4},          {100, 4768, 1, 800, 800},
      {65535, 5, 1, 16, 65535},      {3, 31, 2, 8, 1},
      {6813, 32, 7, 65535, 1},
  };
  for (bool mono : {true, false}) {
    for (const Case& c : cases) {
      Sheet sheet(mono);
      const std::size_t bytes = c.format == 1 ? (c.n + 7u) / 8u : mono ? c.n : 4u * c.n;
      std::vector<uint8_t> data(bytes);
      for (std::size_t i = 0; i < bytes; ++i) data[i] = uint8_t(i * 13);
      Dl dl;
      dl.ropColour(0xB8, 0x85000001).row(c.row).col(c.column);
      for (int i = 0; i < 3; ++i) Column(dl, c.format, c.n, c.m, data);
      sheet.Run(dl);
      // Every committed chunk is one of the plane's.
      const uint32_t chunks = (Job().RowsPerPage + Job().RowsPerChunk - 1u) / Job().RowsPerChunk;
      for (int p = 0; p < kPlaneCount; ++p)
        for (uint32_t k = chunks; k < kMaxChunks; ++k) EXPECT_FALSE(IsCommitted(p, k)) << k;
    }
    // A run of columns cut at every byte: what is whole is drawn, the cut one dropped.
    Dl whole;
    whole.row(40).col(60);
    for (int i = 0; i < 3; ++i) Column(whole, 2, 16, 24, std::vector<uint8_t>(mono ? 16 : 64, 9));
    for (std::size_t cut = 0; cut <= whole.bytes.size(); ++cut) {
      Sheet sheet(mono);
      Dl part;
      part.raw(std::span(whole.bytes).first(cut));
      sheet.Run(part);
    }
  }
}

}  // namespace
}  // namespace tarn5

namespace tarn5 {
namespace {

// The run's halftoning, its spread worked out once, gives the dots HalftoneColumn gives for
// every plane of a column: numbered random counts (equal, enlarged, reduced, which it
// refuses), rows, columns and screens.
TEST(ColumnSpread, RandomCasesGiveTheDotsOfHalftoneColumn) {
  int spreadCases = 0;
  for (uint32_t number = 0; number < 400; ++number) {
    CaseRng rng(number);
    const bool mono = rng.Chance(2);
    Sheet sheet(mono);
    SetScreen(uint16_t(rng.Below(2)));
    const uint32_t samples = 1 + rng.Below(rng.Chance(4) ? 8 : 400);
    const uint16_t dots = uint16_t(rng.Chance(5)   ? samples
                                   : rng.Chance(8) ? 1 + rng.Below(samples)
                                                   : 1 + rng.Below(3000));
    const uint16_t startRow = uint16_t(rng.Below(65536)), column = uint16_t(rng.Below(65536));
    const std::size_t stride = mono ? 1 : 4;
    std::vector<uint8_t> data(stride * samples);
    for (uint8_t& b : data) b = uint8_t(rng.Below(256));

    std::vector<uint8_t> area(ColumnSpreadBytes(samples, dots) + 16);
    uint8_t* aligned = area.data() + (16 - reinterpret_cast<uintptr_t>(area.data()) % 16) % 16;
    ColumnSpread spread;
    if (!PlanColumnSpread(samples, dots, aligned, spread)) {
      EXPECT_TRUE(dots < samples || !__builtin_cpu_supports("avx2")) << "case " << number;
      continue;
    }
    ++spreadCases;
    GatherColumnSamples(spread, data.data(), mono);
    const std::size_t words = (std::size_t(dots) + 31) / 32;
    for (int b = 0; b < (mono ? 1 : 4); ++b) {
      std::vector<uint8_t> bits(4 * words, 0);
      const uint16_t n = uint16_t(mono ? samples : 4 * samples);
      HalftoneColumn(startRow, column, n, dots, {data.data() + b, data.size() - std::size_t(b)},
                     bits.data());
      std::vector<uint32_t> got(2 * words, 0xA5A5A5A5u);
      HalftoneColumnWords(spread, b, startRow, column, got.data(), 2);
      for (std::size_t w = 0; w < words; ++w) {
        const uint32_t want = uint32_t(bits[4 * w]) << 24 | uint32_t(bits[4 * w + 1]) << 16 |
                              uint32_t(bits[4 * w + 2]) << 8 | bits[4 * w + 3];
        ASSERT_EQ(got[2 * w], want) << "case " << number << " plane byte " << b << " word " << w;
        ASSERT_EQ(got[2 * w + 1], 0xA5A5A5A5u) << "only every second word is written";
      }
    }
  }
  if (__builtin_cpu_supports("avx2")) EXPECT_GT(spreadCases, 200);
}

}  // namespace
}  // namespace tarn5
