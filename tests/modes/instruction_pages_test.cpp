// The instruction pages the driver installs: side files of whole records whose display lists
// measure cleanly and, printed as a page of their own, put ink where the title, the pictures
// and the text are.
#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "include/byte_order.h"
#include "include/display_list_ops.h"
#include "include/job_settings.h"
#include "include/tarn5um.h"
#include "streamreader/page_raster.h"
#include "tests/platform/temp_dir.h"
#include "tests/support/recording_spooler.h"
#include "tests/support/test_job.h"

namespace tarn5 {
namespace {

struct Record {
  uint32_t tag;
  std::vector<uint8_t> data;
};

constexpr const char* kPages[] = {"tarn5le.hlp", "tarn5se.hlp", "tarn5bo.hlp"};

std::vector<uint8_t> Installed(const std::string& name) {
  return testing::ReadBytes(std::string(TARN5_SOURCE_DIR) + "/driver/" + name);
}

// The records of a flat side file; a fault fails the test.
std::vector<Record> Records(const std::vector<uint8_t>& file) {
  std::vector<Record> records;
  std::size_t at = 0;
  while (at < file.size()) {
    EXPECT_GE(file.size() - at, 8u) << "a record header cut at " << at;
    if (file.size() - at < 8) break;
    const uint32_t length = LoadLe32(&file[at]);
    EXPECT_LE(length, 65535u);
    EXPECT_LE(length, file.size() - at - 8) << "a record running past the end at " << at;
    if (length > file.size() - at - 8) break;
    records.push_back(
        {LoadLe32(&file[at + 4]),
         {file.begin() + std::ptrdiff_t(at + 8), file.begin() + std::ptrdiff_t(at + 8 + length)}});
    at += 8 + length;
  }
  return records;
}

TEST(InstructionPages, RecordsOfWholeCommands) {
  for (const char* name : kPages) {
    const std::vector<uint8_t> file = Installed(name);
    ASSERT_FALSE(file.empty()) << name;
    int opcodes[256] = {};
    for (const Record& r : Records(file)) {
      EXPECT_EQ(r.tag, 0u) << name;
      for (bool mono : {false, true}) {
        std::size_t at = 0;
        while (at < r.data.size()) {
          const CommandSize size =
              MeasureCommand(std::span<const uint8_t>(r.data).subspan(at), mono);
          ASSERT_EQ(size.fit, CommandFit::Whole) << name << " at " << at;
          if (!mono) ++opcodes[r.data[at]];
          at += std::size_t(size.length);
        }
      }
    }
    // Glyph downloads and draws, rectangles, lines and colours are all there.
    for (int opcode : {1, 64, 84, 80, 116, 117})
      EXPECT_GT(opcodes[opcode], 0) << name << ": no command " << opcode;
  }
  EXPECT_NE(Installed(kPages[0]), Installed(kPages[1]));
  EXPECT_NE(Installed(kPages[1]), Installed(kPages[2]));
}

// Prints the page's records as a job's one page, at 600 dpi on A4, as the instruction page is
// printed in front of a two-pass job.
std::vector<uint8_t> Print(const std::vector<Record>& records, bool mono) {
  testing::RecordingSpooler spooler;
  auto settings = PlainJobSettings();
  if (mono) testing::Set32(settings, settings::MonoMode, 1);
  const char16_t name[] = u"instructions";
  const uintptr_t job = DrvFBStartDoc(spooler.Handle(), 0, 0, 0, reinterpret_cast<uintptr_t>(name),
                                      reinterpret_cast<uintptr_t>(settings.data()));
  EXPECT_NE(job, 0u);
  EXPECT_EQ(DrvFBStartPage(job, 0, 0, 0, 0, reinterpret_cast<uintptr_t>(settings.data())), 1u);
  for (const Record& r : records)
    EXPECT_EQ(DrvFBWritePrinter(job, r.data.size(), r.tag, 0, 0,
                                reinterpret_cast<uintptr_t>(r.data.data())),
              1u);
  EXPECT_EQ(DrvFBEndPage(job, 1, 0, 0, 0, 0), 1u);
  EXPECT_EQ(DrvFBEndDoc(job, 0, 0, 0, 0, 0), 1u);
  return spooler.Stream();
}

// Inked dots of a plane inside a box of rows and columns.
uint64_t Ink(const tools::PageRaster& page, char plane, uint32_t row0, uint32_t rows, uint32_t col0,
             uint32_t cols) {
  uint64_t n = 0;
  for (uint32_t r = row0; r < row0 + rows; ++r)
    for (uint32_t c = col0; c < col0 + cols; c += 1) n += page.Dot(plane, r, c);
  return n;
}

TEST(InstructionPages, PrintTheirTitlePicturesAndText) {
  for (const char* name : kPages) {
    const std::vector<Record> records = Records(Installed(name));
    for (bool mono : {false, true}) {
      const std::vector<tools::PageRaster> pages = tools::DecodePages(Print(records, mono));
      ASSERT_EQ(pages.size(), 1u) << name;
      const tools::PageRaster& page = pages[0];
      // The title, each of the three pictures and the first line of text; white margins.
      EXPECT_GT(Ink(page, 'K', 300, 220, 300, 3000), 20000u) << name << (mono ? " mono" : "");
      for (uint32_t panel = 0; panel < 3; ++panel)
        EXPECT_GT(Ink(page, 'K', 1000, 2300, 350 + panel * 1429, 1200), 100000u)
            << name << " picture " << panel;
      EXPECT_GT(Ink(page, 'K', 3650, 2500, 300, 3000), 20000u) << name;
      EXPECT_EQ(Ink(page, 'K', 0, 250, 0, page.WidthDots()), 0u) << name;
      EXPECT_EQ(Ink(page, 'K', 0, page.rows, 0, 250), 0u) << name;
      // The arrows are coloured in a colour job.
      if (!mono) {
        EXPECT_GT(Ink(page, 'M', 1000, 2300, 300, 4100), 50000u) << name;
      }
    }
  }
}

}  // namespace
}  // namespace tarn5
