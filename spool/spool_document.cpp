// The spooler documents of two-pass jobs, and the document information they are opened with.
// Ordinary jobs never start or end a document: the one on the handle belongs to the caller.
#include <algorithm>
#include <iterator>

#include "include/job_failure.h"
#include "include/job_state.h"
#include "platform/spooler.h"
#include "spool/spool_output.h"

namespace tarn5 {

namespace {

// Copies a zero-terminated string into a fixed field, cut to leave room for the terminator.
template <std::size_t N>
void StoreTerminated(char16_t (&field)[N], const char16_t* text) {
  std::size_t n = 0;
  if (text != nullptr)
    while (n + 1 < N && text[n] != 0) field[n] = text[n], ++n;
  std::fill(field + n, field + N, char16_t(0));
}

}  // namespace

void SpoolStoreDocumentInfo(const char16_t* documentName, const char16_t* outputFile) {
  SpoolOutput& spool = Job().Spool;
  StoreTerminated(spool.DocumentName, documentName);
  StoreTerminated(spool.OutputFile, outputFile);
  StoreTerminated(spool.DataType, u"RAW");
}

uint16_t SpoolStartDocument() {
  SpoolOutput& spool = Job().Spool;
  // The spooler reads these as zero-terminated strings: make sure each one ends in its field.
  spool.DocumentName[std::size(spool.DocumentName) - 1] = 0;
  spool.OutputFile[std::size(spool.OutputFile) - 1] = 0;
  spool.DataType[std::size(spool.DataType) - 1] = 0;
  spool.DocumentInfo[0] = spool.DocumentName;
  spool.DocumentInfo[1] = spool.OutputFile;
  spool.DocumentInfo[2] = spool.DataType;

  Printer* printer = spool.PrinterHandle;
  if (printer != nullptr &&
      platform::StartDocPrinter(printer, spool.DocumentInfo[0], spool.DocumentInfo[1],
                                spool.DocumentInfo[2])) {
    spool.Buffered = 0;
    return 1;
  }
  // Without a document the second pass has nowhere to go: the channel shuts. The handle's
  // owner releases it; the job only forgets it.
  if (printer != nullptr) platform::ClosePrinter(printer);
  spool.Open = 0;
  spool.PrinterHandle = nullptr;
  return 0;
}

uint16_t SpoolEndDocument() {
  SpoolOutput& spool = Job().Spool;
  // A document that cannot be ended (a file printer whose close failed) may have lost bytes.
  if (spool.PrinterHandle != nullptr && !platform::EndDocPrinter(spool.PrinterHandle)) {
    NoteFailure(TARN5_FAILURE_OUTPUT_CLOSE);
    return 0;
  }
  return 1;
}

}  // namespace tarn5
