// Buffered writes to the spooler. Small writes gather in the job's 4096-byte buffer; a write
// that would fill it flushes what is there and goes out directly, so no write is ever split
// between the buffer and the spooler and no large block is copied.
#include <algorithm>
#include <cstring>

#include "include/job_failure.h"
#include "include/job_state.h"
#include "platform/spooler.h"
#include "spool/spool_output.h"

namespace tarn5 {

namespace {

// After a failed spooler write the channel stays shut for the rest of the job; the job goes
// on without output. The handle belongs to whoever opened it, so it is only forgotten here.
void ShutDownChannel(SpoolOutput& spool) {
  if (Printer* printer = spool.PrinterHandle) {
    platform::EndPagePrinter(printer);
    platform::EndDocPrinter(printer);
    platform::ClosePrinter(printer);
  }
  spool.Buffered = 0;
  spool.Open = 0;
  spool.PrinterHandle = nullptr;
}

// Hands `length` bytes to the spooler. A spooler may report success for part of a write: the
// rest goes again until all is taken, so a working spooler that takes everything sees exactly
// one call. A success that takes nothing would repeat for ever, and a count above what was
// asked cannot be trusted (going on from it would read past the caller's bytes): both count
// as failed writes. A channel without a printer (a create job) has nowhere to send bytes,
// which also counts as a failed write but calls no spooler function.
bool WriteToSpooler(SpoolOutput& spool, const uint8_t* bytes, uint32_t length) {
  for (uint32_t sent = 0; sent < length;) {
    const uint32_t left = length - sent;
    if (spool.PrinterHandle == nullptr ||
        !platform::WritePrinter(spool.PrinterHandle, bytes + sent, left, &spool.Written) ||
        spool.Written == 0 || spool.Written > left) {
      NoteFailure(TARN5_FAILURE_SPOOLER_WRITE, 0, length);
      ShutDownChannel(spool);
      return false;
    }
    sent += spool.Written;
  }
  return true;
}

}  // namespace

bool SpoolShut() { return Job().Spool.Open <= 0; }

uint16_t SpoolFlush() {
  SpoolOutput& spool = Job().Spool;
  if (spool.Buffered == 0 || spool.Open <= 0) return 0;
  const uint32_t length = std::min(spool.Buffered, kSpoolBufferBytes);
  if (!WriteToSpooler(spool, spool.Buffer, length)) return 0;
  spool.Buffered = 0;
  return 1;
}

uint32_t SpoolWrite(const void* data, uint32_t length) {
  SpoolOutput& spool = Job().Spool;
  if (spool.Open <= 0 || length == 0 || data == nullptr) return 0;
  const auto* bytes = static_cast<const uint8_t*>(data);

  // Summed in 64 bits: a length near 4 GiB must not wrap round into the buffer.
  if (uint64_t(spool.Buffered) + length < kSpoolBufferBytes) {
    std::memcpy(spool.Buffer + spool.Buffered, bytes, length);
    spool.Buffered += length;
    return length;
  }
  if (spool.Buffered != 0 && SpoolFlush() == 0) return 0;

  for (uint32_t sent = 0; sent < length;) {
    const uint32_t piece = std::min(length - sent, kSpoolPieceBytes);
    if (!WriteToSpooler(spool, bytes + sent, piece)) return 0;
    sent += piece;
  }
  spool.Buffered = 0;
  return length;
}

}  // namespace tarn5
