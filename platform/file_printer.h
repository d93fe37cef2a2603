// The built-in printer that writes the job's bytes RAW into files, for tools and tests.
// The first document's file is created (or truncated) when the printer is made; each
// StartDocPrinter (a two-pass job's second document) starts the next numbered file:
// "out.prn" -> "out.2.prn", "out.3.prn", ...; a name without extension gets ".2", ".3", ...
#pragma once

#include <climits>
#include <span>
#include <string>

#include "platform/spooler.h"

namespace tarn5::platform {

// Null when the file cannot be created (or the memory for its state had). Release with
// DestroyPrinter.
Printer* CreateFilePrinter(const char* path);
// The name of the n-th document's file (n counted from 1; 1 is `path` itself), terminated in
// `out`; false when it does not fit.
bool NumberedDocumentName(const char* path, uint32_t n, std::span<char> out);
// The same as a string, for the tools (it allocates).
inline std::string NumberedDocumentPath(const std::string& path, uint32_t n) {
  char name[PATH_MAX];
  return NumberedDocumentName(path.c_str(), n, name) ? std::string(name) : std::string();
}

// Releases a printer made by CreateFilePrinter or by copying a host spooler, closing a file
// printer's open document. False for a null printer and for a file printer that lost bytes:
// a write, a document's file or a close failed at any time (errno is then that failure's).
bool DestroyPrinter(Printer* printer);

}  // namespace tarn5::platform
