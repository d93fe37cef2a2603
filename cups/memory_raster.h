// CUPS raster streams held in memory, for the tests, the benchmark and the fuzzer: a writer
// of uncompressed version-3 streams that takes any header (hostile ones too), and the whole
// filter run over such bytes into a printer stream in memory.
#pragma once

#include <cups/raster.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "cups/raster_job.h"

namespace tarn5::cups_filter {

// Appends one page: its header as it stands, then `pixels` (normally cupsBytesPerLine x
// cupsHeight bytes; a test may give fewer). The first page also writes the stream's sync word.
void AppendRasterPage(std::vector<uint8_t>& stream, const cups_page_header2_t& header,
                      std::span<const uint8_t> pixels);

// A header for a page of `width` x `height` pixels at `dpi` on a sheet of `widthPt` x
// `lengthPt` points, of colour space `space` (a cups_cspace_t) with `bits` per colour,
// chunky; every derived field filled in.
cups_page_header2_t MakeRasterHeader(uint32_t width, uint32_t height, uint32_t dpi, uint32_t space,
                                     uint32_t bits, float widthPt, float lengthPt);

struct MemoryRun {
  int status = 1;
  std::string stream;  // the printer stream
  std::string log;     // the filter's status lines
};

// Runs the filter over `raster` as rastertotarn5 does over its input.
MemoryRun PrintRasterBytes(std::span<const uint8_t> raster, RasterJobSetup setup = {});

}  // namespace tarn5::cups_filter
