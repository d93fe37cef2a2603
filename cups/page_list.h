// One raster page as a rendering front end sends it: its display list, block by block,
// through DrvFBWritePrinter, between the page's DrvFBStartPage and DrvFBEndPage.
//
// - Grey pages (a monochrome job): eight-bit records of greys at their own size, in strips,
//   which the module screens; a strip of black and white alone as a one-bit record.
// - Colour pages: raster columns, one per dot column from the right, samples of black,
//   yellow, magenta and cyan that the module screens; each sample covers a fixed number of
//   rows (kColourSamplesPerInch down the page), so that a column can leave out its blank ends.
// - Pages the raster's producer has halftoned: one-bit records, one per plane and strip, each
//   laid in its own plane's ink over what is there.
// Blank strips and blank column ends are not sent: the planes start without ink.
#pragma once

#include <csignal>
#include <cstdint>
#include <span>
#include <string>

#include "cups/ink_conversion.h"
#include "cups/raster_page.h"

namespace tarn5::cups_filter {

inline constexpr uint32_t kColourSamplesPerInch = 150;
inline constexpr uint32_t kStripRows = 64;

// Reads the next raster line of `bytes` bytes; false when the raster ends early.
struct LineSource {
  void* context = nullptr;
  bool (*read)(void* context, uint8_t* line, uint32_t bytes) = nullptr;
};

// Reads line `y` (from 0) of the page into `line`, all of its bytes; false, with `error`
// naming the line, when the raster ends before it.
bool ReadLine(LineSource lines, std::span<uint8_t> line, uint32_t y, std::string& error);

struct PageSink {
  uintptr_t job = 0;
  InkConverter convert = kFullBlack;
  const volatile std::sig_atomic_t* cancel = nullptr;  // nonzero: stop at the next band
};

enum class PageOutcome { Sent, Cancelled, Failed };

// Reads the page's `format.height` lines and sends its display list. Failed (with `error`)
// when the raster ends early or the module refuses a block.
PageOutcome SendPageList(const PageFormat& format, LineSource lines, const PageSink& sink,
                         std::string& error);

}  // namespace tarn5::cups_filter
