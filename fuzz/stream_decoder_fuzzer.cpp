// Arbitrary bytes as a printer stream: the reader, the reports and the page rebuild must take
// any input without reading or writing outside a buffer, and keep their promises about it.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "streamreader/decode_report.h"
#include "streamreader/page_raster.h"
#include "streamreader/png_preview.h"
#include "streamreader/stream_reader.h"

using namespace tarn5::tools;

namespace {

void Require(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

// With a first byte of 'B', the rest is the raster of one page: it is framed by a job and
// page header and a page end and trailer, so that mutations spend their time on the blocks.
std::vector<uint8_t> Framed(const uint8_t* data, std::size_t size) {
  static const std::string_view head =
      "\x1B%-12345X@PJL ENTER LANGUAGE = SMART\r\n$PJL JOB START\r\n"
      "$PJL RESOLUTION = 600\r\n$PJL COPIES = 1\r\n$PJL PAGE A4 AUTO\r\n$PJL BITMAP START\r\n";
  static const std::string_view tail =
      "$PJL PRINT 4\r\n$PJL EOJ\r\n$PJL SYNC\r\n$PJL RELEASE 0 2047\r\n$PJL GARBAGE\r\n"
      "\x1B%-12345X\r\n";
  std::vector<uint8_t> out(head.begin(), head.end());
  out.insert(out.end(), data + 1, data + size);
  out.insert(out.end(), tail.begin(), tail.end());
  return out;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::vector<uint8_t> framed;
  if (size > 0 && data[0] == 'B') {
    framed = Framed(data, size);
    data = framed.data();
    size = framed.size();
  }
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
