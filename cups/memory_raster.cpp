/*
 * Builds raster streams in a byte vector and runs the filter over such bytes with both ends in
 * memory. CUPS pulls its input through ReadBytes, the spooler callbacks append the output to a
 * string, and the log is collected from a memory stream.
 */
#include "cups/memory_raster.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "include/tarn5um.h"

namespace tarn5::cups_filter {
namespace {

struct Reader {
  std::span<const uint8_t> bytes;
  std::size_t at = 0;
};

// Returns 0 at the end of the bytes, which CUPS takes as end of input. The position never passes
// the size, so the subtraction cannot wrap.
ssize_t ReadBytes(void* context, unsigned char* buffer, size_t length) {
  Reader& r = *static_cast<Reader*>(context);
  const std::size_t n = std::min(length, r.bytes.size() - r.at);
  if (n) std::memcpy(buffer, r.bytes.data() + r.at, n);
  r.at += n;
  return ssize_t(n);
}

int KeepWrite(void* context, const void* data, uint32_t length, uint32_t* written) {
  static_cast<std::string*>(context)->append(static_cast<const char*>(data), length);
  *written = length;
  return 1;
}
int AcceptStartDoc(void*, const char16_t*, const char16_t*, const char16_t*) { return 1; }
int AcceptCall(void*) { return 1; }

}  // namespace

void AppendRasterPage(std::vector<uint8_t>& stream, const cups_page_header2_t& header,
                      std::span<const uint8_t> pixels) {
  // An empty stream marks the first page, so pages must be appended to a vector that starts empty.
  // Offsets are kept because resize may move the data.
  const std::size_t at = stream.size(), syncBytes = at == 0 ? 4 : 0;
  stream.resize(at + syncBytes + sizeof header + pixels.size());
  if (syncBytes) {
    // The uncompressed version-3 sync word, in this machine's byte order.
    const uint32_t sync = CUPS_RASTER_SYNC;
    std::memcpy(stream.data(), &sync, 4);
  }
  std::memcpy(stream.data() + at + syncBytes, &header, sizeof header);
  if (!pixels.empty())
    std::memcpy(stream.data() + at + syncBytes + sizeof header, pixels.data(), pixels.size());
}

cups_page_header2_t MakeRasterHeader(uint32_t width, uint32_t height, uint32_t dpi, uint32_t space,
                                     uint32_t bits, float widthPt, float lengthPt) {
  cups_page_header2_t h;
  // Fields not set below stay 0, so ReadJobOptions reads such a header as all defaults.
  std::memset(&h, 0, sizeof h);
  h.HWResolution[0] = h.HWResolution[1] = dpi;
  // Rounds to the nearest whole point: 595.276 gives 595 and 841.89 gives 842.
  h.PageSize[0] = unsigned(widthPt + 0.5f);
  h.PageSize[1] = unsigned(lengthPt + 0.5f);
  h.cupsPageSize[0] = widthPt;
  h.cupsPageSize[1] = lengthPt;
  h.ImagingBoundingBox[2] = h.PageSize[0];
  h.ImagingBoundingBox[3] = h.PageSize[1];
  h.NumCopies = 1;
  h.cupsWidth = width;
  h.cupsHeight = height;
  h.cupsColorSpace = cups_cspace_t(space);
  h.cupsColorOrder = CUPS_ORDER_CHUNKED;
  h.cupsBitsPerColor = bits;
  const uint32_t channels = space == CUPS_CSPACE_RGB || space == CUPS_CSPACE_SRGB ? 3
                            : space == CUPS_CSPACE_CMYK                           ? 4
                                                                                  : 1;
  h.cupsBitsPerPixel = bits * channels;
  // Rounds up to whole bytes: 5 CMYK pixels of 1 bit per colour take 20 bits, so 3 bytes.
  h.cupsBytesPerLine = (width * h.cupsBitsPerPixel + 7) / 8;
  h.cupsNumColors = channels;
  std::snprintf(h.cupsPageSizeName, sizeof h.cupsPageSizeName, "%s", "Custom");
  return h;
}

MemoryRun PrintRasterBytes(std::span<const uint8_t> raster, RasterJobSetup setup) {
  MemoryRun run;
  Reader reader{raster};
  cups_raster_t* r = cupsRasterOpenIO(ReadBytes, &reader, CUPS_RASTER_READ);
  if (!r) {
    run.log = "ERROR: the input is not a CUPS raster stream\n";
    return run;
  }
  char* logText = nullptr;
  size_t logSize = 0;
  std::FILE* log = open_memstream(&logText, &logSize);
  // Replaces any log the caller set, in this function's own copy of the setup. Without a memory
  // stream the lines go to stderr and run.log stays empty.
  setup.log = log ? log : stderr;
  Tarn5Spooler spooler{&run.stream, KeepWrite, AcceptStartDoc, AcceptCall, AcceptCall, AcceptCall};
  const uintptr_t printer = Tarn5OpenPrinter(&spooler);
  run.status = PrintRasterJob(r, printer, setup);
  Tarn5ClosePrinterHandle(printer);
  cupsRasterClose(r);
  if (log) {
    // Closing comes first because logText and logSize are only settled by a flush or close; the
    // buffer is then ours to free.
    std::fclose(log);
    run.log.assign(logText, logSize);
    std::free(logText);
  }
  return run;
}

}  // namespace tarn5::cups_filter
