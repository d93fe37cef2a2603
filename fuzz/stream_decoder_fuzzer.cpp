// Arbitrary bytes as a printer stream: the reader, the reports and the page rebuild must take
// any input without reading or writing outside a buffer, and keep their promises about it.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "tools/decode_report.h"
#include "tools/page_raster.h"
#include "tools/png_preview.h"
#include "tools/stream_reader.h"

using namespace tarn5::tools;

namespace {

void Require(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::span<const uint8_t> stream(data, size);
  // Smaller bands than the reader allows keep each input quick to decode.
  ReadOptions options;
  options.maxBandBytes = 256u << 10;
  const StreamModel model = ReadStream(stream, options);

  Require(model.size == size);
  Require(size != 0 || !model.ok());
  for (std::size_t i = 1; i < model.errors.size(); ++i)
    Require(model.errors[i - 1].offset <= model.errors[i].offset);
  for (const StreamError& e : model.errors) Require(e.offset <= size && !e.reason.empty());
  for (const StreamLine& line : model.lines) Require(line.offset < size);
  for (const StreamJob& job : model.jobs)
    for (const StreamPage& page : job.pages)
      for (const StreamPlane& plane : page.planes)
        for (const RasterBlock& b : plane.blocks) {
          Require(b.offset + 12 + std::size_t(b.payloadLength) <= size);
          if (b.usable) Require(b.rows > 0 && b.widthDots % 32 == 0 && b.widthDots > 0);
        }

  (void)StreamSummary(model);
  (void)DecodeReportText(model, "fuzz");
  (void)DecodeReportJson(model, "fuzz");

  std::vector<uint8_t> rgb;
  for (const StreamJob& job : model.jobs)
    for (const StreamPage& page : job.pages) {
      PageRaster raster;
      RebuildPage(stream, page, raster, nullptr, 8u << 20);
      for (const PlaneBitmap& plane : raster.planes)
        Require(plane.bits.size() == std::size_t(raster.rows) * raster.bytesPerRow);
      if (raster.rows == 0) continue;
      CompositeRow(raster, 0, 1, rgb);
      CompositeRow(raster, (raster.rows - 1) / 3, 3, rgb);
    }
  return 0;
}
