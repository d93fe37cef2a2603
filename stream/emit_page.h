// Cutting the sheet's planes into bands and writing them as raster blocks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "include/row_groups.h"

namespace tarn5 {

struct JobState;

inline constexpr uint32_t kBlockHeaderBytes = 12;
inline constexpr uint8_t kBandDropped = 0;  // BandChoice::method of a band that is not sent

// Sends every plane of an ordinary page (the caller writes page header and page end).
void EmitPage();
// Sends all tiles of a poster page.
void EmitPosterPage(uint16_t tiles);
// Measures, chooses the method, and writes the block unless the band is blank.
// `work` must hold rows * bytesPerRow * 5 / 4 + 8 bytes. The rows of the row groups clear in
// `inkRows` (include/row_groups.h) must be white: they are not read.
void EmitBand(uint8_t* work, const uint8_t* band, uint16_t rows, uint16_t bytesPerRow,
              uint16_t bandIndex, uint64_t inkRows = kEveryRowGroup);
// Leaves the band all zero, given that the rows of its clear groups are white already.
void ClearRowGroups(uint8_t* band, uint16_t rows, uint16_t bytesPerRow, uint64_t inkRows);
// EmitBand in its two halves: the compression, which reads only the band and writes only the
// work area (so a worker thread may do it), and the writing of its block, which the job's own
// thread does in band order.
struct CompressedBand {
  uint8_t method;   // or kBandDropped
  uint32_t length;  // of the payload in the work area
};
CompressedBand CompressBand(uint8_t* work, const uint8_t* band, uint16_t rows, uint16_t bytesPerRow,
                            uint64_t inkRows = kEveryRowGroup);
void WriteCompressedBand(const uint8_t* work, CompressedBand band, uint16_t rows,
                         uint16_t bytesPerRow, uint16_t bandIndex);
void WriteBlockHeader(uint16_t bandIndex, uint8_t method, uint16_t widthDots, uint16_t rows,
                      uint32_t payloadLength);

// The measurement behind EmitBand: the chosen method (or kBandDropped) and the two sizes.
struct BandChoice {
  uint8_t method;
  uint32_t byteRunsSize;      // h, method 6 size-only
  uint32_t runPositionsSize;  // v, method 4 size-only (kMethodDoesNotApply when it cannot)
};
BandChoice ChooseBandMethod(const uint8_t* band, uint16_t rows, uint16_t bytesPerRow);
// Encodes with `method` in writing mode; returns the payload length.
uint32_t EncodeBand(uint8_t* work, const uint8_t* band, uint16_t rows, uint16_t bytesPerRow,
                    uint8_t method);
// The compressor's work area for bands of `bandBytes` bytes: the largest payload of any method.
inline constexpr size_t BandWorkAreaBytes(size_t bandBytes) { return bandBytes * 5 / 4 + 8; }
// The job's work area of at least `bytes`, kept from page to page (taking and giving back some
// 100 KB at every page costs page faults) and taken afresh only when the bands outgrow it; freed
// with the planes. Null when it cannot be had.
uint8_t* JobBandWorkArea(JobState& job, size_t bytes);

}  // namespace tarn5
