// What the benchmarks' text jobs are made of: a spooler that takes everything, a job through the
// entry points into it, the glyphs of a page of body text and its lines of glyph draws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "include/byte_order.h"
#include "include/job_settings.h"
#include "include/tarn5um.h"

namespace tarn5::bench {

// Takes every byte; counts them into the uint64_t the context points at, if any.
inline int DiscardWrite(void* context, const void*, uint32_t length, uint32_t* written) {
  if (context) *static_cast<uint64_t*>(context) += length;
  if (written) *written = length;
  return 1;
}
inline int Ok(void*) { return 1; }
inline int OkDoc(void*, const char16_t*, const char16_t*, const char16_t*) { return 1; }

// Sends a display list to the job in writes of at most 60000 bytes, as a host does.
inline void WriteDisplayList(uintptr_t job, const std::vector<uint8_t>& dl) {
  for (std::size_t at = 0; at < dl.size(); at += 60000) {
    const std::size_t n = dl.size() - at < 60000 ? dl.size() - at : 60000;
    DrvFBWritePrinter(job, n, 0, 0, 0, reinterpret_cast<uintptr_t>(dl.data() + at));
  }
}

// The plain settings with the given fields (offset, value) changed.
inline SettingsRecord SettingsWith(std::initializer_list<std::pair<std::size_t, uint32_t>> fields) {
  SettingsRecord settings = PlainJobSettings();
  for (const auto& [offset, value] : fields) StoreLe32(settings.data() + offset, value);
  return settings;
}

// One job through the entry points, into a spooler that takes everything and counts its bytes
// into *streamBytes when given. A job that End() did not end is aborted when the object goes.
class DiscardingJob {
 public:
  explicit DiscardingJob(const SettingsRecord& settings, uint64_t* streamBytes = nullptr)
      : spooler_{streamBytes, DiscardWrite, OkDoc, Ok, Ok, Ok},
        printer_(Tarn5OpenPrinter(&spooler_)),
        settings_(settings) {
    handle_ = DrvFBStartDoc(printer_, 0, 0, 0, reinterpret_cast<uintptr_t>(u"bench"),
                            reinterpret_cast<uintptr_t>(settings_.data()));
  }
  ~DiscardingJob() {
    if (handle_) DrvFBAbort(handle_, 0, 0, 0, 0, 0);
    Tarn5ClosePrinterHandle(printer_);
  }
  DiscardingJob(const DiscardingJob&) = delete;
  DiscardingJob& operator=(const DiscardingJob&) = delete;

  uintptr_t handle() const { return handle_; }
  void StartPage() {
    DrvFBStartPage(handle_, 0, 0, 0, 0, reinterpret_cast<uintptr_t>(settings_.data()));
  }
  void EndPage(uint32_t number) { DrvFBEndPage(handle_, number, 0, 0, 0, 0); }
  // A page of one display list.
  void Page(uint32_t number, const std::vector<uint8_t>& dl) {
    StartPage();
    WriteDisplayList(handle_, dl);
    EndPage(number);
  }
  void End() { DrvFBEndDoc(std::exchange(handle_, 0), 0, 0, 0, 0, 0); }

 private:
  Tarn5Spooler spooler_;
  uintptr_t printer_;
  SettingsRecord settings_;
  uintptr_t handle_ = 0;
};

inline uint32_t Next(uint32_t& state) {
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  return state;
}

// 96 glyphs of 58 rows and 36 to 43 dots of random dots, for the first page.
inline std::vector<uint8_t> GlyphDownloads() {
  std::vector<uint8_t> dl;
  uint32_t seed = 12345;
  for (uint16_t slot = 0; slot < 96; ++slot) {
    const uint16_t rows = 58, width = uint16_t(36 + slot % 8);
    uint8_t header[8] = {1, 0};
    StoreLe16(header + 2, slot);
    StoreLe16(header + 4, rows);
    StoreLe16(header + 6, width);
    dl.insert(dl.end(), header, header + 8);
    for (int r = 0; r < rows * ((width + 31) / 32); ++r) {
      uint8_t word[4];
      StoreBe32(word, Next(seed) & 0x7E7E7E7E);
      dl.insert(dl.end(), word, word + 4);
    }
  }
  return dl;
}

// `lines` lines of 84 draws of those glyphs, 120 rows apart.
inline std::vector<uint8_t> BodyText(int lines) {
  std::vector<uint8_t> dl;
  uint32_t seed = 777;
  for (int line = 0; line < lines; ++line) {
    uint8_t position[6] = {96, 0, 0, 98};
    StoreLe16(position + 1, uint16_t(300 + line * 120));
    StoreLe16(position + 4, 300);
    dl.insert(dl.end(), position, position + 6);
    for (int ch = 0; ch < 84; ++ch) {
      uint8_t draw[7] = {65, 0, 0, 0, 0, 0, uint8_t(ch % 7 == 6 ? 80 : 48)};
      StoreLe16(draw + 3, uint16_t(Next(seed) % 96));
      dl.insert(dl.end(), draw, draw + 7);
    }
  }
  return dl;
}

}  // namespace tarn5::bench
