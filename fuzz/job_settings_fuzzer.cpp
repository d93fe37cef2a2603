// Plays arbitrary settings records through the entry points: the job's own settings, the
// settings of every page start and of the settings updates between pages, with a small fixed
// display list on each page, into a spooler that discards what it is given.
//
// Input: byte 0 shapes the calls (bits 0-1 pages - 1, bit 2 an update before every page but
// the first, bit 3 end with DrvFBAbort and a trailer instead of DrvFBEndDoc); then up to three
// settings records of 3340 bytes, job / page / update, each zero-filled where the input ends.
// The overlay name is cleared in every record, so that no run opens a file of this machine.
#include <unistd.h>
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "include/job_settings.h"
#include "include/tarn5um.h"

namespace {

using Settings = std::array<uint8_t, tarn5::kSettingsSize>;

int DiscardWrite(void*, const void*, uint32_t length, uint32_t* written) {
  *written = length;
  return 1;
}
int DiscardStartDoc(void*, const char16_t*, const char16_t*, const char16_t*) { return 1; }
int DiscardCall(void*) { return 1; }

Settings Record(const uint8_t* data, std::size_t size, std::size_t at) {
  Settings s{};
  if (at < size) std::memcpy(s.data(), data + at, std::min(size - at, s.size()));
  std::memset(s.data() + tarn5::settings::OverlayName, 0, tarn5::settings::OverlayNameUnits * 2);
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

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char dir[] = "/tmp/tarn5-setfuzz-XXXXXX";
  if (mkdtemp(dir)) Tarn5SetSystemDirectory(dir);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const uint8_t shape = data[0];
  Settings job = Record(data, size, 1);
  const Settings page = Record(data, size, 1 + tarn5::kSettingsSize);
  const Settings update = Record(data, size, 1 + 2 * tarn5::kSettingsSize);

  Tarn5Spooler spooler{nullptr,     DiscardWrite, DiscardStartDoc,
                       DiscardCall, DiscardCall,  DiscardCall};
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
