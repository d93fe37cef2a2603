// The CUPS filter's raster input: any bytes as the raster stream of a job. The filter must
// refuse what it cannot print with an ERROR: line and never read or write outside a buffer.
#include <cstddef>
#include <cstdint>
#include <span>

#include "cups/memory_raster.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tarn5::cups_filter::PrintRasterBytes(std::span<const uint8_t>(data, size));
  return 0;
}
