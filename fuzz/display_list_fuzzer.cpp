// Plays arbitrary bytes as the display-list blocks of a job through the public entry points,
// into a spooler that discards what it is given.
//
// The first four bytes shape the job, the rest is the display list, shared out between the
// pages in order:
//   byte 0: bit 0 monochrome; bits 1-2 pages - 1; bits 3-4 pages per sheet (1, 1, 2, 4);
//           bit 5 end with DrvFBAbort instead of DrvFBEndDoc, bit 6 its count 2 (a trailer)
//   byte 1: bits 0-2 the block size (1, 3, 16, 100, 1000, 4096, 65535, the whole page);
//           bits 3-4 the tag words: none, small, large enough to force an early
//           interpretation before every block, or a mix drawn per block
//   byte 2: seed of the per-block draws
//   byte 3: the paper, custom and small so that each run is quick: bits 0-1 the resolution
//           (300, 600, 1200, 300), bits 2-4 the width, bits 5-7 the height (kWidths, kHeights)
// Dots off the paper still go through the clipping; a page a few chunks high still crosses
// chunk boundaries at every resolution. Each input's display list also goes through the
// disassembler and back, which must give the same bytes. A colour job is played twice, the
// second time with every plane drawn on its own (no colour chunk held as a copy of black), and
// the two printer streams must be the same.
#include <unistd.h>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "dltext/dl_text.h"
#include "fuzz/memory_spooler.h"
#include "fuzz/scratch_directory.h"
#include "include/job_settings.h"
#include "include/job_state.h"
#include "include/tarn5um.h"
#include "page/plane_gate.h"

namespace {

// xorshift32: a small PRNG of our own, so an input reproduces everywhere.
struct Draw {
  uint32_t state;
  uint32_t Next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  }
};

constexpr uint32_t kEarlyInterpretation = 0x3FE000;  // fill + length + tag from here on

uint32_t TagFor(uint32_t mode, Draw& draw) {
  switch (mode) {
    case 0: return 0;
    case 1: return draw.Next() % 65536;
    case 2: return kEarlyInterpretation;
    default: {
      const uint32_t r = draw.Next();
      switch (r % 4) {
        case 0: return 0;
        case 1: return 0xFFFFFFFF;
        case 2: return kEarlyInterpretation - (r >> 8) % 8192;
        default: return (r >> 8) % 4096;
      }
    }
  }
}

void CheckRoundTrip(std::span<const uint8_t> list, bool mono) {
  const std::string text = tarn5::tools::DisassembleDisplayList(list, {mono, false});
  tarn5::tools::DlAssembly again;
  std::string error;
  if (!tarn5::tools::AssembleDisplayList(text, "fuzz", 1, mono, again, error) ||
      !std::equal(again.bytes.begin(), again.bytes.end(), list.begin(), list.end()))
    __builtin_trap();
}

}  // namespace

// Each run's blocks are freed by its end, and a run frees well under 2 MB: a quarantine of
// that size still catches a use after free within the run, where the default 256 MB hands out
// fresh, cold memory for every allocation and costs a good part of each run.
// ASAN_OPTIONS still overrides it.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=2"; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Side files and message texts stay in a directory of our own.
  (void)tarn5::fuzzing::UseScratchAsSystemDirectory();
  return 0;
}

namespace {

constexpr uint16_t kResolutions[] = {300, 600, 1200, 300};
constexpr uint16_t kWidths[] = {8, 40, 100, 200, 300, 400, 520, 640};   // dots
constexpr uint16_t kHeights[] = {1, 50, 127, 200, 256, 300, 384, 450};  // rows

struct Shape {
  bool mono;
  unsigned pages;
  uint32_t perSheet;
  std::size_t blockSize;
  uint32_t tagMode;
  bool abort;
  uint32_t abortCount;
  uint8_t seed;
  uint8_t paper;
};

// Plays the display list as the job's pages and returns the printer stream.
// Without copies, every plane is drawn into memory of its own; without quick, every block is
// drawn the plain way.
std::string PlayJob(const Shape& shape, std::span<const uint8_t> list, bool copies = true,
                    bool quick = true) {
  Draw draw{0x9E3779B9u ^ (uint32_t(shape.seed) * 0x01000193u)};
  tarn5::SettingsRecord record = tarn5::PlainJobSettings();
  tarn5::StoreLe32(record.data() + tarn5::settings::Resolution, kResolutions[shape.paper & 3]);
  tarn5::StoreLe32(record.data() + tarn5::settings::PaperIndex, 14);  // custom
  tarn5::StoreLe32(record.data() + tarn5::settings::CustomWidth, kWidths[(shape.paper >> 2) & 7]);
  tarn5::StoreLe32(record.data() + tarn5::settings::CustomHeight, kHeights[shape.paper >> 5]);
  tarn5::StoreLe32(record.data() + tarn5::settings::PagesPerSheet, shape.perSheet);
  tarn5::StoreLe32(record.data() + tarn5::settings::MonoMode, shape.mono ? 1 : 0);
  const auto settings = reinterpret_cast<uintptr_t>(record.data());

  std::string stream;
  Tarn5Spooler spooler = tarn5::fuzzing::MemorySpooler(&stream);
  const uintptr_t printer = Tarn5OpenPrinter(&spooler);
  if (!printer) return stream;
  static const char16_t kName[] = u"fuzz";
  const uintptr_t job =
      DrvFBStartDoc(printer, 0, 0, 0, reinterpret_cast<uintptr_t>(kName), settings);
  if (job) {
    if (!copies) tarn5::AllowMirroredChunks(*reinterpret_cast<tarn5::JobState*>(job), false);
    if (!quick) tarn5::AllowQuickDraw(*reinterpret_cast<tarn5::JobState*>(job), false);
    std::size_t pos = 0;
    for (unsigned page = 1; page <= shape.pages; ++page) {
      const std::size_t end = page == shape.pages ? list.size() : list.size() * page / shape.pages;
      DrvFBStartPage(job, 0, 0, 0, 0, settings);
      do {
        std::size_t n = shape.blockSize ? shape.blockSize : end - pos;
        if (n > end - pos) n = end - pos;
        if (n > 65535) n = 65535;
        // Each block in a buffer of its own, so a read past its end is caught.
        std::vector<uint8_t> block(list.begin() + std::ptrdiff_t(pos),
                                   list.begin() + std::ptrdiff_t(pos + n));
        block.reserve(1);
        DrvFBWritePrinter(job, n, TagFor(shape.tagMode, draw), 0, 0,
                          reinterpret_cast<uintptr_t>(block.data()));
        pos += n;
      } while (pos < end);
      DrvFBEndPage(job, page, 0, 0, 0, 0);
    }
    if (shape.abort)
      DrvFBAbort(job, shape.abortCount, 0, 0, 0, 0);
    else
      DrvFBEndDoc(job, 0, 0, 0, 0, 0);
  }
  Tarn5ClosePrinterHandle(printer);
  return stream;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const uint8_t shape = data[0], blocks = data[1];
  const std::span<const uint8_t> list(data + 4, size - 4);
  static constexpr uint32_t kPerSheet[] = {1, 1, 2, 4};
  static constexpr std::size_t kBlockSizes[] = {1, 3, 16, 100, 1000, 4096, 65535, 0};
  const Shape job{bool(shape & 1),
                  1 + ((shape >> 1) & 3u),
                  kPerSheet[(shape >> 3) & 3],
                  kBlockSizes[blocks & 7],
                  (blocks >> 3) & 3u,
                  bool(shape & 0x20),
                  shape & 0x40 ? 2u : 0u,
                  data[2],
                  data[3]};

  CheckRoundTrip(list, job.mono);
  const std::string stream = PlayJob(job, list);
  if (!job.mono) {
    const std::string planeByPlane = PlayJob(job, list, false);
    if (stream != planeByPlane) __builtin_trap();
  }
  // Half the inputs are played the plain way too.
  if (shape & 0x80 && PlayJob(job, list, true, false) != stream) __builtin_trap();
  return 0;
}
