/*
 * Converts PNG and binary PNM bytes to packed eight-bit RGB, and packed RGB back to PPM or PNG.
 * DecodePicture chooses a decoder by the leading bytes, and both decoders put their dimensions
 * through the same size check before they allocate pixels. A decoder fills the output picture only
 * once nothing more can be refused, so a failure sets the error text and leaves the picture as it
 * was. The encoders rely on the pixel vector holding width x height x 3 bytes.
 */
#include "jobfiles/picture_file.h"

#include <png.h>

#include <algorithm>
#include <cstring>

namespace tarn5::tools {
namespace {

bool SizeUsable(uint64_t width, uint64_t height, const char* what, std::string& error) {
  if (width == 0 || height == 0) {
    error = std::string(what) + " has no pixels (" + std::to_string(width) + " x " +
            std::to_string(height) + ")";
    return false;
  }
  // The sides are tested first, so the product is formed only from values up to 16384 and cannot
  // overflow. Both limits are inclusive: 8000 x 5000 is exactly 40,000,000 and passes, 8000 x 5001
  // is refused.
  if (width > kMaxPictureSide || height > kMaxPictureSide || width * height > kMaxPicturePixels) {
    error = std::string(what) + " is " + std::to_string(width) + " x " + std::to_string(height) +
            " pixels, more than this printer path takes (" + std::to_string(kMaxPictureSide) +
            " pixels a side, " + std::to_string(kMaxPicturePixels) + " in all)";
    return false;
  }
  return true;
}

// The PNM header: fields separated by whitespace and '#' comments to the end of the line.
class PnmHeader {
 public:
  explicit PnmHeader(std::span<const uint8_t> b) : b_(b) {}

  // A decimal number of at most 9 digits after whitespace and comments.
  bool Number(const char* field, uint32_t& value, std::string& error) {
    // Loops because a comment can be followed by more whitespace or another comment. The inner
    // skip stops at the line end, which the next round takes as whitespace: "# a\n # b\n640" needs
    // three rounds to reach the 6.
    for (;;) {
      while (at_ < b_.size() && IsSpace(b_[at_])) ++at_;
      if (at_ < b_.size() && b_[at_] == '#') {
        while (at_ < b_.size() && b_[at_] != '\n' && b_[at_] != '\r') ++at_;
        continue;
      }
      break;
    }
    if (at_ >= b_.size()) {
      error = std::string("the PNM header ends before its ") + field;
      return false;
    }
    uint64_t v = 0;
    std::size_t digits = 0;
    while (at_ < b_.size() && b_[at_] >= '0' && b_[at_] <= '9') {
      // Nine digits give at most 999,999,999, so the cast to uint32_t below loses nothing. Leading
      // zeros count as digits too.
      if (++digits > 9) {
        error = std::string("the PNM header's ") + field + " is too long a number";
        return false;
      }
      v = v * 10 + (b_[at_++] - '0');
    }
    if (digits == 0) {
      error = std::string("the PNM header's ") + field + " is not a number";
      return false;
    }
    // One whitespace byte ends each field; after the last it is the only byte before the data.
    if (at_ >= b_.size() || !IsSpace(b_[at_])) {
      error = std::string("the PNM header's ") + field + " is not followed by whitespace";
      return false;
    }
    // Takes exactly one byte. Pixel data may begin with a value such as 0x20 or 0x0A, and skipping
    // further whitespace would shift every sample.
    ++at_;
    value = uint32_t(v);
    return true;
  }
  std::size_t At() const { return at_; }
  // Does no bounds check; the caller must know that n bytes are there.
  void Skip(std::size_t n) { at_ += n; }

 private:
  static bool IsSpace(uint8_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
  }
  // A view, not a copy, so the caller's bytes must outlive this reader.
  std::span<const uint8_t> b_;
  std::size_t at_ = 0;
};

}  // namespace

bool DecodePnm(std::span<const uint8_t> bytes, Picture& out, std::string& error) {
  if (bytes.size() < 2 || bytes[0] != 'P' || (bytes[1] != '5' && bytes[1] != '6')) {
    error = "not a binary PNM picture (P5 or P6)";
    return false;
  }
  const uint32_t channels = bytes[1] == '6' ? 3 : 1;
  PnmHeader h(bytes);
  h.Skip(2);
  uint32_t width = 0, height = 0, maxval = 0;
  if (!h.Number("width", width, error) || !h.Number("height", height, error) ||
      !h.Number("maximum value", maxval, error))
    return false;
  if (!SizeUsable(width, height, "the PNM picture", error)) return false;
  // Zero must be refused because the scaling below divides by maxval.
  if (maxval == 0 || maxval > 65535) {
    error = "the PNM header's maximum value " + std::to_string(maxval) + " is not 1 to 65535";
    return false;
  }
  const uint64_t sampleBytes = maxval > 255 ? 2 : 1;
  // The size limits keep this to 40,000,000 x 3 x 2 = 240,000,000 bytes at most.
  const uint64_t need = uint64_t(width) * height * channels * sampleBytes;
  // Number() steps over a byte only after checking that it exists, so At() is at most the size and
  // the subtraction cannot wrap. Bytes beyond the needed pixels are ignored.
  const uint64_t have = bytes.size() - h.At();
  if (have < need) {
    error = "the PNM picture is cut short: " + std::to_string(have) + " of its " +
            std::to_string(need) + " bytes of pixels";
    return false;
  }
  out.width = width;
  out.height = height;
  out.rgb.assign(std::size_t(width) * height * 3, 0);
  const uint8_t* p = bytes.data() + h.At();
  for (std::size_t i = 0, n = std::size_t(width) * height; i < n; ++i) {
    for (uint32_t c = 0; c < 3; ++c) {
      // Grey input has one sample per pixel, read three times to fill red, green and blue. For
      // 16-bit colour, pixel 2 and channel 1 give byte (2 * 3 + 1) * 2 = 14.
      const uint8_t* s = p + (i * channels + (channels == 3 ? c : 0)) * sampleBytes;
      // Two-byte samples have the high byte first. The scaling to 0..255 adds half of maxval to
      // round to nearest: with maxval 1023, a sample of 512 gives (130560 + 511) / 1023 = 128,
      // where plain division would give 127.
      const uint32_t v = sampleBytes == 2 ? (uint32_t(s[0]) << 8 | s[1]) : s[0];
      // Samples above the maximum are taken as the maximum.
      out.rgb[i * 3 + c] = uint8_t((std::min(v, maxval) * 255 + maxval / 2) / maxval);
    }
  }
  return true;
}

bool DecodePng(std::span<const uint8_t> bytes, Picture& out, std::string& error) {
  png_image image;
  // libpng expects a cleared structure with its version set before the first call.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  // Reads only the header, so the dimensions can be checked before a pixel buffer exists. From
  // here on, each way out frees the image.
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
    error = std::string("the PNG picture cannot be read: ") + image.message;
    png_image_free(&image);
    return false;
  }
  if (!SizeUsable(image.width, image.height, "the PNG picture", error)) {
    png_image_free(&image);
    return false;
  }
  // Transparent pixels are shown over white paper.
  image.format = PNG_FORMAT_RGB;
  png_color white{255, 255, 255};
  // PNG_IMAGE_SIZE depends on image.format, so the format has to be set first. The row stride of 0
  // below means rows without padding, the layout Picture uses.
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, &white, rgb.data(), 0, nullptr)) {
    error = std::string("the PNG picture cannot be read: ") + image.message;
    png_image_free(&image);
    return false;
  }
  out.width = image.width;
  out.height = image.height;
  out.rgb = std::move(rgb);
  png_image_free(&image);
  return true;
}

bool DecodePicture(std::span<const uint8_t> bytes, Picture& out, std::string& error) {
  static constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (bytes.size() >= 8 && std::memcmp(bytes.data(), kPngSignature, 8) == 0)
    return DecodePng(bytes, out, error);
  // Other PNM kinds, such as the text form P3, fall through to the error.
  if (bytes.size() >= 2 && bytes[0] == 'P' && (bytes[1] == '5' || bytes[1] == '6'))
    return DecodePnm(bytes, out, error);
  error = "not a PNG or binary PNM (P5, P6) picture";
  return false;
}

std::vector<uint8_t> EncodePpm(const Picture& picture) {
  // A 2 x 1 picture gets the 11-byte header "P6\n2 1\n255\n" and 6 bytes of pixels. The last
  // newline is the single whitespace byte DecodePnm takes before the data.
  const std::string header =
      "P6\n" + std::to_string(picture.width) + " " + std::to_string(picture.height) + "\n255\n";
  std::vector<uint8_t> out(header.begin(), header.end());
  out.insert(out.end(), picture.rgb.begin(), picture.rgb.end());
  return out;
}

bool EncodePng(const Picture& picture, std::vector<uint8_t>& out, std::string& error) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = picture.width;
  image.height = picture.height;
  image.format = PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  // With a null buffer this call only reports the size needed; the second call writes into a
  // buffer of that size.
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, picture.rgb.data(), 0, nullptr)) {
    error = std::string("the PNG picture cannot be written: ") + image.message;
    return false;
  }
  out.resize(size);
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, picture.rgb.data(), 0, nullptr)) {
    error = std::string("the PNG picture cannot be written: ") + image.message;
    return false;
  }
  // The second call stores the number of bytes it wrote in size, so the vector is set to that
  // length.
  out.resize(size);
  return true;
}

}  // namespace tarn5::tools
