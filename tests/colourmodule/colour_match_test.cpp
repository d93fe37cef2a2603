// The colour-matching module on its own profiles: known colours, the precomputed table against
// LittleCMS's own transform on numbered random colours, the gamut check, and refusals of bad
// profiles and bad calls; then the six entry points of the built module.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "colourmodule/colour_match.h"
#include "colourmodule/colour_transform.h"
#include "include/byte_order.h"
#include "include/colour_match_record.h"
#include "tests/platform/temp_dir.h"
#include "tests/support/case_rng.h"

namespace tarn5::colourmatch {
namespace {

// The paths live in namespace-scope strings, so the `c_str()` pointers taken from them in the case
// tables below stay valid for the whole run.
const std::string kDevice = std::string(TARN5_SOURCE_DIR) + "/colourmodule/profiles/qvicc.icm";
const std::string kSource = std::string(TARN5_SOURCE_DIR) + "/colourmodule/profiles/srgb.icm";
// These values are also passed to LittleCMS as its own intent numbers and mixed into the random
// seeds, so they must equal its numbering, 0 to 3.
constexpr int32_t kIntents[] = {kPerceptual, kRelativeColorimetric, kSaturation,
                                kAbsoluteColorimetric};

// Converts one colour packed as 0xRRGGBB into cyan, magenta, yellow, black, where 255 is full ink.
// A refused conversion is recorded as a failure but does not stop the caller, which goes on to
// compare whatever the array holds.
std::array<uint8_t, 4> Ink(const ColourMatch& match, uint32_t rgb) {
  std::array<uint8_t, 4> cmyk{};
  EXPECT_TRUE(match.Convert(rgb, cmyk.data()));
  return cmyk;
}

TEST(ColourMatch, KnownColoursInEveryIntent) {
  for (const int32_t intent : kIntents) {
    SCOPED_TRACE(::testing::Message() << "intent " << intent);
    const ColourMatch match = ColourMatch::Open(kDevice.c_str(), kSource.c_str(), intent);
    ASSERT_TRUE(match);
    const auto white = Ink(match, 0xFFFFFF);
    // Absolute colorimetric is left out because it reproduces the source white relative to the
    // paper's own colour, so white may then need some ink.
    if (intent != kAbsoluteColorimetric) EXPECT_EQ(white, (std::array<uint8_t, 4>{0, 0, 0, 0}));
    // Full grey-component replacement: black is full black, and greys are mostly black.
    const auto black = Ink(match, 0x000000);
    EXPECT_EQ(black[3], 255);
    // The four inks together may not exceed 260 % of one full ink: 260 * 255 / 100 = 663, plus 2
    // for rounding. With black at 255, at most 410 is left for the three colours.
    EXPECT_LE(black[0] + black[1] + black[2] + black[3], 260 * 255 / 100 + 2);
    for (const uint32_t grey : {0x404040u, 0x808080u, 0xC0C0C0u}) {
      const auto ink = Ink(match, grey);
      EXPECT_GT(ink[3], 20) << std::hex << grey;
      // Taking the largest of the three colour inks bounds each of them, so a grey cannot pass by
      // leaning on a single tinted ink.
      EXPECT_LT(std::max({ink[0], ink[1], ink[2]}), 12) << std::hex << grey;
    }
    // Darker greys take more black.
    EXPECT_GT(Ink(match, 0x404040)[3], Ink(match, 0x808080)[3]);
    EXPECT_GT(Ink(match, 0x808080)[3], Ink(match, 0xC0C0C0)[3]);
    struct Primary {
      uint32_t rgb;
      // The flags follow from complements: an ink is wanted where its opposite channel is 0. Red
      // 0xFF0000 has no green or blue, so it needs magenta and yellow but no cyan.
      bool c, m, y;  // which inks it needs
    } const primaries[] = {{0xFF0000, 0, 1, 1}, {0x00FF00, 1, 0, 1}, {0x0000FF, 1, 1, 0},
                           {0x00FFFF, 1, 0, 0}, {0xFF00FF, 0, 1, 0}, {0xFFFF00, 0, 0, 1}};
    for (const Primary& p : primaries) {
      const auto ink = Ink(match, p.rgb);
      const bool wants[3] = {p.c, p.m, p.y};
      for (int i = 0; i < 3; ++i) {
        if (wants[i])
          EXPECT_GT(ink[i], 180) << std::hex << p.rgb << " ink " << i;
        else
          EXPECT_LT(ink[i], 30) << std::hex << p.rgb << " ink " << i;
      }
      EXPECT_LT(ink[3], 30) << std::hex << p.rgb;
    }
  }
}

struct Deviation {
  int worst = 0;
  double mean = 0;
};
// Differences are taken per ink byte, not per pixel. `b` must be at least as long as `a`, and `a`
// must not be empty, since the sum is divided by its size. For {10, 20} against {12, 20} the worst
// is 2 and the mean is 1.
Deviation Compare(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  Deviation d;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const int e = std::abs(int(a[i]) - int(b[i]));
    d.worst = std::max(d.worst, e);
    d.mean += e;
  }
  d.mean /= double(a.size());
  return d;
}

// Case n draws 4096 colours (half of them near the grid's points, where rounding shows) and
// converts them through the table and through LittleCMS's unoptimised transform. The table
// must follow it as closely as LittleCMS's own precalculated 8-bit transform does: both
// interpolate a 33-point grid, and where the separation clips (the ink limit, the gamut's
// edge) neither can follow a kink between grid points exactly.
TEST(ColourMatch, TableFollowsTheTransformOnNumberedRandomColours) {
  for (const int32_t intent : kIntents) {
    // The last field switches on black point compensation for the perceptual intent alone. The
    // LittleCMS transform below sets its flag on the same condition; otherwise the two would
    // differ by more than interpolation.
    TransformRequest request{kDevice, kSource, intent, intent == kPerceptual};
    const TransformPtr t = CreateColourTransform(request);
    ASSERT_TRUE(t);
    cmsHPROFILE source = cmsOpenProfileFromFile(kSource.c_str(), "r");
    cmsHPROFILE device = cmsOpenProfileFromFile(kDevice.c_str(), "r");
    // Passing no flag against optimisation leaves LittleCMS free to precalculate its own 8-bit
    // table, which is the yardstick for ours.
    cmsHTRANSFORM precalculated =
        cmsCreateTransform(source, TYPE_RGB_8, device, TYPE_CMYK_8, uint32_t(intent),
                           intent == kPerceptual ? cmsFLAGS_BLACKPOINTCOMPENSATION : 0);
    ASSERT_NE(precalculated, nullptr);
    for (uint32_t n = 0; n < 8; ++n) {
      SCOPED_TRACE(::testing::Message() << "intent " << intent << " case " << n);
      // Four seeds are set aside for each case, one per intent, so no two runs share their
      // colours: case 2 of intent 1 uses seed 9.
      testing::CaseRng rng(n * 4 + uint32_t(intent));
      std::vector<uint8_t> rgb(3 * 4096);
      // The choice is made for each channel byte, so one colour can mix both kinds. A near-grid
      // value is a multiple of 8 plus 0 to 2, such as 5 * 8 + 2 = 42; the top one, 32 * 8 + 2 =
      // 258, is why the minimum with 255 is needed before narrowing.
      for (std::size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = rng.Chance(2) ? uint8_t(rng.Below(256))
                               : uint8_t(std::min(255u, rng.Below(33) * 8 + rng.Below(3)));
      std::vector<uint8_t> table(4 * 4096), exact(4 * 4096), theirs(4 * 4096);
      TranslateRgbs(*t, rgb.data(), 4096, table.data());
      TranslateRgbsExactly(*t, rgb.data(), 4096, exact.data());
      cmsDoTransform(precalculated, rgb.data(), theirs.data(), 4096);
      const Deviation ours = Compare(table, exact), lcms = Compare(theirs, exact);
      // The limits move with LittleCMS's own error against the same exact result. If its worst is
      // 6, ours may be 8; if its mean is 0.4, ours may be 0.55.
      EXPECT_LE(ours.worst, lcms.worst + 2) << "LittleCMS's worst " << lcms.worst;
      EXPECT_LE(ours.mean, lcms.mean * 1.25 + 0.05) << "LittleCMS's mean " << lcms.mean;
      // An absolute limit as well, so that a poor result from LittleCMS cannot excuse an equally
      // poor table.
      EXPECT_LT(ours.mean, 1.0);
    }
    cmsDeleteTransform(precalculated);
    cmsCloseProfile(source);
    cmsCloseProfile(device);
  }
}

TEST(ColourMatch, RowsAndRepeatsConvertAsSingleColours) {
  const ColourMatch match = ColourMatch::Open(kDevice.c_str(), kSource.c_str(), kPerceptual);
  ASSERT_TRUE(match);
  // Runs of one colour reuse the last result; each pixel must still be its own colour.
  const std::vector<uint8_t> rgb = {10, 200, 30, 10, 200, 30, 255, 255, 255, 10, 200, 30, 0, 0, 0};
  std::vector<uint8_t> cmyk(4 * 5, 0xEE);
  ASSERT_TRUE(match.ConvertRow(rgb, cmyk));
  for (std::size_t i = 0; i < 5; ++i) {
    // Packs the three bytes as `Ink` expects them: 10, 200, 30 becomes 0x0AC81E.
    const uint32_t one = uint32_t(rgb[3 * i]) << 16 | rgb[3 * i + 1] << 8 | rgb[3 * i + 2];
    const auto ink = Ink(match, one);
    EXPECT_TRUE(std::equal(ink.begin(), ink.end(), cmyk.begin() + 4 * i)) << "pixel " << i;
  }
  // Refusals write nothing.
  std::vector<uint8_t> small(4 * 4, 0xEE);
  // Five pixels need 20 bytes of ink and this buffer has 16.
  EXPECT_FALSE(match.ConvertRow(rgb, small));
  // Four bytes are not a whole number of RGB pixels. The output is large enough here, so only the
  // input's length can cause the refusal.
  EXPECT_FALSE(match.ConvertRow(std::span(rgb).first(4), cmyk));
  EXPECT_TRUE(std::all_of(small.begin(), small.end(), [](uint8_t b) { return b == 0xEE; }));
  // No pixels is a valid row and succeeds, unlike a row of the wrong length.
  EXPECT_TRUE(match.ConvertRow({}, {}));
}

TEST(ColourMatch, GamutCheck) {
  const ColourMatch match = ColourMatch::Open(kDevice.c_str(), kSource.c_str(), kPerceptual);
  ASSERT_TRUE(match);
  // Paper white, mid grey and a dull red are printable; sRGB's pure green and blue are beyond
  // what toner on paper reaches.
  const std::vector<uint8_t> rgb = {255, 255, 255, 128, 128, 128, 150, 90,
                                    80,  0,   255, 0,   0,   0,   255};
  // The result is one byte per pixel, 1 for printable and 0 for not. The filler is neither, so a
  // byte left unwritten would show.
  std::vector<uint8_t> in(5, 0xEE);
  ASSERT_TRUE(match.InGamut(rgb, in));
  EXPECT_EQ(in, (std::vector<uint8_t>{1, 1, 1, 0, 0}));
  std::vector<uint8_t> tooSmall(4);
  EXPECT_FALSE(match.InGamut(rgb, tooSmall));
}

TEST(ColourMatch, BadProfilesAndPathsAreRefused) {
  testing::TempDir dir;
  {
    // The stream is a temporary, destroyed at the end of the statement, so the text is flushed and
    // the file closed before any profile is opened.
    std::ofstream(dir.File("garbage.icm")) << "not a profile at all, just text";
    std::ifstream in(kDevice, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    std::ofstream(dir.File("cut.icm"), std::ios::binary) << bytes.substr(0, bytes.size() / 3);
  }
  // These need names because the table keeps bare pointers into them; pointers into temporaries
  // would dangle by the time the loop runs.
  const std::string garbage = dir.File("garbage.icm"), cut = dir.File("cut.icm");
  const std::string longPath = "/" + std::string(300, 'a');
  struct Case {
    const char* name;
    const char* device;
    const char* source;
  } const cases[] = {
      {"missing device", "/nonexistent/qvicc.icm", kSource.c_str()},
      {"missing source", kDevice.c_str(), "/nonexistent/srgb.icm"},
      {"garbage device", garbage.c_str(), kSource.c_str()},
      {"cut device", cut.c_str(), kSource.c_str()},
      {"profiles swapped", kSource.c_str(), kDevice.c_str()},
      {"source as device", kSource.c_str(), kSource.c_str()},
      {"empty path", "", kSource.c_str()},
      {"null path", nullptr, kSource.c_str()},
      {"path too long for the record", longPath.c_str(), kSource.c_str()},
      {"not UTF-8", "/tmp/\xff\xfe.icm", kSource.c_str()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A failed `Open` still returns an object. It tests false, and its `Convert` must refuse
    // rather than use a transform that was never made.
    const ColourMatch match = ColourMatch::Open(c.device, c.source, kPerceptual);
    EXPECT_FALSE(match);
    uint8_t cmyk[4];
    EXPECT_FALSE(match.Convert(0x123456, cmyk));
  }
}

TEST(ColourMatch, RecordPathsMustBeTerminatedAndWhole) {
  std::array<uint8_t, record::kSize> r{};
  TransformRequest request;
  EXPECT_FALSE(ReadTransformRequest(r, request));  // both paths empty
  EXPECT_FALSE(ReadTransformRequest(std::span(r).first(1000), request));
  // Fills both fields to their last unit, so a reader that looks for a terminator must stop at the
  // field's end instead of running on into what follows.
  for (std::size_t i = 0; i < record::kPathUnits; ++i) {
    StoreLe16(r.data() + record::DeviceProfile + 2 * i, 'a');
    StoreLe16(r.data() + record::SourceProfile + 2 * i, 'b');
  }
  EXPECT_FALSE(ReadTransformRequest(r, request));  // no terminator in either field
  // A terminator in unit 255 leaves the longest path, 255 characters. The source path ends at unit
  // 3, and the letters still standing after it must be ignored.
  StoreLe16(r.data() + record::DeviceProfile + 2 * 255, 0);
  StoreLe16(r.data() + record::SourceProfile + 2 * 3, 0);
  ASSERT_TRUE(ReadTransformRequest(r, request));
  EXPECT_EQ(request.DeviceProfile, std::string(255, 'a'));
  EXPECT_EQ(request.SourceProfile, "bbb");
  // Overwrites the second unit of "bbb". A surrogate without its partner has no UTF-8 form, so the
  // whole record is refused rather than the path altered.
  StoreLe16(r.data() + record::SourceProfile + 2, 0xD800);  // a lone surrogate
  EXPECT_FALSE(ReadTransformRequest(r, request));
}

// ---- The built module, through its six entry points ----

class ModuleEntryPoints : public ::testing::Test {
 protected:
  // A fatal failure here skips the test body, but `TearDown` still runs, which is why it checks
  // the library pointer.
  void SetUp() override {
    library_ = ::dlopen((std::string(TARN5_BINARY_DIR) + "/lib/libtarn5icm.so").c_str(),
                        RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library_, nullptr) << ::dlerror();
    for (std::size_t i = 0; i < 6; ++i) {
      f_[i] = reinterpret_cast<EntryPoint>(::dlsym(library_, kEntryNames[i]));
      ASSERT_NE(f_[i], nullptr) << kEntryNames[i];
    }
  }
  void TearDown() override {
    if (library_) ::dlclose(library_);
  }
  // Builds the record a caller would pass. Paths are widened byte by byte, which is right for
  // ASCII only, and their terminator is the zero fill, so each path must be shorter than its
  // field.
  static std::array<uint8_t, record::kSize> Record(const std::string& device,
                                                   const std::string& source, int32_t intent) {
    std::array<uint8_t, record::kSize> r{};
    StoreLe32(r.data() + record::Resolution, 600);
    StoreLe32(r.data() + record::PaperType, 3);
    StoreLe32(r.data() + record::Input20, uint32_t(intent));
    StoreLe32(r.data() + record::ModeCode, 3);
    StoreLe32(r.data() + record::Constant50, 50);
    for (std::size_t i = 0; i < device.size(); ++i)
      StoreLe16(r.data() + record::DeviceProfile + 2 * i, uint8_t(device[i]));
    for (std::size_t i = 0; i < source.size(); ++i)
      StoreLe16(r.data() + record::SourceProfile + 2 * i, uint8_t(source[i]));
    return r;
  }
  // The record's address travels as the sixth argument and the other five are zero. The result is
  // the new transform's handle, or 0 on refusal.
  uintptr_t Create(const std::array<uint8_t, record::kSize>& r) {
    return f_[kCreateTransform](0, 0, 0, 0, 0, reinterpret_cast<uintptr_t>(r.data()));
  }
  void* library_ = nullptr;
  // Indexed by the entry constants such as `kTranslateRgb`, so the order of `kEntryNames` must
  // match them.
  EntryPoint f_[6] = {};
};

TEST_F(ModuleEntryPoints, CreateTranslateInformAndDelete) {
  auto r = Record(kDevice, kSource, kRelativeColorimetric);
  const uintptr_t handle = Create(r);
  ASSERT_NE(handle, 0u);
  r.fill(0xAA);  // the caller releases the record: the module kept what it needs

  uint8_t one[4] = {};
  ASSERT_EQ(f_[kTranslateRgb](handle, 0x0000FF, reinterpret_cast<uintptr_t>(one), 0, 0, 0), 1u);
  EXPECT_GT(one[0], 180);
  EXPECT_GT(one[1], 180);
  EXPECT_LT(one[2], 30);
  const uint8_t rgb[6] = {255, 255, 255, 0, 0, 255};
  uint8_t row[8] = {};
  // The count is in pixels: 2 means 6 bytes read and 8 written. The second pixel is the blue
  // converted singly above, so both ways can be compared.
  ASSERT_EQ(f_[kTranslateRgbs](handle, uintptr_t(rgb), 2, uintptr_t(row), 0, 0), 1u);
  EXPECT_EQ(std::vector<uint8_t>(row, row + 4), (std::vector<uint8_t>{0, 0, 0, 0}));
  EXPECT_TRUE(std::equal(one, one + 4, row + 4));
  // Handle 0 is the transform made last.
  uint8_t viaNewest[4] = {};
  ASSERT_EQ(f_[kTranslateRgb](0, 0x0000FF, reinterpret_cast<uintptr_t>(viaNewest), 0, 0, 0), 1u);
  EXPECT_TRUE(std::equal(one, one + 4, viaNewest));
  uint8_t in[2] = {9, 9};
  ASSERT_EQ(f_[kCheckColorsInGamut](handle, uintptr_t(rgb), 2, uintptr_t(in), 0, 0), 1u);
  EXPECT_EQ(in[0], 1);
  EXPECT_EQ(in[1], 0);

  Info info{};
  ASSERT_EQ(f_[kGetInfo](handle, uintptr_t(&info), sizeof info, 0, 0, 0), 1u);
  EXPECT_EQ(info.Size, sizeof info);
  EXPECT_EQ(info.Version, kInfoVersion);
  EXPECT_EQ(info.Intent, kRelativeColorimetric);
  EXPECT_EQ(info.GridPoints, uint32_t(kGridPoints));
  EXPECT_EQ(info.Resolution, 600);
  EXPECT_EQ(info.PaperType, 3);
  // The third argument is the size of the caller's buffer, and one byte too few is refused instead
  // of being filled in part.
  EXPECT_EQ(f_[kGetInfo](handle, uintptr_t(&info), sizeof info - 1, 0, 0, 0), 0u);

  EXPECT_EQ(f_[kDeleteTransform](handle, 0, 0, 0, 0, 0), 1u);
  // A deleted handle is refused by every call.
  EXPECT_EQ(f_[kDeleteTransform](handle, 0, 0, 0, 0, 0), 0u);
  EXPECT_EQ(f_[kTranslateRgb](handle, 0, uintptr_t(one), 0, 0, 0), 0u);
  EXPECT_EQ(f_[kGetInfo](handle, uintptr_t(&info), sizeof info, 0, 0, 0), 0u);
}

TEST_F(ModuleEntryPoints, BadCallsAreRefused) {
  const auto r = Record(kDevice, kSource, kPerceptual);
  EXPECT_EQ(f_[kCreateTransform](0, 0, 0, 0, 0, 0), 0u);
  EXPECT_EQ(Create(Record("/nonexistent.icm", kSource, 0)), 0u);
  EXPECT_EQ(Create(Record(kDevice, "", 0)), 0u);
  // A live transform is needed so that each case below fails for the reason it names and not for
  // want of a handle.
  const uintptr_t handle = Create(r);
  ASSERT_NE(handle, 0u);
  uint8_t buffer[64] = {};
  const uintptr_t b = uintptr_t(buffer);
  // The four values are the entry point's first arguments, whose meaning varies with the entry.
  // Four pixels need at most 16 bytes, so the buffer is ample except for the absurd count, which
  // has to be refused before any pixel is touched. Handle 0 stands for the newest transform when
  // translating, but deleting it is refused.
  struct Case {
    const char* name;
    std::size_t entry;
    uintptr_t a1, a2, a3, a4;
  } const cases[] = {
      {"translate to null", kTranslateRgb, handle, 0, 0, 0},
      {"translate, unknown handle", kTranslateRgb, handle + 8, 0, b, 0},
      {"row from null", kTranslateRgbs, handle, 0, 4, b},
      {"row to null", kTranslateRgbs, handle, b, 4, 0},
      {"row of an absurd count", kTranslateRgbs, handle, b, uintptr_t(1) << 40, b},
      {"gamut to null", kCheckColorsInGamut, handle, b, 4, 0},
      {"gamut, unknown handle", kCheckColorsInGamut, 12345, b, 4, b},
      {"information to null", kGetInfo, handle, 0, sizeof(Info), 0},
      {"delete of 0", kDeleteTransform, 0, 0, 0, 0},
      {"delete, unknown handle", kDeleteTransform, 4096, 0, 0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(f_[c.entry](c.a1, c.a2, c.a3, c.a4, 0, 0), 0u) << c.name;
  // Deleting succeeds only now, which shows that none of the refused calls, the delete of 0
  // included, released the transform.
  EXPECT_EQ(f_[kDeleteTransform](handle, 0, 0, 0, 0, 0), 1u);
}

}  // namespace
}  // namespace tarn5::colourmatch
