// What the side-file tests share: jobs played from their descriptions onto a recording
// spooler, pages marked so that their order and place can be read from the stream, and a
// private system directory per test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "dltext/dl_text.h"
#include "include/byte_order.h"
#include "include/job_settings.h"
#include "include/job_state.h"
#include "include/tarn5um.h"
#include "jobfiles/job_description.h"
#include "jobfiles/job_player.h"
#include "tests/modes/side_file_fixture.h"
#include "tests/support/played_job.h"
#include "tests/support/recording_spooler.h"

namespace tarn5::testing {

// The pages' blocks come from `page N` marks: a bar whose row and length tell page N.
inline std::string PageMark(int page) {
  return "write dl\nrop-colour 0xF0 0x81000000\nrow " + std::to_string(100 + 40 * page) +
         "\ncol 60\nrect 12 " + std::to_string(30 + 16 * page) + "\nend\n";
}

// A job of `pages` (page numbers; 0 = a page with no block) under `settings`.
inline std::string JobText(const std::string& settings, const std::vector<int>& pages,
                           const std::vector<uint32_t>& numbers = {}) {
  std::string out = settings + "start-doc \"side\"\n";
  for (std::size_t i = 0; i < pages.size(); ++i) {
    out += "start-page\n";
    if (pages[i]) out += PageMark(pages[i]);
    out += "end-page " + std::to_string(i < numbers.size() ? numbers[i] : i + 1) + "\n";
  }
  return out + "end-doc\n";
}

// The display-list bytes of page N's mark.
inline std::vector<uint8_t> MarkBytes(int page, bool mono) {
  std::string text = PageMark(page);
  text = text.substr(text.find('\n') + 1);     // without "write dl"
  text = text.substr(0, text.rfind("end\n"));  // and its "end"
  tools::DlAssembly assembly;
  std::string error;
  EXPECT_TRUE(tools::AssembleDisplayList(text, "mark", 1, mono, assembly, error)) << error;
  return assembly.bytes;
}

// A job driven call by call through the entry points, for jobs that run side by side or that
// a test reaches into between calls.
class DirectJob {
 public:
  explicit DirectJob(const SettingsRecord& settings) : settings_(settings) {}
  bool Start() {
    handle_ = DrvFBStartDoc(spooler.Handle(), 0, 0, 0, reinterpret_cast<uintptr_t>(u"direct"),
                            reinterpret_cast<uintptr_t>(settings_.data()));
    return handle_ != 0;
  }
  uintptr_t StartPage() {
    return DrvFBStartPage(handle_, 0, 0, 0, 0, reinterpret_cast<uintptr_t>(settings_.data()));
  }
  uintptr_t Write(const std::vector<uint8_t>& bytes, uint32_t tag = 0) {
    return DrvFBWritePrinter(handle_, bytes.size(), tag, 0, 0,
                             reinterpret_cast<uintptr_t>(bytes.data()));
  }
  uintptr_t Mark(int page) { return Write(MarkBytes(page, Mono())); }
  uintptr_t EndPage(uint32_t number) { return DrvFBEndPage(handle_, number, 0, 0, 0, 0); }
  uintptr_t Page(int page, uint32_t number) {
    StartPage();
    if (page) Mark(page);
    return EndPage(number);
  }
  uintptr_t EndDoc() { return DrvFBEndDoc(std::exchange(handle_, 0), 0, 0, 0, 0, 0); }
  uintptr_t Abort(uint32_t count = 0) {
    return DrvFBAbort(std::exchange(handle_, 0), count, 0, 0, 0, 0);
  }
  bool Mono() const { return LoadLe32(settings_.data() + settings::MonoMode) != 0; }
  JobState* State() const { return reinterpret_cast<JobState*>(handle_); }
  uintptr_t Handle() const { return handle_; }

  RecordingSpooler spooler;

 private:
  SettingsRecord settings_;
  uintptr_t handle_ = 0;
};

inline SettingsRecord MonoSettings(uint32_t pageOrderMode, uint32_t pagesPerSheet = 1) {
  SettingsRecord s = PlainJobSettings();
  StoreLe32(s.data() + settings::MonoMode, 1);
  StoreLe32(s.data() + settings::Resolution, 300);
  StoreLe32(s.data() + settings::PageOrderMode, pageOrderMode);
  StoreLe32(s.data() + settings::PagesPerSheet, pagesPerSheet);
  return s;
}
inline std::string MonoText(uint32_t pageOrderMode, uint32_t pagesPerSheet = 1) {
  return "MonoMode = 1\nResolution = 300\nPageOrderMode = " + std::to_string(pageOrderMode) +
         "\nPagesPerSheet = " + std::to_string(pagesPerSheet) + "\n";
}

}  // namespace tarn5::testing
