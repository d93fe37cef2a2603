// Plays arbitrary bytes as the overlay file and the portrait watermark file of use jobs, through
// the public entry points, into a spooler that keeps the stream. A using job must never change
// either file, whatever it holds.
//
//   byte 0: bits 0-1 which file the bytes are: the overlay, the watermark, both, both in a
//           job printed in reverse side order (every recorded page gets them at its end);
//           bit 2 monochrome; bits 3-4 pages - 1; bit 5 two pages per sheet; bit 6 watermark
//           on the first page only; bit 7 every second page landscape (no watermark file
//           there, so an empty one is made)
//   byte 1: the paper, custom and small so that each run is quick: bits 0-1 the resolution
//           (300, 600, 1200, 300), bits 2-4 the width, bits 5-7 the height
// The rest is the file.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "dltext/dl_text.h"
#include "fuzz/memory_spooler.h"
#include "fuzz/scratch_directory.h"
#include "include/job_settings.h"
#include "include/tarn5um.h"

namespace {

std::string gDirectory;

constexpr uint16_t kResolutions[] = {300, 600, 1200, 300};
constexpr uint16_t kWidths[] = {8, 40, 100, 200, 300, 400, 520, 640};   // dots
constexpr uint16_t kHeights[] = {1, 50, 127, 200, 256, 300, 384, 450};  // rows

// Each page draws a black bar, so that the file's drawing has something to lie over.
std::vector<uint8_t> gPage;

bool WriteWhole(const std::string& path, const uint8_t* data, std::size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

std::vector<uint8_t> ReadWhole(const std::string& path) {
  std::vector<uint8_t> out;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return out;
  uint8_t buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
    out.insert(out.end(), buffer, buffer + n);
  std::fclose(f);
  return out;
}

}  // namespace

extern "C" const char* __asan_default_options() { return "quarantine_size_mb=2"; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  tarn5::tools::DlAssembly page;
  std::string error;
  if (tarn5::tools::AssembleDisplayList("rop-colour 0xF0 0x81000000\nrow 20\ncol 4\nrect 8 30\n",
                                        "page", 1, false, page, error))
    gPage = page.bytes;
  gDirectory = tarn5::fuzzing::UseScratchAsSystemDirectory();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || gDirectory.empty()) return 0;
  const uint8_t shape = data[0], paper = data[1];
  const uint8_t* file = data + 2;
  const std::size_t fileSize = size - 2;
  const unsigned role = shape & 3u;
  const bool overlay = role != 1, watermark = role != 0, sideOrder = role == 3;
  const unsigned pages = 1 + ((shape >> 3) & 3u);

  const std::string overlayPath = gDirectory + "/form.ovl";
  const std::string portraitPath = gDirectory + "/printhru.wmp";
  std::remove(overlayPath.c_str());
  std::remove(portraitPath.c_str());
  std::remove((gDirectory + "/printhru.wml").c_str());
  if (overlay && !WriteWhole(overlayPath, file, fileSize)) return 0;
  if (watermark && !WriteWhole(portraitPath, file, fileSize)) return 0;

  tarn5::SettingsRecord record = tarn5::PlainJobSettings();
  uint8_t* s = record.data();
  tarn5::StoreLe32(s + tarn5::settings::Resolution, kResolutions[paper & 3]);
  tarn5::StoreLe32(s + tarn5::settings::PaperIndex, 14);  // custom
  tarn5::StoreLe32(s + tarn5::settings::CustomWidth, kWidths[(paper >> 2) & 7]);
  tarn5::StoreLe32(s + tarn5::settings::CustomHeight, kHeights[paper >> 5]);
  tarn5::StoreLe32(s + tarn5::settings::MonoMode, shape & 4 ? 1 : 0);
  tarn5::StoreLe32(s + tarn5::settings::PagesPerSheet, shape & 0x20 ? 2 : 1);
  tarn5::StoreLe32(s + tarn5::settings::WatermarkFirstPageOnly, shape & 0x40 ? 1 : 0);
  if (watermark) tarn5::StoreLe32(s + tarn5::settings::WatermarkMode, 2);
  if (sideOrder) tarn5::StoreLe32(s + tarn5::settings::PageOrderMode, 1);
  if (overlay)
    for (std::size_t i = 0; i < overlayPath.size(); ++i)
      tarn5::StoreLe16(s + tarn5::settings::OverlayName + 2 * i, uint8_t(overlayPath[i]));
  const auto settings = reinterpret_cast<uintptr_t>(s);

  std::string stream;
  Tarn5Spooler spooler = tarn5::fuzzing::MemorySpooler(&stream);
  const uintptr_t printer = Tarn5OpenPrinter(&spooler);
  if (!printer) return 0;
  static const char16_t kName[] = u"fuzz";
  const uintptr_t job =
      DrvFBStartDoc(printer, 0, 0, 0, reinterpret_cast<uintptr_t>(kName), settings);
  if (job) {
    for (unsigned page = 1; page <= pages; ++page) {
      tarn5::StoreLe32(s + tarn5::settings::Orientation, shape & 0x80 ? (page + 1) % 2 : 0);
      DrvFBStartPage(job, 0, 0, 0, 0, settings);
      std::vector<uint8_t> block = gPage;
      DrvFBWritePrinter(job, block.size(), 0, 0, 0, reinterpret_cast<uintptr_t>(block.data()));
      DrvFBEndPage(job, page, 0, 0, 0, 0);
    }
    DrvFBEndDoc(job, 0, 0, 0, 0, 0);
  }
  Tarn5ClosePrinterHandle(printer);

  const std::vector<uint8_t> given(file, file + fileSize);
  if (overlay && ReadWhole(overlayPath) != given) __builtin_trap();
  if (watermark && ReadWhole(portraitPath) != given) __builtin_trap();
  return 0;
}
