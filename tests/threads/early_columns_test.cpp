// Pictures of raster columns larger than the display-list buffer, sent in many blocks: the
// buffer is interpreted early, and with workers the last run of each early interpretation is
// still being drawn while the next blocks are copied. Every stream must be byte for byte the one
// of the same calls without workers, also when the page goes on with other drawing, when a new
// page starts without the last one's end, or the job ends or aborts in the middle of a page;
// and after every early interpretation the buffer past the new block is zero.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "displaylist/accumulator.h"
#include "displaylist/raster_column_run.h"
#include "include/byte_order.h"
#include "include/job_settings.h"
#include "include/job_state.h"
#include "include/tarn5um.h"
#include "stream/band_sink.h"
#include "tests/support/case_rng.h"
#include "tests/support/recording_spooler.h"

namespace tarn5 {
namespace {

using testing::CaseRng;
using testing::RecordingSpooler;
using Command = std::vector<uint8_t>;

void Put16(Command& c, uint32_t v) {
  c.push_back(uint8_t(v));
  c.push_back(uint8_t(v >> 8));
}
void Put32(Command& c, uint32_t v) {
  Put16(c, v & 0xFFFF);
  Put16(c, v >> 16);
}

Command At(uint16_t row, uint16_t column) {
  Command c = {96};
  Put16(c, row);
  c.push_back(98);
  Put16(c, column);
  return c;
}
Command RopColour(uint8_t rop, uint32_t colour) {
  Command c = {117, rop};
  Put32(c, colour);
  return c;
}
Command Rectangle(uint16_t rows, uint16_t columns) {
  Command c = {84};
  Put16(c, rows);
  Put16(c, columns);
  return c;
}

constexpr uint32_t kColours[] = {0x81000000, 0x81800000, 0x870000FF, 0x85000002, 0x87406080};
constexpr uint8_t kRops[] = {0xCC, 0x88, 0xB8, 0xE2};

// A4 at 600 dpi.
constexpr uint16_t kRows = 6814, kColumns = 4768;

void AddRectangles(CaseRng& rng, std::vector<Command>& page, int count) {
  for (int i = 0; i < count; ++i) {
    page.push_back(RopColour(rng.Chance(3) ? 0xFA : 0xF0, kColours[rng.Below(5)]));
    page.push_back(At(uint16_t(rng.Below(kRows - 400)), uint16_t(rng.Below(kColumns - 600))));
    page.push_back(Rectangle(uint16_t(1 + rng.Below(400)), uint16_t(1 + rng.Below(600))));
  }
}

// A picture of side-by-side columns whose bytes fill the buffer more than once.
void AddPicture(CaseRng& rng, std::vector<Command>& page, bool mono) {
  const uint16_t m = uint16_t(200 + rng.Below(1800));
  const uint16_t n = mono ? uint16_t(2000 + rng.Below(6000)) : uint16_t(4 * (150 + rng.Below(600)));
  const std::size_t dataBytes = mono ? n : 4u * n;
  const uint32_t count = uint32_t(4500000 / (7 + dataBytes)) + rng.Below(200);
  page.push_back(RopColour(kRops[rng.Below(4)], kColours[rng.Below(5)]));
  page.push_back(At(uint16_t(m - 1 + rng.Below(kRows - m)), uint16_t(kColumns - 1)));
  uint32_t shade = rng.Next();
  for (uint32_t i = 0; i < count && i < kColumns; ++i) {
    Command c = {4, 0, 8};
    Put16(c, n);
    Put16(c, m);
    c.resize(7 + dataBytes);
    for (std::size_t b = 7; b < c.size(); ++b) {
      shade = shade * 1664525u + 1013904223u;
      c[b] = uint8_t((b * 5 + i) ^ (shade >> 29));
    }
    page.push_back(std::move(c));
  }
}

// How the case's last page ends.
enum class Ending { EndPage, NewPageWithoutEnd, Abort, EndDocWithoutEndPage };

struct Page {
  std::vector<Command> commands;
  std::size_t pictureEnd;  // the first command after the picture
  bool forceAfter;         // that command's block announces a tag that interprets the buffer first
};

struct Case {
  bool mono;
  std::vector<Page> pages;
  Ending ending;
};

Case RandomCase(uint32_t n) {
  CaseRng rng(n);
  Case c;
  c.mono = rng.Chance(2);
  for (uint32_t p = 0, pages = 1 + rng.Below(2); p < pages; ++p) {
    Page page;
    AddRectangles(rng, page.commands, int(rng.Below(4)));
    AddPicture(rng, page.commands, c.mono);
    page.pictureEnd = page.commands.size();
    // Drawing after the picture, often in a buffer of its own: the interpretation that starts
    // with it waits for the columns first.
    page.forceAfter = rng.Chance(2);
    if (page.forceAfter || rng.Chance(2)) AddRectangles(rng, page.commands, 1 + int(rng.Below(4)));
    c.pages.push_back(std::move(page));
  }
  c.ending = Ending(rng.Below(4));
  return c;
}

struct Played {
  std::string stream;
  bool ok = true;
  uint32_t early = 0;  // early interpretations seen
  bool zeroAfterEach = true;
};

Played Play(const Case& c, uint32_t workers, uint32_t n) {
  Tarn5SetWorkerThreads(workers);
  RecordingSpooler spooler;
  auto settings = PlainJobSettings();
  if (c.mono) StoreLe32(settings.data() + settings::MonoMode, 1);
  const auto at = [](const void* p) { return reinterpret_cast<uintptr_t>(p); };
  const uintptr_t handle =
      DrvFBStartDoc(spooler.Handle(), 0, 0, 0, at(u"early"), at(settings.data()));
  Played out;
  out.ok = handle != 0;
  if (!handle) return out;
  const JobState& job = *reinterpret_cast<const JobState*>(handle);
  CaseRng cut(5000 + n);
  for (std::size_t p = 0; p < c.pages.size(); ++p) {
    out.ok &= DrvFBStartPage(handle, 0, 0, 0, 0, at(settings.data())) == 1;
    const std::vector<Command>& page = c.pages[p].commands;
    for (std::size_t i = 0; i < page.size();) {
      // Blocks of one to six commands and at most 65535 bytes, cut between commands as a front
      // end cuts them; the picture's last block ends with the picture.
      Command block;
      const std::size_t endAt = i < c.pages[p].pictureEnd ? c.pages[p].pictureEnd : page.size();
      const uint32_t tag = c.pages[p].forceAfter && i == c.pages[p].pictureEnd ? 0x3FE000 : 0;
      for (std::size_t k = 1 + cut.Below(6);
           k > 0 && i < endAt && block.size() + page[i].size() <= 65535; --k, ++i)
        block.insert(block.end(), page[i].begin(), page[i].end());
      const uint32_t before = job.FillCount;
      out.ok &= DrvFBWritePrinter(handle, block.size(), tag, 0, 0, at(block.data())) == 1;
      if (job.FillCount != before + block.size()) {
        ++out.early;
        const uint8_t* rest = job.DisplayList + job.FillCount;
        out.zeroAfterEach &=
            std::all_of(rest, static_cast<const uint8_t*>(job.DisplayList) + kDisplayListBytes,
                        [](uint8_t b) { return b == 0; });
      }
    }
    const bool last = p + 1 == c.pages.size();
    if (!last || c.ending == Ending::EndPage) {
      out.ok &= DrvFBEndPage(handle, p + 1, 0, 0, 0, 0) == 1;
    } else if (c.ending == Ending::NewPageWithoutEnd) {
      // The unfinished page's list is dropped with its sheet; a small page follows.
      out.ok &= DrvFBStartPage(handle, 0, 0, 0, 0, at(settings.data())) == 1;
      Command page2 = At(100, 100);
      const Command r = Rectangle(50, 70);
      page2.insert(page2.end(), r.begin(), r.end());
      out.ok &= DrvFBWritePrinter(handle, page2.size(), 0, 0, 0, at(page2.data())) == 1;
      out.ok &= DrvFBEndPage(handle, p + 2, 0, 0, 0, 0) == 1;
    } else if (c.ending == Ending::Abort) {
      out.ok &= DrvFBAbort(handle, 2, 0, 0, 0, 0) == 1;
      Tarn5SetWorkerThreads(0);
      out.stream = spooler.StreamText();
      return out;
    }
  }
  out.ok &= DrvFBEndDoc(handle, 0, 0, 0, 0, 0) == 1;
  Tarn5SetWorkerThreads(0);
  out.stream = spooler.StreamText();
  return out;
}

TEST(EarlyColumns, StreamsWithWorkersAreThoseWithout) {
  for (uint32_t n = 0; n < 10; ++n) {
    const Case c = RandomCase(n);
    const Played plain = Play(c, 0, n);
    ASSERT_TRUE(plain.ok) << "case " << n;
    EXPECT_GT(plain.early, 0u) << "case " << n << ": the picture outgrows the buffer";
    EXPECT_TRUE(plain.zeroAfterEach) << "case " << n;
    const uint64_t runsBefore = ColumnRunsDrawnOnWorkers();
    const uint32_t workers = 1 + CaseRng(7000 + n).Below(8);
    const Played threaded = Play(c, workers, n);
    EXPECT_GT(ColumnRunsDrawnOnWorkers(), runsBefore) << "case " << n;
    EXPECT_TRUE(threaded.ok) << "case " << n;
    EXPECT_EQ(threaded.early, plain.early) << "case " << n;
    EXPECT_TRUE(threaded.zeroAfterEach) << "case " << n;
    EXPECT_TRUE(threaded.stream == plain.stream)
        << "case " << n << " with " << workers << " workers, ending " << int(c.ending);
  }
}

}  // namespace
}  // namespace tarn5

namespace tarn5 {
namespace {

// Blocks of a job whose workers are started are copied with their help when large: after every
// block the buffer holds exactly the bytes sent, at every alignment of the fill count and with
// every length, as on the job's own thread; the cases without workers are the plain copy, the
// others leave every chunk to the workers, the rest of the time the job's thread copies along.
// (The job is aborted before anything is drawn from the random bytes.)
TEST(EarlyColumns, LargeBlocksCopiedWithTheWorkersLandWhole) {
  const uint64_t chunksBefore = BlockChunksCopiedOnWorkers();
  for (uint32_t n = 0; n < 12; ++n) {
    CaseRng rng(9000 + n);
    const uint32_t workers = n % 3 == 0 ? 0 : 1 + rng.Below(8);
    Tarn5SetWorkerThreads(workers);
    LeaveBlockCopiesToWorkers(n % 3 == 1);
    RecordingSpooler spooler;
    auto settings = PlainJobSettings();
    const auto at = [](const void* p) { return reinterpret_cast<uintptr_t>(p); };
    const uintptr_t handle =
        DrvFBStartDoc(spooler.Handle(), 0, 0, 0, at(u"copies"), at(settings.data()));
    ASSERT_NE(handle, 0u) << "case " << n;
    const JobState& job = *reinterpret_cast<const JobState*>(handle);
    // A first sheet with a rectangle starts the workers for the bands.
    Command first = At(100, 100);
    const Command r = Rectangle(50, 70);
    first.insert(first.end(), r.begin(), r.end());
    ASSERT_EQ(DrvFBStartPage(handle, 0, 0, 0, 0, at(settings.data())), 1);
    ASSERT_EQ(DrvFBWritePrinter(handle, first.size(), 0, 0, 0, at(first.data())), 1);
    ASSERT_EQ(DrvFBEndPage(handle, 1, 0, 0, 0, 0), 1);
    EXPECT_EQ(job.BandWorkers != nullptr, workers != 0) << "case " << n;

    ASSERT_EQ(DrvFBStartPage(handle, 0, 0, 0, 0, at(settings.data())), 1);
    std::vector<uint8_t> sent;
    bool whole = true;
    for (uint32_t b = 0, blocks = 20 + rng.Below(40); b < blocks; ++b) {
      // Now and then a small block, which moves the next one's alignment.
      const std::size_t length =
          rng.Chance(4) ? 1 + rng.Below(300) : 32768 + rng.Below(65535 - 32768 + 1);
      if (sent.size() + length + 8192 >= kDisplayListBytes) break;
      std::vector<uint8_t> block(length);
      for (uint8_t& byte : block) byte = uint8_t(rng.Next() >> 24);
      ASSERT_EQ(DrvFBWritePrinter(handle, block.size(), 0, 0, 0, at(block.data())), 1);
      sent.insert(sent.end(), block.begin(), block.end());
      ASSERT_EQ(job.FillCount, sent.size()) << "case " << n << " block " << b;
      whole &= std::equal(sent.begin(), sent.end(), job.DisplayList);
    }
    EXPECT_TRUE(whole) << "case " << n << " with " << workers << " workers";
    EXPECT_EQ(DrvFBAbort(handle, 2, 0, 0, 0, 0), 1) << "case " << n;
    LeaveBlockCopiesToWorkers(false);
    Tarn5SetWorkerThreads(0);
  }
  EXPECT_GT(BlockChunksCopiedOnWorkers(), chunksBefore);
}

}  // namespace
}  // namespace tarn5
