// Whole printer streams of small jobs, played through the entry points, byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "include/job_settings.h"
#include "include/tarn5um.h"
#include "tests/support/recording_spooler.h"
#include "tests/support/test_job.h"

namespace tarn5 {
namespace {

using testing::PlainSettings;
using testing::RecordingSpooler;
using testing::Set32;

const std::string kColourJobHeader =
    "\x1B%-12345X@PJL SET PAPERTYPE = NORMAL ON\r\n@PJL SET DENSITY = 1\r\n"
    "@PJL SET TONERSAVE = OFF\r\n@PJL ENTER LANGUAGE = SMART\r\n$PJL JOB START\r\n";
const std::string kMonoJobHeader =
    "\x1B%-12345X@PJL SET PAPERTYPE = NORMAL\r\n@PJL DEFAULT TIMEOUT = 0\r\n"
    "@PJL SET DENSITY = 3\r\n@PJL SET ECONOMODE = OFF\r\n@PJL SET RET = OFF\r\n"
    "@PJL SET JAMRECOVERY = OFF\r\n@PJL SET REPRINT = OFF\r\n@PJL SET ALTITUDE = LOW\r\n"
    "@PJL ENTER LANGUAGE = SMART\r\n$PJL JOB START\r\n";
const std::string kA4PageHeader =
    "$PJL RESOLUTION = 600\r\n$PJL COPIES = 1\r\n$PJL PAGE A4 AUTO\r\n$PJL BITMAP START\r\n";
const std::string kPageEnd = "$PJL PRINT 4\r\n";
const std::string kTrailer =
    "$PJL EOJ\r\n$PJL SYNC\r\n$PJL RELEASE 0 2047\r\n$PJL GARBAGE\r\n\x1B%-12345X\r\n";

std::string PlaneLine(const std::string& which) {
  return "$PJL COLOR " + which + "\r\n$PJL BITMAP START\r\n";
}

// A black rectangle one row high and 64 dots wide at the page's top-left corner. Method 4
// codes its single run in one 4-byte code (64 dots is too long for the 2-byte form).
const std::vector<uint8_t> kRectangle = {117, 0xF0, 0x00, 0x00, 0x00, 0x81,  // rop F0, black
                                         84,  0x01, 0x00, 0x40, 0x00};       // 1 row x 64
const std::string kRectangleBlock =
    std::string("\x00\x00\x00\x10\x00\x00\x04\x00\x00\x80\x12\xA0", 12) +
    std::string("\x80\x00\x80\x40\x00\x00\x00\x00", 8);

std::string PlayOnePage(bool mono, const std::vector<uint8_t>& displayList) {
  RecordingSpooler spooler;
  auto settings = PlainSettings();
  if (mono) Set32(settings, settings::MonoMode, 1);
  const char16_t name[] = u"one page";
  uintptr_t job = DrvFBStartDoc(spooler.Handle(), 0, 0, 0, reinterpret_cast<uintptr_t>(name),
                                reinterpret_cast<uintptr_t>(settings.data()));
  EXPECT_NE(job, 0u);
  EXPECT_EQ(DrvFBStartPage(job, 0, 0, 0, 0, reinterpret_cast<uintptr_t>(settings.data())), 1u);
  if (!displayList.empty()) {
    EXPECT_EQ(DrvFBWritePrinter(job, displayList.size(), 0, 0, 0,
                                reinterpret_cast<uintptr_t>(displayList.data())),
              1u);
  }
  EXPECT_EQ(DrvFBEndPage(job, 1, 0, 0, 0, 0), 1u);
  EXPECT_EQ(DrvFBEndDoc(job, 0, 0, 0, 0, 0), 1u);
  return spooler.StreamText();
}

TEST(OnePageStream, BlankColourPageHasOnlyTheMonoKLine) {
  EXPECT_EQ(PlayOnePage(false, {}),
            kColourJobHeader + kA4PageHeader + PlaneLine("MONO K") + kPageEnd + kTrailer);
}

TEST(OnePageStream, BlankMonochromePageHasNoPlaneLine) {
  EXPECT_EQ(PlayOnePage(true, {}), kMonoJobHeader + kA4PageHeader + kPageEnd + kTrailer);
}

TEST(OnePageStream, MonochromeRectangle) {
  EXPECT_EQ(PlayOnePage(true, kRectangle),
            kMonoJobHeader + kA4PageHeader + kRectangleBlock + kPageEnd + kTrailer);
}

// Black drawing in a colour job also commits the C, M and Y bands; the knock-out empties
// them, so they are dropped, but the page still carries all four plane lines.
TEST(OnePageStream, ColourRectangleInBlackCarriesFourPlaneLines) {
  EXPECT_EQ(PlayOnePage(false, kRectangle), kColourJobHeader + kA4PageHeader + PlaneLine("CMYK K") +
                                                kRectangleBlock + PlaneLine("CMYK C") +
                                                PlaneLine("CMYK M") + PlaneLine("CMYK Y") +
                                                kPageEnd + kTrailer);
}

}  // namespace
}  // namespace tarn5
