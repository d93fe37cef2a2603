// A whole CUPS raster job through the driver's entry points: the settings record from the
// first page's header and the options, every page between DrvFBStartPage and DrvFBEndPage
// (a page whose settings differ from the last one's first passes them by DrvFBUpdatePInfo),
// and the filter's status lines (PAGE:, INFO:, ERROR:, DEBUG:) on the log.
#pragma once

#include <cups/raster.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <string>

#include "cups/ink_conversion.h"

namespace tarn5::cups_filter {

struct RasterJobSetup {
  std::string title = "document";  // the spooler document's name
  std::string overlayName;         // the Tarn5OverlayName option
  std::string overlayDir;          // where overlay files are kept
  // The colour-matching module's profiles; the installed ones unless a caller names others.
  std::string deviceProfile, sourceProfile;
  const volatile std::sig_atomic_t* cancel = nullptr;
  std::FILE* log = stderr;
};

// The job's exit status: 0 when every page was printed and the job ended cleanly; 1 when the
// raster held no page, a page could not be printed, the driver refused the job or the job
// was cancelled (the driver then closes what it had sent).
int PrintRasterJob(cups_raster_t* raster, uintptr_t printer, const RasterJobSetup& setup);

}  // namespace tarn5::cups_filter
