#include "colourmodule/colour_transform.h"

#include <lcms2.h>

#include <array>
#include <cstring>
#include <vector>

#include "include/byte_order.h"
#include "include/colour_match_record.h"
#include "platform/utf16.h"

namespace tarn5::colourmatch {

struct ColourTransform {
  TransformRequest Settings;
  int32_t Intent = INTENT_PERCEPTUAL;
  cmsContext Context = nullptr;
  cmsHPROFILE Source = nullptr;
  cmsHPROFILE Device = nullptr;
  cmsHPROFILE Lab = nullptr;
  cmsHTRANSFORM ToInk = nullptr;        // RGB 8 to CMYK 8, unoptimised: the reference
  cmsHTRANSFORM SourceToLab = nullptr;  // for the gamut check
  cmsHTRANSFORM GamutInk = nullptr;     // RGB 8 to CMYK 8, relative colorimetric
  cmsHTRANSFORM InkToLab = nullptr;
  // Grid point (r, g, b) at (r x 33 + g) x 33 + b: C, M, Y, K in 16-bit lanes, C lowest.
  std::vector<uint64_t> Grid;
  // Per input value: the grid cell (its index times the axis stride) and the place in it,
  // 0 to 256.
  std::array<uint32_t, 256> Cell[3];
  std::array<uint32_t, 256> Place;

  ~ColourTransform() {
    if (ToInk) cmsDeleteTransform(ToInk);
    if (SourceToLab) cmsDeleteTransform(SourceToLab);
    if (GamutInk) cmsDeleteTransform(GamutInk);
    if (InkToLab) cmsDeleteTransform(InkToLab);
    if (Source) cmsCloseProfile(Source);
    if (Device) cmsCloseProfile(Device);
    if (Lab) cmsCloseProfile(Lab);
    if (Context) cmsDeleteContext(Context);
  }
};

namespace {

// A profile's faults are the caller's to report (the create call fails): LittleCMS must not
// write to standard error from inside a printer driver.
void QuietErrors(cmsContext, cmsUInt32Number, const char*) {}

bool ReadPath(std::span<const uint8_t> record, std::size_t offset, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < record::kPathUnits; ++i) {
    uint32_t unit = LoadLe16(record.data() + offset + 2 * i);
    if (unit == 0) return !out.empty();
    if (unit >= 0xDC00 && unit < 0xE000) return false;
    if (unit >= 0xD800 && unit < 0xDC00) {
      if (++i == record::kPathUnits) return false;
      const uint32_t low = LoadLe16(record.data() + offset + 2 * i);
      if (low < 0xDC00 || low >= 0xE000) return false;
      unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
    }
    char bytes[4];
    out.append(bytes, platform::EncodeUtf8(char32_t(unit), bytes));
  }
  return false;  // no terminator inside the field
}

int32_t LcmsIntent(int32_t intent) {
  switch (intent) {
    case kRelativeColorimetric: return INTENT_RELATIVE_COLORIMETRIC;
    case kSaturation: return INTENT_SATURATION;
    case kAbsoluteColorimetric: return INTENT_ABSOLUTE_COLORIMETRIC;
    default: return INTENT_PERCEPTUAL;
  }
}

uint64_t Lanes(const uint16_t ink[4]) {
  uint64_t lanes = 0;
  for (int i = 0; i < 4; ++i) lanes |= uint64_t((ink[i] * 255u + 32767u) / 65535u) << (16 * i);
  return lanes;
}

bool BuildGrid(ColourTransform& t) {
  const cmsUInt32Number flags =
      t.Settings.BlackPointCompensation ? cmsFLAGS_BLACKPOINTCOMPENSATION : 0;
  cmsHTRANSFORM precise =
      cmsCreateTransformTHR(t.Context, t.Source, TYPE_RGB_16, t.Device, TYPE_CMYK_16, t.Intent,
                            flags | cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE);
  if (!precise) return false;
  constexpr int n = kGridPoints;
  std::vector<uint16_t> in(std::size_t(n) * n * n * 3), out(std::size_t(n) * n * n * 4);
  std::size_t k = 0;
  for (int r = 0; r < n; ++r)
    for (int g = 0; g < n; ++g)
      for (int b = 0; b < n; ++b) {
        in[k++] = uint16_t((r * 65535 + (n - 1) / 2) / (n - 1));
        in[k++] = uint16_t((g * 65535 + (n - 1) / 2) / (n - 1));
        in[k++] = uint16_t((b * 65535 + (n - 1) / 2) / (n - 1));
      }
  cmsDoTransform(precise, in.data(), out.data(), cmsUInt32Number(n * n * n));
  cmsDeleteTransform(precise);
  t.Grid.resize(std::size_t(n) * n * n);
  for (std::size_t i = 0; i < t.Grid.size(); ++i) t.Grid[i] = Lanes(&out[4 * i]);

  constexpr uint32_t kStride[3] = {n * n, n, 1};
  for (uint32_t v = 0; v < 256; ++v) {
    // The place of v on the axis in 256ths of a cell; 255 falls on the last point, which is
    // taken as the far end of the last cell so that white and full colours are exact.
    const uint32_t position = (v * (n - 1) * 256 + 127) / 255;
    uint32_t cell = position >> 8, place = position & 255;
    if (cell == n - 1) {
      cell = n - 2;
      place = 256;
    }
    for (int axis = 0; axis < 3; ++axis) t.Cell[axis][v] = cell * kStride[axis];
    t.Place[v] = place;
  }
  return true;
}

}  // namespace

bool ReadTransformRequest(std::span<const uint8_t> record, TransformRequest& request) {
  if (record.size() < record::kSize) return false;
  const uint8_t* p = record.data();
  request.Resolution = int32_t(LoadLe32(p + record::Resolution));
  request.PaperType = int32_t(LoadLe32(p + record::PaperType));
  request.Intent = int32_t(LoadLe32(p + record::Input20));
  request.BlackPointCompensation = LoadLe32(p + record::Input28) != 0;
  return ReadPath(record, record::DeviceProfile, request.DeviceProfile) &&
         ReadPath(record, record::SourceProfile, request.SourceProfile);
}

void DeleteColourTransform(ColourTransform* transform) noexcept { delete transform; }

TransformPtr CreateColourTransform(const TransformRequest& request) {
  TransformPtr t(new ColourTransform);
  TransformPtr none;
  t->Settings = request;
  t->Intent = LcmsIntent(request.Intent);
  t->Context = cmsCreateContext(nullptr, nullptr);
  if (!t->Context) return none;
  cmsSetLogErrorHandlerTHR(t->Context, QuietErrors);
  t->Source = cmsOpenProfileFromFileTHR(t->Context, request.SourceProfile.c_str(), "r");
  t->Device = cmsOpenProfileFromFileTHR(t->Context, request.DeviceProfile.c_str(), "r");
  t->Lab = cmsCreateLab4ProfileTHR(t->Context, nullptr);
  if (!t->Source || !t->Device || !t->Lab) return none;
  if (cmsGetColorSpace(t->Source) != cmsSigRgbData ||
      cmsGetColorSpace(t->Device) != cmsSigCmykData ||
      cmsGetDeviceClass(t->Device) != cmsSigOutputClass)
    return none;
  const cmsUInt32Number flags =
      request.BlackPointCompensation ? cmsFLAGS_BLACKPOINTCOMPENSATION : 0;
  t->ToInk = cmsCreateTransformTHR(t->Context, t->Source, TYPE_RGB_8, t->Device, TYPE_CMYK_8,
                                   t->Intent, flags | cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE);
  t->SourceToLab = cmsCreateTransformTHR(t->Context, t->Source, TYPE_RGB_8, t->Lab, TYPE_Lab_DBL,
                                         INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE);
  t->GamutInk = cmsCreateTransformTHR(t->Context, t->Source, TYPE_RGB_8, t->Device, TYPE_CMYK_8,
                                      INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE);
  t->InkToLab = cmsCreateTransformTHR(t->Context, t->Device, TYPE_CMYK_8, t->Lab, TYPE_Lab_DBL,
                                      INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE);
  if (!t->ToInk || !t->SourceToLab || !t->GamutInk || !t->InkToLab || !BuildGrid(*t)) return none;
  return t;
}

namespace {

// One colour through the table: C, M, Y, K in the bytes of the result from the lowest up.
inline uint32_t Interpolate(const ColourTransform& t, uint8_t red, uint8_t green, uint8_t blue) {
  constexpr uint32_t kR = kGridPoints * kGridPoints, kG = kGridPoints, kB = 1;
  const uint32_t fr = t.Place[red], fg = t.Place[green], fb = t.Place[blue];
  const uint64_t* c = t.Grid.data() + t.Cell[0][red] + t.Cell[1][green] + t.Cell[2][blue];
  // The tetrahedron of the cell that holds the point: walk from the near corner along the
  // axes in order of their places; the four weights add up to 256, and each lane of the
  // weighed sum stays below 65536 (255 x 256).
  uint64_t sum;
  if (fr >= fg) {
    if (fg >= fb) {
      sum = (256 - fr) * c[0] + (fr - fg) * c[kR] + (fg - fb) * c[kR + kG] + fb * c[kR + kG + kB];
    } else if (fr >= fb) {
      sum = (256 - fr) * c[0] + (fr - fb) * c[kR] + (fb - fg) * c[kR + kB] + fg * c[kR + kG + kB];
    } else {
      sum = (256 - fb) * c[0] + (fb - fr) * c[kB] + (fr - fg) * c[kR + kB] + fg * c[kR + kG + kB];
    }
  } else {
    if (fr >= fb) {
      sum = (256 - fg) * c[0] + (fg - fr) * c[kG] + (fr - fb) * c[kR + kG] + fb * c[kR + kG + kB];
    } else if (fg >= fb) {
      sum = (256 - fg) * c[0] + (fg - fb) * c[kG] + (fb - fr) * c[kG + kB] + fr * c[kR + kG + kB];
    } else {
      sum = (256 - fb) * c[0] + (fb - fg) * c[kB] + (fg - fr) * c[kG + kB] + fr * c[kR + kG + kB];
    }
  }
  const uint64_t lanes = ((sum + 0x0080008000800080ull) >> 8) & 0x00FF00FF00FF00FFull;
  // The lanes' low bytes side by side: C and M in the low half of `pairs`, Y and K at bits 32.
  const uint64_t pairs = lanes | lanes >> 8;
  return uint32_t(pairs & 0xFFFF) | uint32_t(pairs >> 16 & 0xFFFF0000u);
}

inline void PutInks(uint8_t* cmyk, uint32_t inks) { StoreLe32(cmyk, inks); }

}  // namespace

void TranslateRgbs(const ColourTransform& t, const uint8_t* rgb, std::size_t count, uint8_t* cmyk) {
  // Runs of one colour are common in documents: the last colour is kept.
  uint32_t lastKey = 0xFFFFFFFF, last = 0;
  for (std::size_t i = 0; i < count; ++i, rgb += 3, cmyk += 4) {
    const uint32_t key = uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2];
    if (key != lastKey) {
      last = Interpolate(t, rgb[0], rgb[1], rgb[2]);
      lastKey = key;
    }
    PutInks(cmyk, last);
  }
}

void TranslateRgbsExactly(const ColourTransform& t, const uint8_t* rgb, std::size_t count,
                          uint8_t* cmyk) {
  constexpr std::size_t kPiece = 4096;  // LittleCMS counts pixels in 32 bits
  for (std::size_t done = 0; done < count; done += kPiece) {
    const std::size_t n = count - done < kPiece ? count - done : kPiece;
    cmsDoTransform(t.ToInk, rgb + 3 * done, cmyk + 4 * done, cmsUInt32Number(n));
  }
}

void CheckColoursInGamut(const ColourTransform& t, const uint8_t* rgb, std::size_t count,
                         uint8_t* inGamut) {
  for (std::size_t i = 0; i < count; ++i) {
    uint8_t ink[4];
    // Whether the colour itself can be printed, whatever the intent does to it.
    cmsDoTransform(t.GamutInk, rgb + 3 * i, ink, 1);
    cmsCIELab wanted, printed;
    cmsDoTransform(t.SourceToLab, rgb + 3 * i, &wanted, 1);
    cmsDoTransform(t.InkToLab, ink, &printed, 1);
    inGamut[i] = cmsDeltaE(&wanted, &printed) <= kGamutTolerance ? 1 : 0;
  }
}

const TransformRequest& TransformSettings(const ColourTransform& t) { return t.Settings; }

}  // namespace tarn5::colourmatch
