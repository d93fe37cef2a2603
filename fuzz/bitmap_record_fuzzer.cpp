// Plays one bitmap record, of any header, on a one-page job through the public entry points,
// into a spooler that keeps the stream. The record always has its full payload (so that the
// drawing, not only the measure, is reached): the payload bytes are the input's, repeated.
//
//   byte 0: bit 0 monochrome; bit 1 the 12 x 12 screen; bits 2-3 the raster operation (GDI
//           0xCC, 0x88, byte 1, 0xB8); bit 4 a hatch instead of a grey
//   byte 1: a raster operation; byte 2: the grey level or hatch
//   bytes 3-6: the drawing row and column (u16 each, from the page's origin)
//   bytes 7-18: the record's header after its opcode (first bit, depth, table flag, flags,
//           source rows, source width, target rows, target width)
//   the rest: payload bytes
// A payload longer than 64 KiB is cut to fewer source rows. The paper is small (C6 at
// 300 dpi). A colour job is played twice, the second time with every plane drawn on its own,
// and the two printer streams must be the same.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "fuzz/memory_spooler.h"
#include "fuzz/scratch_directory.h"
#include "include/byte_order.h"
#include "include/display_list_ops.h"
#include "include/job_settings.h"
#include "include/job_state.h"
#include "include/tarn5um.h"
#include "page/plane_gate.h"

namespace {

constexpr std::size_t kMaxPayload = 64 * 1024;

std::string PlayJob(bool mono, bool screen12, std::span<const uint8_t> list, bool copies) {
  tarn5::SettingsRecord record = tarn5::PlainJobSettings();
  tarn5::StoreLe32(record.data() + tarn5::settings::Resolution, 300);
  tarn5::StoreLe32(record.data() + tarn5::settings::PaperIndex, 12);  // C6
  tarn5::StoreLe32(record.data() + tarn5::settings::MonoMode, mono ? 1 : 0);
  tarn5::StoreLe32(record.data() + tarn5::settings::RetMode, screen12 ? 2 : 0);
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
    DrvFBStartPage(job, 0, 0, 0, 0, settings);
    // Blocks of at most 65535 bytes; the tag keeps the whole record in one buffer.
    for (std::size_t pos = 0; pos < list.size();) {
      const std::size_t n = list.size() - pos < 65535 ? list.size() - pos : 65535;
      std::vector<uint8_t> block(list.begin() + std::ptrdiff_t(pos),
                                 list.begin() + std::ptrdiff_t(pos + n));
      DrvFBWritePrinter(job, n, uint32_t(list.size() - pos - n), 0, 0,
                        reinterpret_cast<uintptr_t>(block.data()));
      pos += n;
    }
    DrvFBEndPage(job, 1, 0, 0, 0, 0);
    DrvFBEndDoc(job, 0, 0, 0, 0, 0);
  }
  Tarn5ClosePrinterHandle(printer);
  return stream;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  (void)tarn5::fuzzing::UseScratchAsSystemDirectory();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 19) return 0;
  const bool mono = data[0] & 1, screen12 = data[0] & 2;
  static constexpr int kRops[] = {0xCC, 0x88, -1, 0xB8};
  const int ropChoice = kRops[(data[0] >> 2) & 3];
  const uint8_t rop = uint8_t(ropChoice < 0 ? data[1] : ropChoice);
  const uint32_t colour =
      data[0] & 0x10 ? 0x85000000u | data[2] % 6 : 0x81000000u | uint32_t(data[2]) << 16;

  std::vector<uint8_t> list = {117, rop, 0, 0, 0, 0, 96, data[3], data[4], 98, data[5], data[6]};
  tarn5::StoreLe32(list.data() + 2, colour);
  uint8_t header[13] = {3};
  for (int i = 0; i < 12; ++i) header[1 + i] = data[7 + i];
  tarn5::BitmapLayout layout = tarn5::LayoutBitmap(header, mono);
  if (layout.measurable && layout.Payload() > kMaxPayload) {
    const uint64_t rows = layout.rowBytes ? (kMaxPayload - layout.table) / layout.rowBytes : 0;
    tarn5::StoreLe16(header + 5, uint32_t(rows < layout.rows ? rows : layout.rows));
    layout = tarn5::LayoutBitmap(header, mono);
  }
  list.insert(list.end(), header, header + 13);
  const std::span<const uint8_t> bytes(data + 19, size - 19);
  for (uint64_t i = 0; layout.measurable && i < layout.Payload(); ++i)
    list.push_back(bytes.empty() ? uint8_t(i) : bytes[i % bytes.size()]);
  list.insert(list.end(), {96, 1, 0});  // a command after the record

  const std::string stream = PlayJob(mono, screen12, list, true);
  if (!mono && stream != PlayJob(mono, screen12, list, false)) __builtin_trap();
  return 0;
}
