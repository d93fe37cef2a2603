// The printer handle that DrvFBStartDoc receives: a copy of the host's spooler callbacks.
#pragma once

#include <cstdint>

#include "include/tarn5um.h"

namespace tarn5 {

struct Printer {
  Tarn5Spooler Calls;
  void* Owned;  // state of the built-in file printer, or null for a host spooler
  // The last failure of the last job started on this printer, for the host to read after the
  // job is refused or has ended (the job block is gone by then).
  Tarn5Failure LastFailure;
};

namespace platform {
// Each forwards to the host's callback; a missing callback fails (returns 0).
int WritePrinter(Printer* printer, const void* bytes, uint32_t length, uint32_t* written);
int StartDocPrinter(Printer* printer, const char16_t* documentName, const char16_t* outputFile,
                    const char16_t* dataType);
int EndPagePrinter(Printer* printer);
int EndDocPrinter(Printer* printer);
int ClosePrinter(Printer* printer);
}  // namespace platform

}  // namespace tarn5
