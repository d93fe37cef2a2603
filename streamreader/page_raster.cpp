/*
 * Two passes over a page's blocks turn them into bitmaps: the first measures the page from the
 * usable bands that lie on its paper, the second decodes each band into its plane. Both
 * RebuildPage overloads feed the same Rebuild template and differ only in where a block's payload
 * comes from, the stream itself or the payloads kept by the reader. PaperGeometry supplies the
 * limits for both passes, so it decides which bands count. DecodePages reads a whole stream and
 * rebuilds each page in turn.
 */
#include "streamreader/page_raster.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "include/paper_tables.h"
#include "stream/band_codecs.h"

namespace tarn5::tools {

namespace {

// An unknown method gives false, just as a failed decode does, so callers handle both the same
// way.
bool DecodePayload(std::span<const uint8_t> payload, uint8_t method, std::span<uint8_t> band,
                   uint16_t rows, uint16_t width) {
  const BandMethod* m = FindBandMethod(method);
  return m && m->decode(payload, band, rows, width);
}

}  // namespace

// The pointer refers into `planes` and is lost when that vector grows or is replaced. Null means
// the page has no such plane.
const PlaneBitmap* PageRaster::Find(char letter) const {
  for (const PlaneBitmap& p : planes)
    if (p.letter == letter) return &p;
  return nullptr;
}

bool PageRaster::Dot(char letter, uint32_t row, uint32_t column) const {
  const PlaneBitmap* p = Find(letter);
  if (!p || row >= rows || column >= WidthDots() || p->bits.empty()) return false;
  // Column 10 is in byte 1 of its row, and the shift of 7 - 2 = 5 brings down the third bit from
  // the left.
  return p->bits[std::size_t(row) * bytesPerRow + column / 8] >> (7 - column % 8) & 1;
}

namespace {

// `payloadOf(block, payload)` gives a block's payload, false when it has none.
template <typename PayloadOf>
bool Rebuild(const PayloadOf& payloadOf, const StreamPage& page, PageRaster& out,
             std::string* error, std::size_t maxPlaneBytes) {
  // Clears whatever an earlier rebuild left in `out`, so even a failed call shows nothing of
  // another page.
  out = PageRaster{};
  bool ok = true;
  // Keeps the first reason only; later failures still leave the result false but do not overwrite
  // the message.
  auto fail = [&](std::string reason) {
    if (ok && error) *error = std::move(reason);
    ok = false;
  };

  // The printer places a band on the page's paper: one that starts below the paper or is
  // wider than it has no place there, and sizing the page by it would let a few hundred bytes
  // of stream ask for gigabytes of planes. Such bands are refused and left out.
  uint32_t paperRows = 0, paperBytes = 0;
  PaperGeometry(page, paperRows, paperBytes);
  auto onPaper = [&](const RasterBlock& b) {
    // Band and rows are 16-bit values, so the product fits in 32 bits even at 65535 x 65535.
    const uint32_t firstRow = uint32_t(b.band) * b.rows;
    if (firstRow >= paperRows) {
      char reason[200];
      std::snprintf(reason, sizeof reason,
                    "byte %zu: band %u (rows %u to %u) lies below the page's paper of %u rows; "
                    "it is left out",
                    b.offset, b.band, firstRow, firstRow + b.rows - 1, paperRows);
      fail(reason);
      return false;
    }
    if (b.widthDots / 8u > paperBytes) {
      char reason[200];
      std::snprintf(reason, sizeof reason,
                    "byte %zu: band %u of %u dots is wider than the page's paper of %u dots; it "
                    "is left out",
                    b.offset, b.band, b.widthDots, paperBytes * 8);
      fail(reason);
      return false;
    }
    return true;
  };

  // The reader has made every usable block of a page share one band geometry.
  uint16_t bandRows = 0;
  // Sizes must be final before any plane is allocated, so this pass decodes nothing. The first
  // accepted block sets the band height and width that the second pass holds the others to.
  for (const StreamPlane& plane : page.planes)
    for (const RasterBlock& b : plane.blocks) {
      if (!b.usable || !onPaper(b)) continue;
      if (bandRows == 0) {
        bandRows = b.rows;
        out.bytesPerRow = b.widthDots / 8u;
      }
      // Bands may be missing, so the height follows the highest band index and not the number of
      // blocks: band 2 of 128 rows alone gives 384 rows.
      out.rows = std::max(out.rows, (uint32_t(b.band) + 1) * b.rows);
    }
  if (out.rows > kMaxPageRows || std::size_t(out.rows) * out.bytesPerRow > maxPlaneBytes) {
    char reason[160];
    std::snprintf(reason, sizeof reason,
                  "page of %u rows x %u dots is larger than the %zu bytes a plane may have",
                  out.rows, out.WidthDots(), maxPlaneBytes);
    // Zero rows and no planes mark the page as empty for callers that go on to use `out` after the
    // failure.
    out.rows = 0;
    fail(reason);
    return false;
  }
  const std::size_t planeBytes = std::size_t(out.rows) * out.bytesPerRow;
  const std::size_t bandCount = bandRows ? out.rows / bandRows : 0;

  std::vector<uint8_t> scratch;
  for (const StreamPlane& plane : page.planes) {
    PlaneBitmap* target = nullptr;
    // Searched afresh for each stream plane, because push_back below may move the bitmaps and
    // leave an older pointer dangling.
    for (PlaneBitmap& p : out.planes)
      if (p.letter == plane.letter) target = &p;
    if (!target) {
      out.planes.push_back({plane.letter, std::vector<uint8_t>(planeBytes)});
      target = &out.planes.back();
    }
    // Bands already holding ink take a later block's ink on top; the others decode in place.
    std::vector<bool> placed(bandCount);
    for (const RasterBlock& b : plane.blocks) {
      const uint16_t width = uint16_t(b.widthDots / 8);
      // The paper test is repeated without a message, since the first pass has already reported
      // those bands.
      if (!b.usable || b.rows != bandRows || width != out.bytesPerRow ||
          uint32_t(b.band) * b.rows >= paperRows)
        continue;
      const std::size_t bandBytes = std::size_t(b.rows) * width;
      const std::size_t first = std::size_t(b.band) * bandBytes;
      if (first + bandBytes > planeBytes) continue;
      std::span<uint8_t> region(target->bits.data() + first, bandBytes);
      std::span<const uint8_t> payload;
      const bool present = payloadOf(b, payload);
      std::span<uint8_t> into = region;
      // Decoding straight into a band that holds ink would replace it, so the new ink goes to a
      // zeroed scratch band first and is merged by OR below.
      if (placed[b.band]) {
        scratch.assign(bandBytes, 0);
        into = scratch;
      }
      if (!present || !DecodePayload(payload, b.method, into, b.rows, width)) {
        // A decoder may have written part of the band before failing. In-place output is wiped
        // back to white; a failed scratch decode has not touched the region. The band stays
        // unmarked unless an earlier block placed it.
        if (into.data() == region.data()) std::fill(region.begin(), region.end(), 0);
        char reason[160];
        std::snprintf(reason, sizeof reason, "byte %zu: band %u does not decode as method %u",
                      b.offset, b.band, b.method);
        fail(reason);
        continue;
      }
      if (into.data() != region.data())
        for (std::size_t i = 0; i < bandBytes; ++i) region[i] |= scratch[i];
      placed[b.band] = true;
    }
  }
  return ok;
}

}  // namespace

bool RebuildPage(std::span<const uint8_t> stream, const StreamPage& page, PageRaster& out,
                 std::string* error, std::size_t maxPlaneBytes) {
  const auto payloadOf = [&](const RasterBlock& b, std::span<const uint8_t>& payload) {
    // The payload follows 12 header bytes. The first test ensures that the subtraction in the
    // second cannot wrap below zero.
    if (b.offset + 12 > stream.size() || b.payloadLength > stream.size() - b.offset - 12)
      return false;
    payload = stream.subspan(b.offset + 12, b.payloadLength);
    return true;
  };
  return Rebuild(payloadOf, page, out, error, maxPlaneBytes);
}

bool RebuildPage(const PagePayloads& payloads, const StreamPage& page, PageRaster& out,
                 std::string* error, std::size_t maxPlaneBytes) {
  // The reader drops all of a page's payloads once they pass the limit, so there is nothing to
  // rebuild even in part.
  if (!payloads.complete) {
    out = PageRaster{};
    char reason[160];
    std::snprintf(reason, sizeof reason,
                  "the page's blocks carry more than the %zu payload bytes a page may hold",
                  payloads.limit);
    if (error) *error = reason;
    return false;
  }
  const auto payloadOf = [&](const RasterBlock& b, std::span<const uint8_t>& payload) {
    return payloads.Find(b, payload);
  };
  return Rebuild(payloadOf, page, out, error, maxPlaneBytes);
}

std::vector<PageRaster> DecodePages(std::span<const uint8_t> stream) {
  // The reader's payload check decides, as for the tool, which blocks make the page.
  const StreamModel model = ReadStream(stream);
  std::vector<PageRaster> pages;
  for (const StreamJob& job : model.jobs)
    for (const StreamPage& page : job.pages) {
      pages.emplace_back();
      // The result is ignored on purpose of the page count: a page that fails still keeps its
      // entry, holding whatever could be rebuilt, so indices match the model's pages.
      RebuildPage(stream, page, pages.back());
    }
  return pages;
}

void PaperGeometry(const StreamPage& page, uint32_t& rows, uint32_t& bytesPerRow) {
  const bool custom = page.paperIndex == kCustomPaper;
  // Unknown paper falls back to entry 1, which keeps the table index in range; a custom page also
  // gets a valid index here but does not use the entry.
  const int index = page.paperIndex >= 0 && page.paperIndex < kPaperCount ? page.paperIndex : 1;
  rows = custom ? page.customHeight : kGeometryPaper[index].Rows;
  // A custom width is rounded up to whole 32-dot words: 100 dots become 4 words, or 16 bytes.
  bytesPerRow = custom ? (page.customWidth + 31u) / 32u * 4u : kGeometryPaper[index].BytesPerRow;
  if (page.resolution == 300 && !custom) {
    rows /= 2;
    // Half of a table width may not be a whole word, so it is rounded up to 4 bytes: 602 halves to
    // 301 and becomes 304.
    bytesPerRow = (bytesPerRow / 2 + 3) / 4 * 4;
  } else if (page.resolution == 1200) {
    rows *= 2;
    bytesPerRow *= 2;
  }
  // The caps come after the scaling, so doubled sizes are bounded as well.
  rows = std::min(rows, kMaxPageRows);
  bytesPerRow = std::min(bytesPerRow, 8188u);
}

}  // namespace tarn5::tools
