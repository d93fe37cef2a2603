// The gate's shortcuts must never change the printer stream: random pages of black, white,
// grey, colour and hatch drawing under many raster operations give the same bytes as when
// every plane is drawn on its own (no colour chunk held as a copy of black), and as when the
// emission reads and clears every row (no row marks).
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
using testing::Set32;

// Codes whose result does not depend on the tile, and some that do.
constexpr uint8_t kRops[] = {0x88, 0xCC, 0xEE, 0x66, 0x00, 0xFF, 0x55, 0x33, 0x11, 0xBB,
                             0x55, 0x66, 0xF0, 0x5A, 0xB8, 0xCA, 0xFA, 0x0F, 0xA0, 0xE2};

uint32_t ColourWord(CaseRng& rng) {
  switch (rng.Below(7)) {
    case 0:
    case 1: return 0x81000000;                            // black
    case 2: return 0x81FF0000;                            // white
    case 3: return 0x81000000 | rng.Below(256) << 16;     // grey
    case 4: return 0x87000000 | (rng.Next() & 0xFFFFFF);  // colour
    case 5: return 0x85000000 | rng.Below(6);             // hatch
    default: return 0x86000000;                           // hollow
  }
}

// Two glyphs, then commands that stay in the top few bands of the page, where the chunks
// are shared between many draws.
std::vector<uint8_t> RandomPage(CaseRng& rng) {
  std::vector<uint8_t> dl;
  for (uint16_t slot = 0; slot < 2; ++slot) {
    const uint16_t rows = uint16_t(1 + rng.Below(40)), width = uint16_t(1 + rng.Below(70));
    dl.push_back(1);
    dl.push_back(0);
    Put16(dl, slot);
    Put16(dl, rows);
    Put16(dl, width);
    for (uint32_t i = 0; i < rows * 4u * ((width + 31u) / 32u); ++i)
      dl.push_back(uint8_t(rng.Next()));
  }
  const uint32_t commands = 20 + rng.Below(60);
  for (uint32_t c = 0; c < commands; ++c) {
    switch (rng.Below(6)) {
      case 0:
        dl.push_back(117);
        dl.push_back(kRops[rng.Below(sizeof kRops)]);
        Put32(dl, ColourWord(rng));
        break;
      case 1:
        dl.push_back(115);
        dl.push_back(kRops[rng.Below(sizeof kRops)]);
        break;
      case 2:
        dl.push_back(80);
        Put16(dl, rng.Below(300));   // row
        Put16(dl, rng.Below(2000));  // column
        break;
      case 3:
        dl.push_back(84);
        Put16(dl, 1 + rng.Below(200));
        Put16(dl, 1 + rng.Below(1000));
        break;
      default:
        dl.push_back(64);
        Put16(dl, rng.Below(2));
        break;
    }
  }
  return dl;
}

// A colour job of two sheets, so that the second draws into the memory the first left; with
// copies false, every plane is drawn into memory of its own; with marks false, the emission
// reads and clears every row.
std::string PlayJob(const std::vector<uint8_t>& first, const std::vector<uint8_t>& second,
                    bool copies = true, bool marks = true) {
  RecordingSpooler spooler;
  auto settings = PlainJobSettings();
  const char16_t name[] = u"copies";
  const uintptr_t job = DrvFBStartDoc(spooler.Handle(), 0, 0, 0, reinterpret_cast<uintptr_t>(name),
                                      reinterpret_cast<uintptr_t>(settings.data()));
  EXPECT_NE(job, 0u);
  if (!copies) AllowMirroredChunks(*reinterpret_cast<JobState*>(job), false);
  if (!marks) IgnoreInkRows(*reinterpret_cast<JobState*>(job), true);
  uint32_t number = 1;
  for (const auto* page : {&first, &second}) {
    DrvFBStartPage(job, 0, 0, 0, 0, reinterpret_cast<uintptr_t>(settings.data()));
    DrvFBWritePrinter(job, page->size(), 0, 0, 0, reinterpret_cast<uintptr_t>(page->data()));
    DrvFBEndPage(job, number++, 0, 0, 0, 0);
  }
  DrvFBEndDoc(job, 0, 0, 0, 0, 0);
  return spooler.StreamText();
}

std::vector<uint8_t> Rectangle(uint8_t rop, uint32_t colour, uint16_t row, uint16_t rows) {
  std::vector<uint8_t> dl = {117, rop};
  Put32(dl, colour);
  dl.push_back(80);
  Put16(dl, row);
  Put16(dl, 100);
  dl.push_back(84);
  Put16(dl, rows);
  Put16(dl, 400);
  return dl;
}

std::vector<uint8_t> Joined(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> dl;
  for (const auto& part : parts) dl.insert(dl.end(), part.begin(), part.end());
  return dl;
}

// The sequences where a copy of black would go wrong if it were made or kept too freely:
// black already holding a hatch (drawn into black alone) when black text arrives, then an
// operation that reads the planes, inverts them or draws a colour.
TEST(BlackCopies, SequencesThatEndOrForbidTheCopiesGiveTheSameStream) {
  const uint32_t hatch = 0x85000002, black = 0x81000000, cyan = 0x870000FF;
  const std::vector<uint8_t> cases[] = {
      Joined({Rectangle(0xF0, hatch, 10, 50), Rectangle(0xEE, black, 20, 20),
              Rectangle(0x55, black, 0, 100)}),
      Joined({Rectangle(0xEE, black, 20, 20), Rectangle(0xF0, hatch, 10, 50),
              Rectangle(0x66, black, 0, 100)}),
      Joined({Rectangle(0xEE, black, 20, 200), Rectangle(0xFA, cyan, 30, 30),
              Rectangle(0x55, black, 0, 300)}),
      Joined({Rectangle(0xCC, black, 100, 60), Rectangle(0xF0, cyan, 120, 10),
              Rectangle(0xEE, black, 90, 80), Rectangle(0x33, black, 0, 300)}),
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const std::string withCopies = PlayJob(cases[i], cases[i]);
    ASSERT_EQ(withCopies, PlayJob(cases[i], cases[i], false)) << "case " << i;
    ASSERT_EQ(withCopies, PlayJob(cases[i], cases[i], true, false)) << "case " << i;
  }
}

TEST(BlackCopies, RandomPagesGiveTheSameStreamAsPlaneByPlaneDrawing) {
  for (uint32_t n = 0; n < 150; ++n) {
    CaseRng rng{n};
    const auto first = RandomPage(rng);
    const auto second = RandomPage(rng);
    const std::string withCopies = PlayJob(first, second);
    ASSERT_EQ(withCopies, PlayJob(first, second, false)) << "case " << n;
    ASSERT_EQ(withCopies, PlayJob(first, second, true, false)) << "case " << n;
  }
}

}  // namespace
}  // namespace tarn5
