// rastertotarn5: the CUPS filter that prints CUPS raster pages on the tarn5 printer. It is the
// rendering front end of the driver: each page becomes a display list sent through the
// driver's entry points, and the printer stream goes to standard output.
#include <cups/cups.h>
#include <cups/raster.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "cups/filter_paths.h"
#include "cups/raster_job.h"
#include "include/tarn5um.h"

namespace {

volatile std::sig_atomic_t gCancel = 0;
extern "C" void OnTerminate(int) { gCancel = 1; }

void Usage(std::FILE* to) {
  std::fputs(
      "usage: rastertotarn5 job-id user title copies options [file]\n"
      "\n"
      "A CUPS filter: reads CUPS raster pages (from FILE, or standard input) and writes the\n"
      "tarn5 printer stream to standard output. Progress and faults go to standard error as\n"
      "PAGE:, INFO:, ERROR: and DEBUG: lines. SIGTERM cancels the job at the next page or\n"
      "band. The exit status is 0 when every page was printed, 1 otherwise (no pages, a page\n"
      "that cannot be printed, a refused or cancelled job).\n"
      "\n"
      "Options (in the options argument, name=value):\n"
      "  Tarn5OverlayName=FILE   the overlay file in " TARN5_OVERLAY_DIR
      " that the overlay option prints under every page\n",
      to);
}

// A failed write shuts the driver's channel; the job then ends without its stream, which the
// exit status must say.
int WriteOut(void* failed, const void* bytes, uint32_t length, uint32_t* written) {
  const std::size_t n = std::fwrite(bytes, 1, length, stdout);
  *written = uint32_t(n);
  if (n != length) *static_cast<bool*>(failed) = true;
  return n == length;
}
int StartDoc(void*, const char16_t*, const char16_t*, const char16_t*) { return 1; }
int Flush(void*) { return std::fflush(stdout) == 0; }

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    Usage(stdout);
    return 0;
  }
  if (argc != 6 && argc != 7) {
    Usage(stderr);
    return 1;
  }
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGTERM, OnTerminate);

  std::FILE* input = stdin;
  if (argc == 7) {
    input = std::fopen(argv[6], "rb");
    if (!input) {
      std::fprintf(stderr, "ERROR: cannot open %s: %s\n", argv[6], std::strerror(errno));
      return 1;
    }
  }
  cups_raster_t* raster = cupsRasterOpen(fileno(input), CUPS_RASTER_READ);
  if (!raster) {
    std::fputs("ERROR: the input is not a CUPS raster stream\n", stderr);
    return 1;
  }

  tarn5::cups_filter::RasterJobSetup setup;
  setup.title = argv[3];
  setup.cancel = &gCancel;
  setup.overlayDir = TARN5_OVERLAY_DIR;
  cups_option_t* options = nullptr;
  const int count = cupsParseOptions(argv[5], 0, &options);
  if (const char* overlay = cupsGetOption("Tarn5OverlayName", count, options))
    setup.overlayName = overlay;
  cupsFreeOptions(count, options);

  // The driver's system directory holds its installed files (message texts, instruction
  // pages, colour profiles) and the side files and watermarks of its jobs. Without it (a
  // filter run from the build tree) the side files go to the job's own temporary folder.
  std::error_code noDir;
  if (std::filesystem::is_directory(TARN5_SYSTEM_DIR, noDir)) {
    Tarn5SetSystemDirectory(TARN5_SYSTEM_DIR);
  } else {
    const char* tmp = std::getenv("TMPDIR");
    Tarn5SetSystemDirectory(tmp && *tmp ? tmp : "/tmp");
    std::fprintf(stderr, "DEBUG: no %s; the driver's side files go to %s\n", TARN5_SYSTEM_DIR,
                 tmp && *tmp ? tmp : "/tmp");
  }

  bool writeFailed = false;
  Tarn5Spooler spooler{&writeFailed, WriteOut, StartDoc, Flush, Flush, Flush};
  const uintptr_t printer = Tarn5OpenPrinter(&spooler);
  int status = tarn5::cups_filter::PrintRasterJob(raster, printer, setup);
  Tarn5ClosePrinterHandle(printer);
  cupsRasterClose(raster);
  if (input != stdin) std::fclose(input);
  if (writeFailed || std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fputs("ERROR: the printer stream could not be written\n", stderr);
    status = 1;
  }
  return status;
}
