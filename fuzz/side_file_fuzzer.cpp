// Replays arbitrary bytes as side files through a job of the public entry points, into a
// spooler that keeps nothing: as a page-indexed file at the end of a side-order job, and as a
// flat file replayed into a page the way overlays and watermarks are.
//
//   byte 0: bit 0 page-indexed (else flat); bits 1-2 the side order (1 reverse, 2 odd, 3 even,
//           0 a value past them), or for a flat file bit 1: replayed as the overlay (a user's
//           path) rather than a watermark; bit 3 monochrome; bits 4-5 pages per sheet (1, 2, 4, 0);
//           bit 6 the block lengths written during recording are forgotten, so the file's own
//           are walked; bit 7 the job ends by DrvFBAbort
//   byte 1: the pages the job records (1 .. 64, from the low six bits)
//   the rest: the file's bytes
// The paper is small and custom so that each run is quick.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "fuzz/memory_spooler.h"
#include "fuzz/scratch_directory.h"
#include "include/byte_order.h"
#include "include/job_settings.h"
#include "include/job_state.h"
#include "include/tarn5um.h"
#include "modes/side_files.h"
#include "platform/files.h"
#include "platform/utf16.h"

namespace {

tarn5::SettingsRecord Settings(uint8_t shape) {
  tarn5::SettingsRecord s = tarn5::PlainJobSettings();
  tarn5::StoreLe32(s.data() + tarn5::settings::MonoMode, shape & 8 ? 1 : 0);
  tarn5::StoreLe32(s.data() + tarn5::settings::Resolution, 300);
  tarn5::StoreLe32(s.data() + tarn5::settings::PaperIndex, 14);
  tarn5::StoreLe32(s.data() + tarn5::settings::CustomWidth, 200);
  tarn5::StoreLe32(s.data() + tarn5::settings::CustomHeight, 300);
  constexpr uint32_t kPerSheet[] = {1, 2, 4, 0};
  tarn5::StoreLe32(s.data() + tarn5::settings::PagesPerSheet, kPerSheet[(shape >> 4) & 3]);
  if (shape & 1) {
    const uint32_t order = (shape >> 1) & 3;
    tarn5::StoreLe32(s.data() + tarn5::settings::PageOrderMode, order ? order : 7);
  }
  return s;
}

// A small mark on each recorded page, so that the file holds a real chain before it is replaced.
constexpr uint8_t kMark[] = {96, 10, 0, 98, 10, 0, 84, 4, 0, 20, 0};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  static const std::string& directory = tarn5::fuzzing::UseScratchAsSystemDirectory();
  if (directory.empty()) return 0;
  const uint8_t shape = data[0];
  const uint32_t pages = 1 + (data[1] & 63);
  const std::span<const uint8_t> file(data + 2, size - 2);

  Tarn5Spooler spooler = tarn5::fuzzing::MemorySpooler(nullptr);
  const uintptr_t printer = Tarn5OpenPrinter(&spooler);
  tarn5::SettingsRecord settings = Settings(shape);
  const uintptr_t job = DrvFBStartDoc(printer, 0, 0, 0, reinterpret_cast<uintptr_t>(u"fuzz"),
                                      reinterpret_cast<uintptr_t>(settings.data()));
  if (!job) {
    Tarn5ClosePrinterHandle(printer);
    return 0;
  }
  auto* state = reinterpret_cast<tarn5::JobState*>(job);
  const bool pageIndexed = shape & 1;
  const uint32_t recorded = pageIndexed ? pages : 1;
  for (uint32_t p = 1; p <= recorded; ++p) {
    DrvFBStartPage(job, 0, 0, 0, 0, reinterpret_cast<uintptr_t>(settings.data()));
    if (pageIndexed) {
      DrvFBWritePrinter(job, sizeof kMark, 0, 0, 0, reinterpret_cast<uintptr_t>(kMark));
    } else {
      // The flat file, replayed into the page as an overlay's would be.
      const std::string path = directory + "/fuzz.wmp";
      std::u16string wide = tarn5::platform::Utf8ToUtf16(path);
      tarn5::platform::UniqueFile out(
          tarn5::platform::OpenFile(wide, tarn5::platform::FileAccess::ReadWrite,
                                    tarn5::platform::FileDisposition::CreateAlways));
      if (out.Valid()) (void)tarn5::platform::WriteFile(out.Get(), file, nullptr);
      out.Reset();
      tarn5::JobState* const previous = tarn5::CurrentJob;
      tarn5::CurrentJob = state;
      tarn5::FileHandle& field = shape & 2 ? state->OverlayFile : state->WatermarkFile;
      (void)tarn5::ReplayFlatFile(wide.c_str(), field, state->RowOrigin, state->ColumnOrigin);
      tarn5::CurrentJob = previous;
    }
    DrvFBEndPage(job, p, 0, 0, 0, 0);
  }
  if (pageIndexed && tarn5::platform::IsValidFile(state->OrderFile)) {
    // The recorded chain is replaced by the input, which the end of the job reads back.
    const tarn5::FileHandle handle = state->OrderFile;
    tarn5::platform::SetFilePointer(handle, 0, tarn5::platform::FileMove::Begin);
    (void)tarn5::platform::WriteFile(handle, file, nullptr);
    const int64_t end = tarn5::platform::SetFilePointer(handle, 0, tarn5::platform::FileMove::End);
    if (end > int64_t(file.size())) (void)ftruncate(int(handle - 1), off_t(file.size()));
    // The last block is taken to be the input's last four bytes, which the end of the
    // recording fills with their own length.
    state->OrderChain.BlockStart = file.size() >= 4 ? uint32_t(file.size() - 4) : 0;
    if (shape & 64) state->BlockLengthCount[int(tarn5::PageFile::Order)] = UINT32_MAX;
  }
  if (shape & 128)
    DrvFBAbort(job, 0, 0, 0, 0, 0);
  else
    DrvFBEndDoc(job, 0, 0, 0, 0, 0);
  Tarn5ClosePrinterHandle(printer);
  return 0;
}
