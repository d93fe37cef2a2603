// The built-in printer that writes the job's bytes RAW into files, for tools and tests.
// The first document's file is created (or truncated) when the printer is made; each
// StartDocPrinter (a two-pass job's second document) starts the next numbered file:
// "out.prn" -> "out.2.prn", "out.3.prn", ...; a name without extension gets ".2", ".3", ...
#pragma once

#include <string>

#include "platform/spooler.h"

namespace tarn5::platform {

// Null when the file cannot be created. Release with DestroyPrinter.
Printer* CreateFilePrinter(const std::string& path);
// The name of the n-th document's file (n counted from 1; 1 is `path` itself).
std::string NumberedDocumentPath(const std::string& path, uint32_t n);

// Releases a printer made by CreateFilePrinter or by copying a host spooler, closing a file
// printer's open document. False for a null printer and for a file printer that lost bytes:
// a write, a document's file or a close failed at any time (errno is then that failure's).
bool DestroyPrinter(Printer* printer);

}  // namespace tarn5::platform
