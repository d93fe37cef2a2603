// What a CUPS raster page header says, checked field by field before anything is read or
// allocated: the page's resolution, pixel layout, paper and where its pixels land on the
// printable area of that paper.
#pragma once

#include <cups/raster.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace tarn5::cups_filter {

// How the pixels of one raster line are laid out.
enum class PixelKind : uint8_t {
  Grey8,        // one byte per pixel, 0 black .. 255 white (W, sGray)
  Black8,       // one byte per pixel, 0 no ink .. 255 full black (K)
  Rgb8,         // three bytes per pixel (RGB, sRGB)
  Cmyk8,        // four bytes per pixel, ink amounts (CMYK)
  Grey1,        // one bit per pixel, 1 = white (W): the producer halftoned
  Black1,       // one bit per pixel, 1 = ink (K): the producer halftoned
  Cmyk1Chunky,  // four bits per pixel, C M Y K from the high bit: the producer halftoned
  Cmyk1Banded,  // each line the C, M, Y and K bit rows in turn: the producer halftoned
};

inline bool IsColour(PixelKind k) {
  return k == PixelKind::Rgb8 || k == PixelKind::Cmyk8 || k == PixelKind::Cmyk1Chunky ||
         k == PixelKind::Cmyk1Banded;
}
inline bool IsHalftoned(PixelKind k) {
  return k == PixelKind::Grey1 || k == PixelKind::Black1 || k == PixelKind::Cmyk1Chunky ||
         k == PixelKind::Cmyk1Banded;
}

// The largest paper the printer takes (legal) and the smallest custom size, in points.
inline constexpr uint32_t kMaxPaperWidthPt = 612, kMaxPaperLengthPt = 1008;
inline constexpr uint32_t kMinCustomWidthPt = 216, kMinCustomLengthPt = 360;

// An enumerated header field as the number the stream holds: a raster may hold any value
// there, which is no value of the enumeration.
template <typename Field>
inline uint32_t RawField(const Field& field) {
  static_assert(sizeof(Field) == 4);
  uint32_t v;
  std::memcpy(&v, &field, 4);
  return v;
}

struct PageFormat {
  PixelKind kind = PixelKind::Rgb8;
  uint32_t dpi = 600;
  uint32_t width = 0, height = 0;  // raster pixels
  uint32_t bytesPerLine = 0;
  uint8_t paperIndex = 5;
  uint16_t customWidth = 0, customHeight = 0;  // the settings' custom size (paper index 14)
  // The printable area of the paper at `dpi`, and the raster's window onto it: raster pixel
  // (x, y) lands on dot (x - skipColumns + column, y - skipRows + row) of the printable area.
  uint32_t areaWidth = 0, areaRows = 0;
  uint32_t skipColumns = 0, skipRows = 0;  // raster pixels left of / above the printable area
  uint32_t column = 0, row = 0;            // first dot of the window on the printable area
  uint32_t windowWidth = 0, windowRows = 0;
  uint32_t copies = 1;
  uint32_t sampleRows = 0;  // rows of one colour-column sample; 0: dpi / kColourSamplesPerInch
};

// Checks every header field the filter uses and works out the page's format. False with a
// message naming the field and its value when the page cannot be printed.
bool ReadPageFormat(const cups_page_header2_t& header, PageFormat& format, std::string& error);

}  // namespace tarn5::cups_filter
