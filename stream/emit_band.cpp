// One band: measure the two run codes, drop a blank band or choose the cheapest method, and
// write the raster block (12-byte header, then the payload) to the printer stream.
#include <cstring>

#include "include/byte_order.h"
#include "include/row_groups.h"
#include "spool/spool_output.h"
#include "stream/band_codecs.h"
#include "stream/band_scan.h"
#include "stream/emit_page.h"

namespace tarn5 {
namespace {

bool BandHasInk(const uint8_t* band, size_t size) {
  size_t i = 0;
  for (; i + 8 <= size; i += 8)
    if (bandscan::Load64(band + i)) return true;
  for (; i < size; ++i)
    if (band[i]) return true;
  return false;
}

}  // namespace

namespace {

// The choice from the two measured sizes, h for method 6 and v for method 4.
uint8_t ChooseFromSizes(const uint8_t* band, uint16_t rows, uint64_t size, uint32_t h, uint32_t v) {
  const uint64_t threshold = 70 * size / 100;
  if (h < v) {
    if (h >= threshold) return kMethodColumnWords;
    // Rows that cost method 6 under 3 bytes each are rows of one repeated byte. Only a band
    // of white ones is blank; a solid black band on narrow paper must still print.
    if (h < 3u * rows && !BandHasInk(band, size_t(size))) return kBandDropped;
    return kMethodByteRuns;
  }
  // A white band, or one short run in its first two rows, codes to 4 bytes: dropped.
  if (v <= 6) return kBandDropped;
  return v < threshold ? kMethodRunPositions : kMethodColumnWords;
}

}  // namespace

BandChoice ChooseBandMethod(const uint8_t* band, uint16_t rows, uint16_t bytesPerRow) {
  const uint64_t size = uint64_t(rows) * bytesPerRow;
  if (size == 0) return {kBandDropped, 0, 0};
  const uint32_t h = FindBandMethod(kMethodByteRuns)->measure(band, rows, bytesPerRow);
  const uint32_t v = FindBandMethod(kMethodRunPositions)->measure(band, rows, bytesPerRow);
  return {ChooseFromSizes(band, rows, size, h, v), h, v};
}

uint32_t EncodeBand(uint8_t* work, const uint8_t* band, uint16_t rows, uint16_t bytesPerRow,
                    uint8_t method) {
  const BandMethod* m = FindBandMethod(method);
  return m ? m->encode(work, band, rows, bytesPerRow) : 0;
}

void WriteBlockHeader(uint16_t bandIndex, uint8_t method, uint16_t widthDots, uint16_t rows,
                      uint32_t payloadLength) {
  uint8_t header[kBlockHeaderBytes];
  StoreBe32(header, payloadLength + 8);
  StoreBe16(header + 4, bandIndex);
  header[6] = method;
  header[7] = 0;
  StoreBe16(header + 8, rows);
  StoreBe16(header + 10, widthDots);
  SpoolWrite(header, kBlockHeaderBytes);
}

CompressedBand CompressBand(uint8_t* work, const uint8_t* band, uint16_t rows, uint16_t bytesPerRow,
                            uint64_t inkRows) {
  // The block gives the width in dots in 16 bits; a wider band cannot be described to the
  // printer, and a block with a wrapped width would be misread.
  if (uint32_t(bytesPerRow) * 8 > 0xFFFF) return {kBandDropped, 0};
  // A band without ink is dropped by the measurement (its run-position code is the 4-byte
  // terminator), except a band of only 4 bytes, which that code does not beat; one pass over
  // the words of its marked rows says so at a fraction of the cost.
  const uint64_t size = uint64_t(rows) * bytesPerRow;
  if (size > 4) {
    bool ink = false;
    ForEachRowGroupStretch(inkRows, rows, [&](uint32_t first, uint32_t count) {
      ink = ink || BandHasInk(band + size_t(first) * bytesPerRow, size_t(count) * bytesPerRow);
    });
    if (!ink) return {kBandDropped, 0};
  }
  // Method 4 is measured in its writing mode, straight into the work area (it never writes
  // more than the band's size): when it is chosen, as for text, its payload is already there.
  uint64_t stretches = 0;
  const uint32_t v = EncodeRunPositions(work, band, rows, bytesPerRow, false, &stretches, inkRows);
  // Method 6 only matters when it is smaller than method 4: its walk stops at v, and is not
  // taken at all when the stretches of equal bytes, each of which costs it a byte, reach v.
  const uint32_t h = stretches >= v ? v : MeasureByteRunsBelow(band, rows, bytesPerRow, v);
  const uint8_t method = ChooseFromSizes(band, rows, size, h, v);
  if (method == kBandDropped) return {kBandDropped, 0};
  const uint32_t length =
      method == kMethodRunPositions ? v : EncodeBand(work, band, rows, bytesPerRow, method);
  if (length == kMethodDoesNotApply)
    return {kBandDropped, 0};  // cannot happen after the measurement
  return {method, length};
}

void WriteCompressedBand(const uint8_t* work, CompressedBand band, uint16_t rows,
                         uint16_t bytesPerRow, uint16_t bandIndex) {
  if (band.method == kBandDropped) return;
  WriteBlockHeader(bandIndex, band.method, uint16_t(bytesPerRow * 8), rows, band.length);
  SpoolWrite(work, band.length);
}

void EmitBand(uint8_t* work, const uint8_t* band, uint16_t rows, uint16_t bytesPerRow,
              uint16_t bandIndex, uint64_t inkRows) {
  WriteCompressedBand(work, CompressBand(work, band, rows, bytesPerRow, inkRows), rows, bytesPerRow,
                      bandIndex);
}

void ClearRowGroups(uint8_t* band, uint16_t rows, uint16_t bytesPerRow, uint64_t inkRows) {
  ForEachRowGroupStretch(inkRows, rows, [&](uint32_t first, uint32_t count) {
    std::memset(band + size_t(first) * bytesPerRow, 0, size_t(count) * bytesPerRow);
  });
}

}  // namespace tarn5
