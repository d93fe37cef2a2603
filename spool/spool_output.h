// The job's buffered channel to the spooler.
#pragma once

#include <cstdint>

namespace tarn5 {

// Appends bytes to the printer stream; returns length, or 0 when nothing was taken.
uint32_t SpoolWrite(const void* data, uint32_t length);
// Hands the buffered bytes to the spooler; 0 also for an empty buffer.
uint16_t SpoolFlush();
// True once the channel has shut (a failed spooler write, a refused document): from then on
// none of the job's bytes reach the printer, so the entry points that send a sheet or end the
// job report failure.
bool SpoolShut();
// Opens a new spooler document on the printer handle (two-pass jobs).
uint16_t SpoolStartDocument();
// Ends the spooler document on the printer handle, if there is one: 0 when the spooler
// reports that the document could not be ended, else 1.
uint16_t SpoolEndDocument();

// Stores the document information that SpoolStartDocument hands the spooler: the document
// name (cut to 259 characters), the output file (the port name, likewise cut) and the data
// type "RAW". Either string may be null, which stores an empty one.
void SpoolStoreDocumentInfo(const char16_t* documentName, const char16_t* outputFile);

// The largest piece a single spooler write carries when a write bypasses the buffer.
inline constexpr uint32_t kSpoolPieceBytes = 0x7FF0;  // 32752

}  // namespace tarn5
