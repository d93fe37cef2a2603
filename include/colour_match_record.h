// The colour-matching module's interface: its library name, its six entry points and the
// 1084-byte parameter record of its create call. The driver builds the record; any module
// that exports the two create/delete names and copies what it needs from the record works.
//
// Every entry point takes six pointer-wide arguments and returns a pointer-wide value, like
// the driver's own entry points, so that an address (the record, a pixel row) passes whole.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tarn5::colourmatch {

// The module's file name. The driver loads it by this absolute path only (never by a bare
// name, so neither the current directory nor LD_LIBRARY_PATH can put another library in
// its place); the build sets the directory to where the install puts the module.
inline constexpr char kModuleFileName[] = "libtarn5icm.so";

using EntryPoint = uintptr_t (*)(uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t);

// The six names, in the order the driver keeps their addresses.
inline constexpr const char* kEntryNames[6] = {
    "QvIcmCreateTransform", "QvIcmDeleteTransform",    "QvIcmTranslateRGB",
    "QvIcmTranslateRGBs",   "QvIcmCheckColorsInGamut", "QvIcmGetInfo",
};
enum EntryIndex : std::size_t {
  kCreateTransform,
  kDeleteTransform,
  kTranslateRgb,
  kTranslateRgbs,
  kCheckColorsInGamut,
  kGetInfo,
};

// The parameter record: little-endian 32-bit signed values unless said otherwise.
namespace record {
inline constexpr std::size_t kSize = 1084;
inline constexpr std::size_t Resolution = 0;  // unsigned
inline constexpr std::size_t PaperType = 4;
inline constexpr std::size_t Input20 = 8;    // settings offset 20: the rendering intent
inline constexpr std::size_t ModeCode = 12;  // always 3: the code of colour-match mode 2
inline constexpr std::size_t Zero = 16;
inline constexpr std::size_t Input28 = 20;         // settings offset 28: black-point compensation
inline constexpr std::size_t Input32 = 24;         // settings offset 32
inline constexpr std::size_t Inputs60 = 28;        // settings offsets 60 to 84, seven values
inline constexpr std::size_t Constant50 = 56;      // always 50
inline constexpr std::size_t DeviceProfile = 60;   // 256 UTF-16 units, zero-terminated
inline constexpr std::size_t SourceProfile = 572;  // 256 UTF-16 units, zero-terminated
inline constexpr std::size_t kPathUnits = 256;
inline constexpr int32_t kModeCode = 3;
inline constexpr int32_t kConstant50 = 50;
static_assert(SourceProfile + 2 * kPathUnits == kSize);
static_assert(DeviceProfile + 2 * kPathUnits == SourceProfile);
}  // namespace record

// Where the record's two profile paths point: these names in the colour folder of the
// system directory.
inline constexpr char16_t kColourFolder[] = u"/color/";
inline constexpr char16_t kDeviceProfileName[] = u"qvicc.icm";
inline constexpr char16_t kSourceProfileName[] = u"sRGB Color Space Profile.icm";

// Rendering intents selected by the input at settings offset 20 (record offset 8); any other
// value is taken as perceptual.
enum Intent : int32_t {
  kPerceptual = 0,
  kRelativeColorimetric = 1,
  kSaturation = 2,
  kAbsoluteColorimetric = 3,
};

// What QvIcmGetInfo fills in (the caller passes the address and its size in bytes).
struct Info {
  uint32_t Size;     // bytes filled in
  uint32_t Version;  // kInfoVersion
  int32_t Intent;    // the intent in use
  uint32_t BlackPointCompensation;
  uint32_t GridPoints;  // the precomputed table's points per RGB axis
  int32_t Resolution;   // copied from the record
  int32_t PaperType;    // copied from the record
};
inline constexpr uint32_t kInfoVersion = 1;

}  // namespace tarn5::colourmatch
