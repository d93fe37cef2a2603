/*
 * Shrinks a page's ink planes to RGB rows and streams them through libpng into a file.
 * WritePreviewPng checks the input, opens the file and owns every buffer; WriteRows drives libpng,
 * asking CompositeRow for one row at a time so that the full image is never held. Encoded bytes
 * collect in PngOutput, which must be flushed once more after libpng has finished. Errors travel
 * by longjmp to WriteRows, then as a message in PngFailure, and a failed file is removed.
 */
#include "streamreader/png_preview.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "platform/tool_files.h"

namespace tarn5::tools {

namespace {

// Number of set bits in each byte value. Entry i / 2 is filled before entry i needs it: t[5] is 1
// + t[2] = 2.
constexpr auto kDotCount = [] {
  std::array<uint8_t, 256> t{};
  for (int i = 0; i < 256; ++i) t[i] = uint8_t((i & 1) + t[i / 2]);
  return t;
}();
static_assert(kDotCount[0x00] == 0 && kDotCount[0xFF] == 8 && kDotCount[0xA5] == 4);

// Null stands for both an absent plane and one without bits, so CompositeRow needs a single test
// for no ink.
const uint8_t* PlaneBits(const PageRaster& page, char letter) {
  const PlaneBitmap* p = page.Find(letter);
  return p && !p->bits.empty() ? p->bits.data() : nullptr;
}

struct PngFailure {
  std::jmp_buf jump;
  char message[200] = "";
};

// libpng requires that an error handler does not return. The text is copied out before the jump,
// because the frames that raised it are abandoned.
void OnPngError(png_structp png, png_const_charp message) {
  auto* failure = static_cast<PngFailure*>(png_get_error_ptr(png));
  std::snprintf(failure->message, sizeof failure->message, "%s", message);
  std::longjmp(failure->jump, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

// libpng's output, gathered into pieces of about a megabyte for the file.
struct PngOutput {
  platform::ToolFile* file;
  std::vector<uint8_t> piece;
  int error = 0;
  // The piece is emptied even when the write fails, so a later flush may succeed with nothing to
  // do; `error` keeps the cause.
  bool Flush() {
    const bool ok = piece.empty() || file->Write(piece);
    if (!ok) error = errno ? errno : EIO;
    piece.clear();
    return ok;
  }
};

void OnPngWrite(png_structp png, png_bytep bytes, png_size_t length) {
  auto* out = static_cast<PngOutput*>(png_get_io_ptr(png));
  out->piece.insert(out->piece.end(), bytes, bytes + length);
  // png_error jumps back to WriteRows and does not return here.
  if (out->piece.size() >= (1u << 20) && !out->Flush()) png_error(png, "cannot write");
}

void OnPngFlush(png_structp png) {
  auto* out = static_cast<PngOutput*>(png_get_io_ptr(png));
  if (!out->Flush()) png_error(png, "cannot write");
}

// libpng reports failures by longjmp, so nothing in this frame has a destructor to skip.
bool WriteRows(PngOutput& output, const PageRaster& page, int scale, uint32_t width,
               uint32_t height, std::vector<uint8_t>& rgb, PngFailure& failure) {
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, OnPngError, OnPngWarning);
  if (!png) {
    std::snprintf(failure.message, sizeof failure.message, "out of memory");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  // setjmp gives 0 when first called and 1 when OnPngError jumps back. `png` and `info` are not
  // changed between the two, so their values are still good for the clean-up.
  if (!info || setjmp(failure.jump)) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    if (!failure.message[0])
      std::snprintf(failure.message, sizeof failure.message, "out of memory");
    return false;
  }
  // A flush function is given because libpng's default one would take the output pointer for a C
  // FILE.
  png_set_write_fn(png, &output, OnPngWrite, OnPngFlush);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Pages are large, mostly white and otherwise halftone noise: quick compression and no
  // row filters serve a preview best.
  png_set_compression_level(png, 3);
  png_set_filter(png, 0, PNG_FILTER_NONE);
  png_write_info(png, info);
  for (uint32_t y = 0; y < height; ++y) {
    CompositeRow(page, y, scale, rgb);
    png_write_row(png, rgb.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // The last piece, usually under a megabyte, is still in memory. libpng's struct is gone by now,
  // so failure is returned rather than raised with png_error.
  if (!output.Flush()) {
    std::snprintf(failure.message, sizeof failure.message, "cannot write");
    return false;
  }
  return true;
}

}  // namespace

void CompositeRow(const PageRaster& page, uint32_t outRow, int scale, std::vector<uint8_t>& rgb) {
  // The clamp keeps the divisions below from meeting a zero scale.
  const uint32_t s = uint32_t(std::clamp(scale, 1, kMaxPreviewScale));
  const uint32_t dots = page.WidthDots();
  const uint32_t width = (dots + s - 1) / s;
  // White is the default, so a row past the page's end is returned as a full blank row.
  rgb.assign(std::size_t(width) * 3, 255);
  const uint32_t firstRow = outRow * s;
  if (firstRow >= page.rows) return;
  const uint32_t lastRow = std::min(page.rows, firstRow + s);

  const uint8_t* k = PlaneBits(page, 'K');
  const uint8_t* c = PlaneBits(page, 'C');
  const uint8_t* m = PlaneBits(page, 'M');
  const uint8_t* y = PlaneBits(page, 'Y');
  // Per pixel: the light its dots reflect in red, green and blue, counted in dots.
  std::vector<uint32_t> sums(std::size_t(width) * 3, 0);
  for (uint32_t row = firstRow; row < lastRow; ++row) {
    const std::size_t at = std::size_t(row) * page.bytesPerRow;
    for (uint32_t byte = 0; byte < page.bytesPerRow; ++byte) {
      // Black is merged into all three channels below, so a K dot reflects nothing whatever the
      // other inks are.
      const uint8_t kb = k ? k[at + byte] : 0;
      // The dots of this byte that reflect red, green and blue.
      const uint8_t red = uint8_t(~(kb | (c ? c[at + byte] : 0)));
      const uint8_t green = uint8_t(~(kb | (m ? m[at + byte] : 0)));
      const uint8_t blue = uint8_t(~(kb | (y ? y[at + byte] : 0)));
      // Count them pixel by pixel over the stretches of the byte that fall in one pixel.
      for (uint32_t dot = byte * 8, end = dot + 8; dot < end;) {
        const uint32_t pixel = dot / s;
        const uint32_t stop = std::min(end, (pixel + 1) * s);
        // Selects dots from `dot` up to `stop`, leftmost bit first. At scale 3, pixel 1 covers
        // dots 3 to 5: 0x1F without 0x03 leaves 0x1C. A pixel that crosses a byte border gets the
        // rest of its count from the next byte.
        const uint8_t mask = uint8_t((0xFFu >> (dot - byte * 8)) & ~(0xFFu >> (stop - byte * 8)));
        uint32_t* px = &sums[std::size_t(pixel) * 3];
        px[0] += kDotCount[red & mask];
        px[1] += kDotCount[green & mask];
        px[2] += kDotCount[blue & mask];
        dot = stop;
      }
    }
  }
  const uint32_t cellRows = lastRow - firstRow;
  for (uint32_t x = 0; x < width; ++x) {
    // Cells at the right and bottom edges hold fewer dots, and dividing by the real count keeps
    // them from darkening. With 32 dots at scale 5 the last pixel has 2 columns, so 10 dots over 5
    // rows; 5 of them white give (1275 + 5) / 10 = 128. Since x is below `width`, the count is not
    // zero.
    const uint32_t cellDots = cellRows * (std::min(dots, (x + 1) * s) - x * s);
    for (int ch = 0; ch < 3; ++ch)
      rgb[x * 3 + ch] = uint8_t((sums[x * 3 + ch] * 255 + cellDots / 2) / cellDots);
  }
}

bool WritePreviewPng(const PageRaster& page, const std::string& path, int scale,
                     std::string* error) {
  // Unlike CompositeRow, this refuses a bad scale instead of clamping it, and does so before a
  // file is created.
  if (scale < 1 || scale > kMaxPreviewScale) {
    if (error) *error = "scale must be 1 to " + std::to_string(kMaxPreviewScale);
    return false;
  }
  const uint32_t s = uint32_t(scale);
  const uint32_t width = (page.WidthDots() + s - 1) / s;
  const uint32_t height = (page.rows + s - 1) / s;
  if (width == 0 || height == 0) {
    if (error) *error = "the page has no dots to show";
    return false;
  }
  platform::ToolFileOpened opened = platform::CreateToolOutput(path);
  if (!opened.file.Valid()) {
    if (error) *error = path + ": " + std::strerror(opened.error);
    return false;
  }
  std::vector<uint8_t> rgb(std::size_t(width) * 3);
  PngFailure failure;
  PngOutput output{&opened.file, {}};
  bool ok = WriteRows(output, page, scale, width, height, rgb, failure);
  std::string reason = ok ? "" : failure.message;
  // Only a failed file write sets `output.error`; failures inside libpng have just their message.
  if (!ok && output.error) reason += std::string(" (") + std::strerror(output.error) + ")";
  // Close runs whatever happened before, as buffered data may fail only here, but its error does
  // not replace an earlier reason.
  if (!opened.file.Close() && ok) {
    ok = false;
    reason = std::strerror(errno);
  }
  if (!ok && error) *error = path + ": " + reason;
  // A cut-off image is of no use; do not leave one behind.
  if (!ok) platform::RemoveToolOutput(path);
  return ok;
}

}  // namespace tarn5::tools
