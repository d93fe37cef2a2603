/*
 * Passes the print job's calls on to the callbacks held in the Printer. Each function returns 0
 * for a null printer or an unset callback, and otherwise turns the callback's answer into 0 or 1.
 */
#include "platform/spooler.h"

namespace tarn5::platform {

int WritePrinter(Printer* printer, const void* bytes, uint32_t length, uint32_t* written) {
  uint32_t ignored = 0;
  // The callback thus gets a valid count pointer even when the caller wants no count, and the
  // count is 0 if no callback runs.
  if (written == nullptr) written = &ignored;
  *written = 0;
  if (printer == nullptr || printer->Calls.writePrinter == nullptr) return 0;
  return printer->Calls.writePrinter(printer->Calls.context, bytes, length, written) != 0;
}

int StartDocPrinter(Printer* printer, const char16_t* documentName, const char16_t* outputFile,
                    const char16_t* dataType) {
  if (printer == nullptr || printer->Calls.startDocPrinter == nullptr) return 0;
  return printer->Calls.startDocPrinter(printer->Calls.context, documentName, outputFile,
                                        dataType) != 0;
}

int EndPagePrinter(Printer* printer) {
  if (printer == nullptr || printer->Calls.endPagePrinter == nullptr) return 0;
  return printer->Calls.endPagePrinter(printer->Calls.context) != 0;
}

int EndDocPrinter(Printer* printer) {
  if (printer == nullptr || printer->Calls.endDocPrinter == nullptr) return 0;
  return printer->Calls.endDocPrinter(printer->Calls.context) != 0;
}

// Only the callback is called; this function itself frees neither the Printer nor its Owned state.
int ClosePrinter(Printer* printer) {
  if (printer == nullptr || printer->Calls.closePrinter == nullptr) return 0;
  return printer->Calls.closePrinter(printer->Calls.context) != 0;
}

}  // namespace tarn5::platform
