// The quick ways of drawing small blocks (the gate's memo of the chunk a row lies in, the marks
// of blocks that reach into the next chunk, the black-only glyph draw) must never change the
// printer stream: random text pages, mono and colour, at two chunk heights, with glyphs of
// every size placed across chunk boundaries, slots downloaded again mid-page and other drawing
// between them, give the same bytes as with every block drawn the plain way.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "include/byte_order.h"
#include "include/job_settings.h"
#include "include/job_state.h"
#include "include/tarn5um.h"
#include "page/plane_gate.h"
#include "tests/support/case_rng.h"
#include "tests/support/dl_bytes.h"
#include "tests/support/recording_spooler.h"
#include "tests/support/test_job.h"

namespace tarn5 {
namespace {

using testing::CaseRng;
using testing::Put16;
using testing::Put32;
using testing::RecordingSpooler;

constexpr uint16_t kSlots = 6;

// Codes glyphs are drawn with, and some that read the tile or the planes.
constexpr uint8_t kRops[] = {0x88, 0x88, 0x88, 0xEE, 0xCC, 0x66, 0x22, 0xF0, 0xB8, 0x55};

uint32_t ColourWord(CaseRng& rng) {
  switch (rng.Below(6)) {
    case 0:
    case 1:
    case 2: return 0x81000000;                            // black
    case 3: return 0x81000000 | rng.Below(256) << 16;     // grey
    case 4: return 0x87000000 | (rng.Next() & 0xFFFFFF);  // colour
    default: return 0x85000000 | rng.Below(6);            // hatch
  }
}

void DownloadGlyph(CaseRng& rng, std::vector<uint8_t>& dl, uint16_t slot) {
  // Mostly text sizes, some tall enough to reach over a whole chunk into a third.
  const uint16_t rows = uint16_t(rng.Chance(5) ? 1 + rng.Below(300) : 20 + rng.Below(60));
  const uint16_t width = uint16_t(1 + rng.Below(rng.Chance(4) ? 120 : 64));
  dl.push_back(1);
  dl.push_back(0);
  Put16(dl, slot);
  Put16(dl, rows);
  Put16(dl, width);
  for (uint32_t i = 0; i < rows * 4u * ((width + 31u) / 32u); ++i)
    dl.push_back(uint8_t(rng.Next() & rng.Next()));
}

// A row near a boundary of chunks of `chunkRows` rows, where a glyph starts in one chunk and
// ends in the next.
uint16_t RowNearBoundary(CaseRng& rng, uint32_t chunkRows, uint32_t pageRows) {
  const uint32_t boundary = chunkRows * (1 + rng.Below(pageRows / chunkRows - 2));
  return uint16_t(boundary - rng.Below(90) + rng.Below(12));
}

std::vector<uint8_t> RandomTextPage(CaseRng& rng, uint32_t chunkRows, uint32_t pageRows) {
  std::vector<uint8_t> dl;
  for (uint16_t slot = 0; slot < kSlots; ++slot) DownloadGlyph(rng, dl, slot);
  const uint32_t commands = 40 + rng.Below(120);
  for (uint32_t c = 0; c < commands; ++c) {
    const uint32_t what = rng.Below(20);
    if (what < 2) {  // a line of text starts
      dl.push_back(96);
      Put16(dl, rng.Chance(2) ? RowNearBoundary(rng, chunkRows, pageRows)
                              : uint16_t(rng.Below(pageRows - 320)));
      dl.push_back(98);
      Put16(dl, uint16_t(rng.Below(4000)));
    } else if (what < 10) {  // a glyph with a step, as text comes
      dl.push_back(65);
      Put16(dl, 0);
      Put16(dl, uint16_t(rng.Below(kSlots)));
      dl.push_back(uint8_t(rng.Chance(6) ? rng.Below(256) : 0));
      dl.push_back(uint8_t(20 + rng.Below(60)));
    } else if (what < 12) {
      dl.push_back(64);
      Put16(dl, uint16_t(rng.Below(kSlots)));
    } else if (what < 13) {
      dl.push_back(66);
      dl.push_back(0);
      dl.push_back(uint8_t(rng.Below(256)));
      dl.push_back(uint8_t(rng.Below(100)));
    } else if (what < 14) {  // a slot downloaded again mid-page
      DownloadGlyph(rng, dl, uint16_t(rng.Below(kSlots)));
    } else if (what < 16) {
      dl.push_back(117);
      dl.push_back(kRops[rng.Below(sizeof kRops)]);
      Put32(dl, ColourWord(rng));
    } else if (what < 17) {
      dl.push_back(115);
      dl.push_back(kRops[rng.Below(sizeof kRops)]);
    } else {  // other drawing at the position: rectangles, some across chunks
      dl.push_back(84);
      Put16(dl, uint16_t(1 + rng.Below(rng.Chance(3) ? 300 : 20)));
      Put16(dl, uint16_t(1 + rng.Below(600)));
    }
  }
  return dl;
}

struct JobKind {
  bool mono;
  uint32_t resolution;  // 600: chunks of 128 rows, 300: of 256
  uint32_t pageRows;    // A4's
  uint32_t chunkRows;
};

constexpr JobKind kKinds[] = {{false, 600, 7016, 128},
                              {true, 600, 7016, 128},
                              {false, 300, 3508, 256},
                              {true, 300, 3508, 256}};

// A job of two sheets, the second drawn into the memory the first left; `quick` false draws
// every block the plain way.
std::string PlayJob(const JobKind& kind, const std::vector<uint8_t>& first,
                    const std::vector<uint8_t>& second, bool quick) {
  RecordingSpooler spooler;
  auto settings = PlainJobSettings();
  StoreLe32(settings.data() + settings::MonoMode, kind.mono ? 1 : 0);
  StoreLe32(settings.data() + settings::Resolution, kind.resolution);
  const char16_t name[] = u"quick";
  const uintptr_t job = DrvFBStartDoc(spooler.Handle(), 0, 0, 0, reinterpret_cast<uintptr_t>(name),
                                      reinterpret_cast<uintptr_t>(settings.data()));
  EXPECT_NE(job, 0u);
  JobState& state = *reinterpret_cast<JobState*>(job);
  AllowQuickDraw(state, quick);
  uint32_t number = 1;
  for (const auto* page : {&first, &second}) {
    DrvFBStartPage(job, 0, 0, 0, 0, reinterpret_cast<uintptr_t>(settings.data()));
    EXPECT_EQ(state.RowsPerChunk, kind.chunkRows);
    DrvFBWritePrinter(job, page->size(), 0, 0, 0, reinterpret_cast<uintptr_t>(page->data()));
    DrvFBEndPage(job, number++, 0, 0, 0, 0);
  }
  DrvFBEndDoc(job, 0, 0, 0, 0, 0);
  return spooler.StreamText();
}

TEST(QuickDraw, RandomTextPagesGiveTheSameStreamAsThePlainWay) {
  for (uint32_t n = 0; n < 120; ++n) {
    CaseRng rng{n};
    const JobKind& kind = kKinds[n % std::size(kKinds)];
    const auto first = RandomTextPage(rng, kind.chunkRows, kind.pageRows);
    const auto second = RandomTextPage(rng, kind.chunkRows, kind.pageRows);
    const std::string quick = PlayJob(kind, first, second, true);
    ASSERT_FALSE(quick.empty()) << "case " << n;
    ASSERT_EQ(quick, PlayJob(kind, first, second, false)) << "case " << n;
  }
}

}  // namespace
}  // namespace tarn5
