// Plays arbitrary settings records through the entry points: the job's own settings, the
// settings of every page start and of the settings updates between pages, with a small fixed
// display list on each page, into a spooler that discards what it is given.
//
// Input: byte 0 shapes the calls (bits 0-1 pages - 1, bit 2 an update before every page but
// the first, bit 3 end with DrvFBAbort and a trailer instead of DrvFBEndDoc, bit 4 small
// paper, bit 5 keep the job modes); then up to three settings records of 3340 bytes, job / page /
// update, each zero-filled where the input ends. The overlay name is cleared in every record, so
// that no run opens a file of this machine.
//
// With small paper, every record's paper (and its alternative paper) is custom, 8 to 512 dots
// by 1 to 384 rows before the resolution and the poster tiles enlarge it: a run then spends
// its time on the settings, not on sending the bands of a sheet the size of A4. Without it the
// records' papers are used as they are.
//
// Unless bit 5 keeps them, the slots of the job modes that are refused at the job's start are
// cleared: random bytes nearly always set one of them, and a refused job reaches none of the
// page and sheet code.
#include <unistd.h>
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz/memory_spooler.h"
#include "fuzz/scratch_directory.h"
#include "include/job_settings.h"
#include "include/tarn5um.h"

namespace {

using Settings = std::array<uint8_t, tarn5::kSettingsSize>;

Settings Record(const uint8_t* data, std::size_t size, std::size_t at, bool smallPaper,
                bool keepModes) {
  using namespace tarn5::settings;
  Settings s{};
  if (at < size) std::memcpy(s.data(), data + at, std::min(size - at, s.size()));
  std::memset(s.data() + OverlayName, 0, OverlayNameUnits * 2);
  if (smallPaper) {
    tarn5::StoreLe32(s.data() + PaperIndex, 14);
    tarn5::StoreLe32(s.data() + AltPaperIndex, 14);
    tarn5::StoreLe32(s.data() + CustomWidth, 8 + tarn5::LoadLe16(s.data() + CustomWidth) % 505u);
    tarn5::StoreLe32(s.data() + CustomHeight, 1 + tarn5::LoadLe16(s.data() + CustomHeight) % 384u);
  }
  if (!keepModes) {
    for (std::size_t field :
         {WatermarkMode, BookletMode, ManualDuplexMode, PageOrderMode, PageBorders, OverlayMode})
      tarn5::StoreLe32(s.data() + field, 0);
  }
  return s;
}

// A box near the page's corner, a glyph and a run: small, so memory stays bounded whatever
// the geometry, but through the fills, the glyph cache and the emission.
constexpr uint8_t kPage[] = {
    117,  0xF0, 0,    0,    0,    0x81,                           // black, pattern copy
    96,   40,   0,    98,   40,   0,    84,   30, 0,    60,   0,  // a 30 x 60 box at (40, 40)
    1,    0,    7,    0,    2,    0,    33,   0,                  // glyph 7: 2 rows, 33 dots
    0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0,    0,    0,  0xAA, 0xAA, 0xAA,
    0xAA, 0x80, 0,    0,    0,    115,  0x88, 64, 7,    0,  // draw it under the default code
    102,  5,    0,    87,   87,   87,                       // a run 3 dots wide, 5 rows high
};

}  // namespace

// Each run's blocks are freed by its end, and a run frees well under 2 MB: a quarantine of
// that size still catches a use after free within the run, where the default 256 MB hands out
// fresh, cold memory for every allocation and costs a good part of each run.
// ASAN_OPTIONS still overrides it.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=2"; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  (void)tarn5::fuzzing::UseScratchAsSystemDirectory();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const uint8_t shape = data[0];
  const bool smallPaper = shape & 0x10;
  const bool keepModes = shape & 0x20;
  Settings job = Record(data, size, 1, smallPaper, keepModes);
  const Settings page = Record(data, size, 1 + tarn5::kSettingsSize, smallPaper, keepModes);
  const Settings update = Record(data, size, 1 + 2 * tarn5::kSettingsSize, smallPaper, keepModes);

  Tarn5Spooler spooler = tarn5::fuzzing::MemorySpooler(nullptr);
  const uintptr_t printer = Tarn5OpenPrinter(&spooler);
  const uintptr_t handle = DrvFBStartDoc(printer, 0, 0, 0, reinterpret_cast<uintptr_t>(u"fuzz"),
                                         reinterpret_cast<uintptr_t>(job.data()));
  if (handle) {
    const int pages = 1 + (shape & 3);
    for (int n = 1; n <= pages; ++n) {
      if (n > 1 && (shape & 4))
        DrvFBUpdatePInfo(handle, 0, 0, 0, 0, reinterpret_cast<uintptr_t>(update.data()));
      DrvFBStartPage(handle, 0, 0, 0, 0, reinterpret_cast<uintptr_t>(page.data()));
      DrvFBWritePrinter(handle, sizeof kPage, 0, 0, 0, reinterpret_cast<uintptr_t>(kPage));
      DrvFBEndPage(handle, uint32_t(n), 0, 0, 0, 0);
    }
    if (shape & 8)
      DrvFBAbort(handle, 2, 0, 0, 0, 0);
    else
      DrvFBEndDoc(handle, 0, 0, 0, 0, 0);
  }
  Tarn5ClosePrinterHandle(printer);
  return 0;
}
