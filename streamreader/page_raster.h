// Rebuilds a page's planes from its raster blocks, as the printer places them: each block at
// row band index x rows; bands that were not sent stay white.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "streamreader/stream_reader.h"

namespace tarn5::tools {

// Largest plane a rebuild allocates: the tallest page of the widest bands.
inline constexpr std::size_t kMaxPlaneBytes = std::size_t(kMaxPageRows) * 8188;

struct PlaneBitmap {
  char letter = 'K';
  std::vector<uint8_t> bits;  // rows x bytesPerRow, most significant bit leftmost, 1 = ink
};

struct PageRaster {
  uint32_t rows = 0;         // down to the end of the highest band; 0 when no band was placed
  uint32_t bytesPerRow = 0;  // the bands' width in bytes
  std::vector<PlaneBitmap> planes;  // one per plane letter, in stream order

  uint32_t WidthDots() const { return bytesPerRow * 8; }
  const PlaneBitmap* Find(char letter) const;
  // The dot at (row, column) of a plane; false outside the page or for an absent plane.
  bool Dot(char letter, uint32_t row, uint32_t column) const;
};

// Rebuilds `page` (read from `stream`) into `out`. Blocks the reader marked unusable are left
// out; blocks of one letter (an implicit plane's restarts, a repeated plane line) add their ink
// together. A band that starts below the page's paper (PaperGeometry) or is wider than it is
// left out, so no page grows past its paper by more than the rest of its last band. Returns
// false with a reason when the page is larger than `maxPlaneBytes` per plane, a band was left
// out for lying off the paper, or a payload fails to decode; the rest of the page is still
// rebuilt in the last two cases.
bool RebuildPage(std::span<const uint8_t> stream, const StreamPage& page, PageRaster& out,
                 std::string* error = nullptr, std::size_t maxPlaneBytes = kMaxPlaneBytes);
// The same from the payloads the reader kept for the page (ReadOptions::keepPayloads).
bool RebuildPage(const PagePayloads& payloads, const StreamPage& page, PageRaster& out,
                 std::string* error = nullptr, std::size_t maxPlaneBytes = kMaxPlaneBytes);

// Every page of every job, in stream order: what the printer would print. Pages after a
// framing error are not there; blocks with errors are left out.
std::vector<PageRaster> DecodePages(std::span<const uint8_t> stream);

// The plane size the page header's paper and resolution give (the driver's page geometry),
// for showing a page on which no block was sent as the blank sheet it prints. "LETTER" is
// taken as the letter entry of the paper table (6400 rows at 600 dpi).
void PaperGeometry(const StreamPage& page, uint32_t& rows, uint32_t& bytesPerRow);

}  // namespace tarn5::tools
