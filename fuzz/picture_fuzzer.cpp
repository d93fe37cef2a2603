// Reads one input as a picture for `tarn5 print` (PNG or PNM, told apart by their first bytes):
// a picture read has exactly its pixels, one refused has a reason; nothing reads past the
// input or allocates for a size the limits refuse.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "jobfiles/picture_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tarn5::tools;
  Picture picture;
  std::string error;
  const std::span<const uint8_t> bytes(data, size);
  if (DecodePicture(bytes, picture, error)) {
    if (picture.width == 0 || picture.height == 0 || picture.width > kMaxPictureSide ||
        picture.height > kMaxPictureSide ||
        picture.rgb.size() != std::size_t(picture.width) * picture.height * 3)
      std::abort();
  } else if (error.empty()) {
    std::abort();
  }
  // The PNM reader on its own, whatever the first bytes.
  Picture pnm;
  std::string pnmError;
  if (!DecodePnm(bytes, pnm, pnmError) && pnmError.empty()) std::abort();
  return 0;
}
