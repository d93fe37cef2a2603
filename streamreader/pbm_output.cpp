#include "streamreader/pbm_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace tarn5::tools {

bool WritePlanePbm(const PageRaster& page, char letter, const std::string& path,
                   std::string* error) {
  if (page.rows == 0 || page.bytesPerRow == 0) {
    if (error) *error = "the page has no dots to show";
    return false;
  }
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    if (error) *error = path + ": " + std::strerror(errno);
    return false;
  }
  // The plane's rows are whole bytes, most significant bit leftmost, exactly as P4 wants them.
  const PlaneBitmap* plane = page.Find(letter);
  const bool blank = !plane || plane->bits.empty();
  const std::vector<uint8_t> white(blank ? page.bytesPerRow : 0, 0);
  bool ok = std::fprintf(file, "P4\n%u %u\n", page.WidthDots(), page.rows) > 0;
  for (uint32_t row = 0; ok && row < page.rows; ++row) {
    const uint8_t* bits =
        blank ? white.data() : plane->bits.data() + std::size_t(row) * page.bytesPerRow;
    ok = std::fwrite(bits, 1, page.bytesPerRow, file) == page.bytesPerRow;
  }
  int saved = ok ? 0 : errno;
  if (std::fclose(file) != 0 && ok) {
    ok = false;
    saved = errno;
  }
  if (!ok) {
    if (error) *error = path + ": " + std::strerror(saved ? saved : EIO);
    // A cut-off image is of no use; do not leave one behind.
    std::remove(path.c_str());
  }
  return ok;
}

}  // namespace tarn5::tools
