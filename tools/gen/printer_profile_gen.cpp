// printer_profile_gen: writes the two ICC profiles of the colour-matching module,
// colourmodule/profiles/qvicc.icm (the printer's CMYK device profile) and
// colourmodule/profiles/srgb.icm (the source profile: LittleCMS's own sRGB), run as
//
//   printer_profile_gen --out-dir colourmodule/profiles
//
// The device profile follows a plain model of the four toners on white paper:
//
//   Light is taken in three bands (red, green, blue: the linear sRGB primaries). Each toner at
//   coverage a (0 to 1) adds a x D to the optical density of each band, with D (base 10):
//
//            red   green  blue
//     cyan   1.30  0.35   0.10
//     magenta 0.10 1.25   0.40
//     yellow 0.02  0.08   1.05
//     black  1.60  1.60   1.60
//
//   A band's reflectance is 10^-(sum of densities), relative to the paper (paper white is the
//   profile's white). The three reflectances are linear sRGB values, taken to XYZ (D50) and
//   Lab by the sRGB primaries adapted to D50.
//
//   Separation (Lab to CMYK): the colour's band densities d; the grey component
//   g = min(d); black generation is full grey-component replacement: k = min(1, g / 1.60),
//   so neutral greys print in black alone and black (0, 0, 0) is 100 % black with the cyan,
//   magenta and yellow that the remaining density needs; cyan, magenta and yellow solve the
//   remaining densities (3 x 3, clipped to 0 to 1). Coverage below 2 % is dropped (the rest
//   rescaled), so that paper white takes no toner. Total ink limit: 260 %; above it cyan,
//   magenta and yellow shrink together, black is kept.
//
//   Intents: the colorimetric tables separate each Lab as it is; the perceptual table first
//   maps lightness 0 to 100 onto the printer's darkest black to paper white and keeps 90 % of
//   the chroma; the saturation table keeps lightness and raises chroma by 15 %.
#include <lcms2.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr double kInkDensity[4][3] = {
    {1.30, 0.35, 0.10},  // cyan
    {0.10, 1.25, 0.40},  // magenta
    {0.02, 0.08, 1.05},  // yellow
    {1.60, 1.60, 1.60},  // black
};
constexpr double kInkLimit = 2.60;

// Linear sRGB to XYZ, adapted to D50 (Bradford), and back.
constexpr double kRgbToXyz[3][3] = {
    {0.4360747, 0.3850649, 0.1430804},
    {0.2225045, 0.7168786, 0.0606169},
    {0.0139322, 0.0971045, 0.7141733},
};

std::array<double, 3> Solve3(const double m[3][3], const double v[3]) {
  const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                     m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                     m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  std::array<double, 3> x{};
  for (int col = 0; col < 3; ++col) {
    double t[3][3];
    std::memcpy(t, m, sizeof t);
    for (int r = 0; r < 3; ++r) t[r][col] = v[r];
    x[col] = (t[0][0] * (t[1][1] * t[2][2] - t[1][2] * t[2][1]) -
              t[0][1] * (t[1][0] * t[2][2] - t[1][2] * t[2][0]) +
              t[0][2] * (t[1][0] * t[2][1] - t[1][1] * t[2][0])) /
             det;
  }
  return x;
}

cmsCIELab CmykToLab(const double ink[4]) {
  double rgb[3];
  for (int b = 0; b < 3; ++b) {
    double d = 0;
    for (int i = 0; i < 4; ++i) d += ink[i] * kInkDensity[i][b];
    rgb[b] = std::pow(10.0, -d);
  }
  cmsCIEXYZ xyz{};
  xyz.X = kRgbToXyz[0][0] * rgb[0] + kRgbToXyz[0][1] * rgb[1] + kRgbToXyz[0][2] * rgb[2];
  xyz.Y = kRgbToXyz[1][0] * rgb[0] + kRgbToXyz[1][1] * rgb[1] + kRgbToXyz[1][2] * rgb[2];
  xyz.Z = kRgbToXyz[2][0] * rgb[0] + kRgbToXyz[2][1] * rgb[1] + kRgbToXyz[2][2] * rgb[2];
  cmsCIELab lab;
  cmsXYZ2Lab(cmsD50_XYZ(), &lab, &xyz);
  return lab;
}

std::array<double, 4> LabToCmyk(const cmsCIELab& lab) {
  cmsCIEXYZ xyz;
  cmsLab2XYZ(cmsD50_XYZ(), &xyz, &lab);
  const double v[3] = {xyz.X, xyz.Y, xyz.Z};
  const std::array<double, 3> rgb = Solve3(kRgbToXyz, v);
  double d[3];
  for (int b = 0; b < 3; ++b) d[b] = -std::log10(std::clamp(rgb[b], 1e-4, 1.0));
  const double g = std::min({d[0], d[1], d[2]});
  const double k = std::min(1.0, g / kInkDensity[3][0]);
  double rest[3];
  for (int b = 0; b < 3; ++b) rest[b] = std::max(0.0, d[b] - k * kInkDensity[3][b]);
  // Densities by band from coverage by ink: the transpose of kInkDensity's first three rows.
  double m[3][3];
  for (int b = 0; b < 3; ++b)
    for (int i = 0; i < 3; ++i) m[b][i] = kInkDensity[i][b];
  std::array<double, 3> cmy = Solve3(m, rest);
  for (double& a : cmy) a = std::clamp(a, 0.0, 1.0);
  // Paper white must take no toner at all: the round trip through Lab leaves traces of ink
  // in the lightest colours, so coverage below 2 % is dropped and the rest rescaled.
  auto highlight = [](double a) { return std::max(0.0, (a - 0.02) / 0.98); };
  for (double& a : cmy) a = highlight(a);
  const double black = highlight(k);
  const double sum = cmy[0] + cmy[1] + cmy[2];
  if (black + sum > kInkLimit && sum > 0) {
    const double scale = (kInkLimit - black) / sum;
    for (double& a : cmy) a *= scale;
  }
  return {cmy[0], cmy[1], cmy[2], black};
}

enum class Table { kColorimetric, kPerceptual, kSaturation };
struct BToACargo {
  Table table;
  double blackL;  // the printer's darkest lightness
};

cmsCIELab Adjust(cmsCIELab lab, const BToACargo& cargo) {
  switch (cargo.table) {
    case Table::kColorimetric: break;
    case Table::kPerceptual:
      lab.L = cargo.blackL + lab.L * (100.0 - cargo.blackL) / 100.0;
      lab.a *= 0.90;
      lab.b *= 0.90;
      break;
    case Table::kSaturation:
      lab.a *= 1.15;
      lab.b *= 1.15;
      break;
  }
  return lab;
}

cmsUInt16Number ToWord(double v) {
  return cmsUInt16Number(std::lround(std::clamp(v, 0.0, 1.0) * 65535.0));
}

int SampleAToB(const cmsUInt16Number in[], cmsUInt16Number out[], void*) {
  const double ink[4] = {in[0] / 65535.0, in[1] / 65535.0, in[2] / 65535.0, in[3] / 65535.0};
  const cmsCIELab lab = CmykToLab(ink);
  cmsFloat2LabEncoded(out, &lab);
  return 1;
}

// The a and b axes of the Lab tables pass through a curve that puts their zero (encoded 128/255)
// on the middle grid point: neutral colours, paper white above all, then sit on points of
// the table instead of between a yellowish and a bluish one.
constexpr double kLabZero = 128.0 / 255.0;
double AxisToLab(double g) {
  return g < 0.5 ? g * kLabZero / 0.5 : kLabZero + (g - 0.5) * (1 - kLabZero) / 0.5;
}
double LabToAxis(double x) {
  return x < kLabZero ? x * 0.5 / kLabZero : 0.5 + (x - kLabZero) * 0.5 / (1 - kLabZero);
}

int SampleBToA(const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo) {
  const cmsUInt16Number encoded[3] = {in[0], ToWord(AxisToLab(in[1] / 65535.0)),
                                      ToWord(AxisToLab(in[2] / 65535.0))};
  cmsCIELab lab;
  cmsLabEncoded2Float(&lab, encoded);
  const std::array<double, 4> ink = LabToCmyk(Adjust(lab, *static_cast<BToACargo*>(cargo)));
  for (int i = 0; i < 4; ++i) out[i] = ToWord(ink[i]);
  return 1;
}

// A sampled table between curves (the form the v4 table tags store): identity curves, or for
// Lab input the axis curves above.
cmsStage* InputCurves(cmsContext context, int inputs, bool labAxes) {
  if (!labAxes) return cmsStageAllocToneCurves(context, inputs, nullptr);
  std::vector<cmsUInt16Number> table(4096);
  for (std::size_t i = 0; i < table.size(); ++i)
    table[i] = ToWord(LabToAxis(double(i) / double(table.size() - 1)));
  cmsToneCurve* axis =
      cmsBuildTabulatedToneCurve16(context, cmsUInt32Number(table.size()), table.data());
  cmsToneCurve* identity = cmsBuildGamma(context, 1.0);
  cmsToneCurve* curves[3] = {identity, axis, axis};
  cmsStage* stage = axis && identity ? cmsStageAllocToneCurves(context, 3, curves) : nullptr;
  if (axis) cmsFreeToneCurve(axis);
  if (identity) cmsFreeToneCurve(identity);
  return stage;
}

cmsPipeline* SampledPipeline(cmsContext context, int inputs, int outputs, int points,
                             cmsSAMPLER16 sampler, void* cargo, bool labAxes) {
  cmsPipeline* pipeline = cmsPipelineAlloc(context, inputs, outputs);
  if (!pipeline) return nullptr;
  cmsStage* stages[3] = {
      InputCurves(context, inputs, labAxes),
      cmsStageAllocCLut16bit(context, points, inputs, outputs, nullptr),
      cmsStageAllocToneCurves(context, outputs, nullptr),
  };
  bool ok = stages[1] && cmsStageSampleCLut16bit(stages[1], sampler, cargo, 0);
  for (cmsStage*& stage : stages) {
    ok = ok && stage && cmsPipelineInsertStage(pipeline, cmsAT_END, stage);
    if (ok) stage = nullptr;  // the pipeline owns it now
  }
  for (cmsStage* stage : stages)
    if (stage) cmsStageFree(stage);
  if (!ok) {
    cmsPipelineFree(pipeline);
    return nullptr;
  }
  return pipeline;
}

bool SetText(cmsHPROFILE profile, cmsTagSignature tag, const char* text) {
  cmsMLU* mlu = cmsMLUalloc(nullptr, 1);
  const bool ok = mlu && cmsMLUsetASCII(mlu, "en", "US", text) && cmsWriteTag(profile, tag, mlu);
  if (mlu) cmsMLUfree(mlu);
  return ok;
}

// LittleCMS stamps the header with the time of creation; a fixed date (2026-01-01, header
// bytes 24 to 35) keeps the same model giving the same file.
bool SaveWithFixedDate(cmsHPROFILE profile, const std::string& path) {
  cmsUInt32Number size = 0;
  if (!cmsSaveProfileToMem(profile, nullptr, &size) || size < 128) return false;
  std::vector<unsigned char> bytes(size);
  if (!cmsSaveProfileToMem(profile, bytes.data(), &size)) return false;
  constexpr unsigned char kDate[12] = {0x07, 0xEA, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0};
  std::memcpy(bytes.data() + 24, kDate, sizeof kDate);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool written = std::fwrite(bytes.data(), 1, size, f) == size;
  return std::fclose(f) == 0 && written;
}

bool WriteDeviceProfile(const std::string& path, int aToBPoints = 11, int bToAPoints = 25) {
  cmsHPROFILE profile = cmsCreateProfilePlaceholder(nullptr);
  if (!profile) return false;
  cmsSetProfileVersion(profile, 4.3);
  cmsSetDeviceClass(profile, cmsSigOutputClass);
  cmsSetColorSpace(profile, cmsSigCmykData);
  cmsSetPCS(profile, cmsSigLabData);
  cmsSetHeaderRenderingIntent(profile, INTENT_PERCEPTUAL);
  bool ok =
      SetText(profile, cmsSigProfileDescriptionTag, "tarn5 colour laser, plain toner model") &&
      SetText(profile, cmsSigCopyrightTag, "No copyright, use freely") &&
      cmsWriteTag(profile, cmsSigMediaWhitePointTag, cmsD50_XYZ());

  const std::array<double, 4> black = LabToCmyk(cmsCIELab{0, 0, 0});
  const double blackInk[4] = {black[0], black[1], black[2], black[3]};
  const double blackL = CmykToLab(blackInk).L;

  cmsPipeline* aToB = SampledPipeline(nullptr, 4, 3, aToBPoints, SampleAToB, nullptr, false);
  ok = ok && aToB && cmsWriteTag(profile, cmsSigAToB0Tag, aToB) &&
       cmsWriteTag(profile, cmsSigAToB1Tag, aToB) && cmsWriteTag(profile, cmsSigAToB2Tag, aToB);
  if (aToB) cmsPipelineFree(aToB);

  struct {
    cmsTagSignature tag;
    Table table;
  } constexpr kBToA[] = {
      {cmsSigBToA0Tag, Table::kPerceptual},
      {cmsSigBToA1Tag, Table::kColorimetric},
      {cmsSigBToA2Tag, Table::kSaturation},
  };
  for (const auto& t : kBToA) {
    BToACargo cargo{t.table, blackL};
    cmsPipeline* bToA = SampledPipeline(nullptr, 3, 4, bToAPoints, SampleBToA, &cargo, true);
    ok = ok && bToA && cmsWriteTag(profile, t.tag, bToA);
    if (bToA) cmsPipelineFree(bToA);
  }
  ok = ok && SaveWithFixedDate(profile, path);
  cmsCloseProfile(profile);
  return ok;
}

bool WriteSourceProfile(const std::string& path) {
  cmsHPROFILE profile = cmsCreate_sRGBProfile();
  if (!profile) return false;
  const bool ok = SaveWithFixedDate(profile, path);
  cmsCloseProfile(profile);
  return ok;
}

void Usage(std::FILE* to) {
  std::fputs(
      "usage: printer_profile_gen --out-dir DIR | --seed-profile FILE\n"
      "\n"
      "Writes DIR/qvicc.icm, the printer's CMYK device profile built from the plain toner\n"
      "model in this program's banner (full grey-component replacement, 260 % total ink), and\n"
      "DIR/srgb.icm, LittleCMS's sRGB profile, the source profile of colour matching.\n"
      "--seed-profile writes the device profile on coarse grids (3 and 5 points), a small\n"
      "valid input for the colour profile fuzzer's seeds.\n",
      to);
}

}  // namespace

static void LogError(cmsContext, cmsUInt32Number, const char* text) {
  std::fprintf(stderr, "printer_profile_gen: LittleCMS: %s\n", text);
}

int main(int argc, char** argv) {
  cmsSetLogErrorHandler(LogError);
  std::string outDir, seedProfile;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
      Usage(stdout);
      return 0;
    }
    if (!std::strcmp(argv[i], "--seed-profile") && i + 1 < argc) {
      seedProfile = argv[++i];
      continue;
    }
    if (!std::strcmp(argv[i], "--out-dir") && i + 1 < argc) {
      outDir = argv[++i];
      continue;
    }
    Usage(stderr);
    return 2;
  }
  if (!seedProfile.empty()) {
    if (WriteDeviceProfile(seedProfile, 3, 5)) return 0;
    std::fprintf(stderr, "printer_profile_gen: cannot write %s\n", seedProfile.c_str());
    return 1;
  }
  if (outDir.empty()) {
    Usage(stderr);
    return 2;
  }
  if (!WriteDeviceProfile(outDir + "/qvicc.icm")) {
    std::fprintf(stderr, "printer_profile_gen: cannot write %s/qvicc.icm\n", outDir.c_str());
    return 1;
  }
  if (!WriteSourceProfile(outDir + "/srgb.icm")) {
    std::fprintf(stderr, "printer_profile_gen: cannot write %s/srgb.icm\n", outDir.c_str());
    return 1;
  }
  std::fprintf(stderr, "printer_profile_gen: wrote %s/qvicc.icm and %s/srgb.icm\n", outDir.c_str(),
               outDir.c_str());
  return 0;
}
