// A colour job with colour matching, end to end: the driver loads the built module and has it
// create the job's transform from the two profiles in the system directory's colour folder;
// the front end, in the same process, converts its picture through that transform (handle 0,
// the module's current one) and sends raster columns. The stream is compared with the same
// picture separated without matching, and with itself played again.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "colour/colour_module.h"
#include "dltext/dl_writer.h"
#include "include/colour_match_record.h"
#include "include/job_settings.h"
#include "include/tarn5um.h"
#include "streamreader/page_raster.h"
#include "tests/platform/temp_dir.h"
#include "tests/support/recording_spooler.h"
#include "tests/support/stream_hash.h"
#include "tests/support/test_job.h"

namespace tarn5 {
namespace {

using colourmatch::EntryPoint;
using testing::RecordingSpooler;
using testing::Set32;

const std::string kModule = std::string(TARN5_BINARY_DIR) + "/lib/libtarn5icm.so";
constexpr uint16_t kRows = 96, kColumns = 96, kTop = 300, kLeft = 400;

// The picture's colour at (row, column): bands of grey, red, green, blue, and a blend.
void PictureColour(uint32_t row, uint32_t column, uint8_t rgb[3]) {
  const uint8_t ramp = uint8_t(255 - row * 255 / (kRows - 1));
  switch (column / 24) {
    case 0: rgb[0] = rgb[1] = rgb[2] = ramp; break;
    case 1: rgb[0] = 255, rgb[1] = rgb[2] = uint8_t(255 - ramp); break;
    case 2: rgb[1] = 255, rgb[0] = rgb[2] = uint8_t(255 - ramp); break;
    default: rgb[0] = uint8_t(column * 2), rgb[1] = ramp, rgb[2] = 255; break;
  }
}

using Separate = void (*)(const uint8_t rgb[3], uint8_t cmyk[4]);

// Without matching: complements with full under-colour removal.
void PlainSeparation(const uint8_t rgb[3], uint8_t cmyk[4]) {
  const uint8_t c = 255 - rgb[0], m = 255 - rgb[1], y = 255 - rgb[2];
  const uint8_t k = std::min({c, m, y});
  cmyk[0] = c - k, cmyk[1] = m - k, cmyk[2] = y - k, cmyk[3] = k;
}

// The picture as raster columns from its right edge leftwards, one command per column;
// each sample is black, yellow, magenta, cyan, as lightness (255: no toner).
std::vector<std::vector<uint8_t>> PictureBlocks(const std::vector<uint8_t>& cmyk) {
  tools::DisplayListWriter list;
  list.SetRow(kTop + kRows - 1);
  list.SetColumn(kLeft + kColumns - 1);
  list.SetRop(0xCC);
  for (int column = kColumns - 1; column >= 0; --column) {
    std::vector<uint8_t> samples;
    for (int k = 0; k < kRows; ++k) {  // upwards: the column's bottom row first
      const uint8_t* ink = &cmyk[4 * ((kRows - 1 - k) * kColumns + column)];
      samples.insert(samples.end(), {uint8_t(255 - ink[3]), uint8_t(255 - ink[2]),
                                     uint8_t(255 - ink[1]), uint8_t(255 - ink[0])});
    }
    EXPECT_TRUE(list.RasterColumnSamples(kRows, samples));
  }
  std::vector<std::vector<uint8_t>> blocks;
  for (const tools::DlBlock& b : list.Blocks())
    blocks.emplace_back(list.Bytes().begin() + b.offset,
                        list.Bytes().begin() + b.offset + b.length);
  return blocks;
}

class MatchedPictureStream : public ::testing::Test {
 protected:
  void SetUp() override {
    Tarn5SetSystemDirectory(dir_.path().c_str());
    SetColourModulePath(kModule.c_str());
    const std::filesystem::path colour = dir_.path() + "/color";
    std::filesystem::create_directories(colour);
    const std::string profiles = std::string(TARN5_SOURCE_DIR) + "/colourmodule/profiles/";
    std::filesystem::copy_file(profiles + "qvicc.icm", colour / "qvicc.icm");
    std::filesystem::copy_file(profiles + "srgb.icm", colour / "sRGB Color Space Profile.icm");
    module_ = ::dlopen(kModule.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module_, nullptr) << ::dlerror();
    translate_ = reinterpret_cast<EntryPoint>(::dlsym(module_, "QvIcmTranslateRGBs"));
    getInfo_ = reinterpret_cast<EntryPoint>(::dlsym(module_, "QvIcmGetInfo"));
    ASSERT_TRUE(translate_ && getInfo_);
  }
  void TearDown() override {
    if (module_) ::dlclose(module_);
    SetColourModulePath(nullptr);
    Tarn5SetSystemDirectory(nullptr);
  }

  bool ModuleHasATransform() {
    colourmatch::Info info{};
    return getInfo_(0, reinterpret_cast<uintptr_t>(&info), sizeof info, 0, 0, 0) == 1;
  }

  // Plays one page of the picture; `matched`: separated through the job's transform.
  std::vector<uint8_t> Play(uint32_t colourMatchMode, bool matched, std::vector<uint8_t>* inks) {
    auto s = PlainJobSettings();
    Set32(s, settings::ColourMatchMode, colourMatchMode);
    Set32(s, settings::ColourMatchInput20, colourmatch::kRelativeColorimetric);
    RecordingSpooler spooler;
    const char16_t name[] = u"matched picture";
    const uintptr_t job =
        DrvFBStartDoc(spooler.Handle(), 0, 0, 0, reinterpret_cast<uintptr_t>(name),
                      reinterpret_cast<uintptr_t>(s.data()));
    EXPECT_NE(job, 0u);
    EXPECT_EQ(ModuleHasATransform(), colourMatchMode == 2);

    std::vector<uint8_t> rgb(3 * kRows * kColumns), cmyk(4 * kRows * kColumns);
    for (uint32_t r = 0; r < kRows; ++r)
      for (uint32_t c = 0; c < kColumns; ++c) PictureColour(r, c, &rgb[3 * (r * kColumns + c)]);
    if (matched) {
      EXPECT_EQ(translate_(0, reinterpret_cast<uintptr_t>(rgb.data()), kRows * kColumns,
                           reinterpret_cast<uintptr_t>(cmyk.data()), 0, 0),
                1u);
    } else {
      for (std::size_t i = 0; i < std::size_t(kRows) * kColumns; ++i)
        PlainSeparation(&rgb[3 * i], &cmyk[4 * i]);
    }
    if (inks) *inks = cmyk;
    const std::vector<std::vector<uint8_t>> blocks = PictureBlocks(cmyk);

    EXPECT_EQ(DrvFBStartPage(job, 0, 0, 0, 0, reinterpret_cast<uintptr_t>(s.data())), 1u);
    for (const auto& block : blocks)
      EXPECT_EQ(
          DrvFBWritePrinter(job, block.size(), 0, 0, 0, reinterpret_cast<uintptr_t>(block.data())),
          1u);
    EXPECT_EQ(DrvFBEndPage(job, 1, 0, 0, 0, 0), 1u);
    EXPECT_EQ(DrvFBEndDoc(job, 0, 0, 0, 0, 0), 1u);
    EXPECT_FALSE(ModuleHasATransform());  // released with the job
    return spooler.Stream();
  }

  // Dots of ink of one plane inside a band of the picture's columns.
  static int Dots(const tools::PageRaster& page, char plane, uint32_t firstColumn) {
    int dots = 0;
    for (uint32_t r = kTop; r < kTop + kRows; ++r)
      for (uint32_t c = kLeft + firstColumn; c < kLeft + firstColumn + 24; ++c)
        dots += page.Dot(plane, r, c) ? 1 : 0;
    return dots;
  }

  testing::TempDir dir_;
  void* module_ = nullptr;
  EntryPoint translate_ = nullptr, getInfo_ = nullptr;
};

TEST_F(MatchedPictureStream, MatchedInkDiffersIsPlausibleAndRepeats) {
  std::vector<uint8_t> plainInks, matchedInks;
  const std::vector<uint8_t> plain = Play(0, false, &plainInks);
  const std::vector<uint8_t> matched = Play(2, true, &matchedInks);
  EXPECT_NE(plain, matched);
  EXPECT_NE(plainInks, matchedInks);
  EXPECT_EQ(Play(2, true, nullptr), matched);

  // Without matching the driver prints the front end's list alike whether or not it asked for
  // matching.
  EXPECT_EQ(Play(2, false, nullptr), plain);

  const auto pages = tools::DecodePages(matched);
  ASSERT_EQ(pages.size(), 1u);
  const tools::PageRaster& page = pages[0];
  // Greys print in black alone; the red band in magenta and yellow, the green band in cyan and
  // yellow, with little of the third toner.
  const int band = 24 * kRows;
  EXPECT_GT(Dots(page, 'K', 0), band / 4);
  EXPECT_LT(Dots(page, 'C', 0) + Dots(page, 'M', 0) + Dots(page, 'Y', 0), band / 20);
  EXPECT_GT(Dots(page, 'M', 24), band / 3);
  EXPECT_GT(Dots(page, 'Y', 24), band / 3);
  EXPECT_LT(Dots(page, 'C', 24), band / 10);
  EXPECT_GT(Dots(page, 'C', 48), band / 3);
  EXPECT_GT(Dots(page, 'Y', 48), band / 3);
  EXPECT_LT(Dots(page, 'M', 48), band / 10);

  // The bytes themselves, so that a change of the profiles or the module shows (the table is
  // computed by LittleCMS 2.14, Debian 12's; another release may round a few points apart).
  EXPECT_EQ(testing::StreamHash(matched), 0x634F5A888252D886ull)
      << std::hex << testing::StreamHash(matched);
}

}  // namespace
}  // namespace tarn5
