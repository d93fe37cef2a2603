// The colour module's create call on any device profile: the input is the profile file that the
// parameter record names (the source profile is the module's own sRGB). A profile LittleCMS
// cannot read, of the wrong kind or with tables that make no transform must be refused
// cleanly; one that is accepted must convert and check colours within its buffers.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "colourmodule/colour_transform.h"
#include "fuzz/scratch_directory.h"

namespace {

// One scratch file for the whole run, in the fuzzer's own directory.
const std::string& ProfilePath() {
  static const std::string path = [] {
    const std::string& directory = tarn5::fuzzing::ScratchDirectory();
    if (directory.empty()) std::abort();
    return directory + "/device.icm";
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tarn5::colourmatch;
  std::FILE* f = std::fopen(ProfilePath().c_str(), "wb");
  if (!f) return 0;
  const bool written = std::fwrite(data, 1, size, f) == size;
  if (std::fclose(f) != 0 || !written) return 0;

  TransformRequest request;
  request.DeviceProfile = ProfilePath();
  request.SourceProfile = std::string(TARN5_SOURCE_DIR) + "/colourmodule/profiles/srgb.icm";
  request.Intent = size ? int32_t(data[size - 1] % 5) : 0;
  request.BlackPointCompensation = size > 1 && (data[size - 2] & 1);
  const TransformPtr transform = CreateColourTransform(request);
  if (!transform) return 0;
  constexpr uint8_t kRgb[] = {255, 255, 255, 0, 0, 0, 255, 0, 0, 17, 140, 250, 128, 128, 128};
  uint8_t cmyk[4 * 5], inGamut[5];
  TranslateRgbs(*transform, kRgb, 5, cmyk);
  CheckColoursInGamut(*transform, kRgb, 5, inGamut);
  return 0;
}
