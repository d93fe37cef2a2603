#include "streamreader/pbm_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/tool_files.h"

namespace tarn5::tools {

bool WritePlanePbm(const PageRaster& page, char letter, const std::string& path,
                   std::string* error) {
  if (page.rows == 0 || page.bytesPerRow == 0) {
    if (error) *error = "the page has no dots to show";
    return false;
  }
  platform::ToolFileOpened opened = platform::CreateToolOutput(path);
  if (!opened.file.Valid()) {
    if (error) *error = path + ": " + std::strerror(opened.error);
    return false;
  }
  // The plane's rows are whole bytes, most significant bit leftmost, exactly as P4 wants them;
  // they go out in pieces of about a megabyte.
  const PlaneBitmap* plane = page.Find(letter);
  const bool blank = !plane || plane->bits.empty();
  char header[48];
  const int headerLength =
      std::snprintf(header, sizeof header, "P4\n%u %u\n", page.WidthDots(), page.rows);
  std::vector<uint8_t> piece(header, header + headerLength);
  bool ok = true;
  for (uint32_t row = 0; ok && row < page.rows; ++row) {
    if (blank)
      piece.insert(piece.end(), page.bytesPerRow, 0);
    else {
      const uint8_t* bits = plane->bits.data() + std::size_t(row) * page.bytesPerRow;
      piece.insert(piece.end(), bits, bits + page.bytesPerRow);
    }
    if (piece.size() >= (1u << 20) || row + 1 == page.rows) {
      ok = opened.file.Write(piece);
      piece.clear();
    }
  }
  int saved = ok ? 0 : errno;
  if (!opened.file.Close() && ok) {
    ok = false;
    saved = errno;
  }
  if (!ok) {
    if (error) *error = path + ": " + std::strerror(saved ? saved : EIO);
    // A cut-off image is of no use; do not leave one behind.
    platform::RemoveToolOutput(path);
  }
  return ok;
}

}  // namespace tarn5::tools
