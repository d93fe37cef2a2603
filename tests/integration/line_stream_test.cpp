// A small line drawing printed whole in a monochrome and a colour job: the printer stream
// byte for byte against the one committed in tests/data, and the page it prints, read back as
// the printer reads it, dot by dot against the lines' walks.
//
// To rewrite the committed streams after a deliberate change of output, at the top of the tree:
//   TARN5_LINE_STREAMS_UPDATE=1 build/release/test_integration --gtest_filter='LineStream*'
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "include/byte_order.h"
#include "include/job_settings.h"
#include "include/tarn5um.h"
#include "raster/dash_patterns.h"
#include "raster/run_slice.h"
#include "streamreader/page_raster.h"
#include "streamreader/stream_reader.h"
#include "tests/support/recording_spooler.h"
#include "tests/support/test_job.h"

namespace tarn5 {
namespace {

using testing::RecordingSpooler;
using testing::Set32;

struct Bytes {
  std::vector<uint8_t> b;
  Bytes& u8(uint32_t v) {
    b.push_back(uint8_t(v));
    return *this;
  }
  Bytes& u16(uint32_t v) { return u8(v).u8(v >> 8); }
  Bytes& u32(uint32_t v) { return u16(v).u16(v >> 16); }
  Bytes& at(uint16_t row, uint16_t column) { return u8(96).u16(row).u8(98).u16(column); }
  Bytes& lineTo(uint16_t row, uint16_t column) { return u8(80).u16(row).u16(column); }
};

// A black solid diagonal, a black horizontal and vertical (two-dot blocks), a dashed line in
// the pen's cyan, a line running off the left edge of the page, and a polyline of steps.
std::vector<uint8_t> Drawing() {
  Bytes d;
  d.u8(117).u8(0xF0).u32(0x81000000);  // pattern copy, black
  d.at(100, 100).lineTo(160, 300);
  d.at(200, 100).lineTo(200, 400);
  d.at(220, 420).lineTo(420, 420);
  d.u8(117).u8(0xF0).u32(0x8700FFFF);  // the pen's cyan: bits 16 to 23 are 0
  d.u8(116).u8(1).u8(118).u16(10);
  d.at(300, 120).lineTo(380, 700);
  d.u8(116).u8(0).u8(117).u8(0xF0).u32(0x81000000);
  d.at(500, 40).lineTo(530, 0xFFFF - 59);  // to column -60
  d.at(600, 600).u8(81).u8(20).u8(100).u8(81).u8(0xEC).u8(100);
  return d.b;
}

std::string Play(bool mono, const std::vector<uint8_t>& dl = Drawing()) {
  RecordingSpooler spooler;
  auto settings = PlainJobSettings();
  if (mono) Set32(settings, settings::MonoMode, 1);
  const char16_t name[] = u"lines";
  const uintptr_t job = DrvFBStartDoc(spooler.Handle(), 0, 0, 0, reinterpret_cast<uintptr_t>(name),
                                      reinterpret_cast<uintptr_t>(settings.data()));
  EXPECT_NE(job, 0u);
  EXPECT_EQ(DrvFBStartPage(job, 0, 0, 0, 0, reinterpret_cast<uintptr_t>(settings.data())), 1u);
  EXPECT_EQ(DrvFBWritePrinter(job, dl.size(), 0, 0, 0, reinterpret_cast<uintptr_t>(dl.data())), 1u);
  EXPECT_EQ(DrvFBEndPage(job, 1, 0, 0, 0, 0), 1u);
  EXPECT_EQ(DrvFBEndDoc(job, 0, 0, 0, 0, 0), 1u);
  return spooler.StreamText();
}

std::string Committed(const std::string& name) {
  std::ifstream in(std::string(TARN5_SOURCE_DIR) + "/tests/data/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::pair<int32_t, int32_t>> WalkDots(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  const RunSlice s = SetupRunSlice(x0, y0, x1, y1);
  std::vector<std::pair<int32_t, int32_t>> dots;
  for (int32_t i = 0; i <= s.dotCount; ++i) {
    const SliceCursor c = CursorAt(s, i);
    dots.push_back({c.x, c.y});
  }
  return dots;
}

void CheckPage(const tools::PageRaster& page, bool mono) {
  // Black: the walks of the solid lines, the two blocks, nothing else in rows 90 to 700.
  std::vector<std::vector<bool>> black(700, std::vector<bool>(800));
  auto mark = [&](int32_t x, int32_t y) {
    if (x >= 0 && y >= 0 && y < 700 && x < 800) black[std::size_t(y)][std::size_t(x)] = true;
  };
  for (auto [x, y] : WalkDots(100, 100, 300, 160)) mark(x, y);
  for (int32_t x = 100; x < 400; ++x) mark(x, 200), mark(x, 201);
  for (int32_t y = 220; y <= 420; ++y) mark(420, y), mark(421, y);
  for (auto [x, y] : WalkDots(40, 500, -60, 530)) mark(x, y);
  for (auto [x, y] : WalkDots(600, 600, 700, 620)) mark(x, y);
  for (auto [x, y] : WalkDots(700, 620, 800, 600)) mark(x, y);
  // The dashed line, 40 on and 16 off from phase 10, its pen at full ink: black in a
  // monochrome job (its level comes from bits 16 to 23), cyan in a colour job.
  const auto dashed = WalkDots(120, 300, 700, 380);
  auto dashOn = [](std::size_t i) { return (i + 10) % 56 < 40; };
  if (mono)
    for (std::size_t i = 0; i < dashed.size(); ++i)
      if (dashOn(i)) mark(dashed[i].first, dashed[i].second);
  for (uint32_t y = 90; y < 700; ++y)
    for (uint32_t x = 0; x < 800; ++x)
      ASSERT_EQ(page.Dot('K', y, x), black[y][x]) << "K row " << y << ", column " << x;
  // The line to column -60 is cut at the left edge, not carried round to the right one.
  for (uint32_t y = 495; y < 535; ++y)
    for (uint32_t x = 800; x < page.WidthDots(); ++x)
      ASSERT_FALSE(page.Dot('K', y, x)) << "K row " << y << ", column " << x;
  if (mono) return;
  for (std::size_t i = 0; i < dashed.size(); ++i) {
    // Where black crosses it, the colour is knocked out of the page.
    auto [x, y] = dashed[i];
    ASSERT_EQ(page.Dot('C', uint32_t(y), uint32_t(x)),
              dashOn(i) && !black[std::size_t(y)][std::size_t(x)])
        << "dot " << i;
  }
  EXPECT_FALSE(page.Dot('M', 300, 120));
  EXPECT_FALSE(page.Dot('Y', 300, 120));
}

TEST(LineStream, SmallLineDrawingInEachKindOfJob) {
  for (bool mono : {true, false}) {
    const std::string name = mono ? "line_drawing_mono.prn" : "line_drawing_colour.prn";
    const std::string stream = Play(mono);
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(stream.data()),
                                         stream.size());
    const tools::StreamModel model = tools::ReadStream(bytes);
    ASSERT_TRUE(model.ok()) << tools::StreamSummary(model);
    const std::vector<tools::PageRaster> pages = tools::DecodePages(bytes);
    ASSERT_EQ(pages.size(), 1u);
    CheckPage(pages[0], mono);
    if (std::getenv("TARN5_LINE_STREAMS_UPDATE")) {
      std::ofstream(std::string(TARN5_SOURCE_DIR) + "/tests/data/" + name, std::ios::binary)
          << stream;
      continue;
    }
    EXPECT_TRUE(stream == Committed(name)) << name << " differs from the committed stream:\n"
                                           << tools::StreamSummary(model);
  }
}

// A black line commits the rows it crosses in the colour planes too, as a black fill does:
// the page carries all four plane lines, its colour bands emptied by the knock-out.
TEST(LineStream, BlackLineInAColourJobMakesAColourPage) {
  Bytes d;
  d.u8(117).u8(0xF0).u32(0x81000000).at(100, 100).lineTo(160, 300);
  const std::string stream = Play(false, d.b);
  for (const char* plane : {"CMYK K", "CMYK C", "CMYK M", "CMYK Y"})
    EXPECT_NE(stream.find(std::string("$PJL COLOR ") + plane + "\r\n"), std::string::npos) << plane;
  EXPECT_EQ(stream.find("$PJL COLOR MONO"), std::string::npos);
}

}  // namespace
}  // namespace tarn5
