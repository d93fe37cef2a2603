// Tarn5LastFailure and the reasons' texts: one list, so that front ends keep none of their own.
#include "entry/live_jobs.h"
#include "include/job_failure.h"
#include "include/tarn5um.h"
#include "platform/spooler.h"

extern "C" {

// Takes a copy of the job's failure record through ReadLiveJobFailure, then hands out both the
// whole record and its reason. A caller that wants only the reason may pass null for failure.
TARN5_API uint32_t Tarn5LastFailure(uintptr_t job, Tarn5Failure* failure) noexcept {
  const Tarn5Failure found = tarn5::ReadLiveJobFailure(job);
  if (failure != nullptr) *failure = found;
  return found.reason;
}

// Still answers after a job has ended, because FinishJob copies the job's last failure into its
// printer before freeing the job block. Each job that ends on the printer replaces the record,
// even one that noted no failure.
TARN5_API uint32_t Tarn5PrinterLastFailure(uintptr_t printer, Tarn5Failure* failure) noexcept {
  Tarn5Failure found{};
  // Zero leaves the zeroed record; any other value is dereferenced unchecked, so it must be a
  // printer handle not yet closed.
  if (printer != 0) found = reinterpret_cast<const tarn5::Printer*>(printer)->LastFailure;
  if (failure != nullptr) *failure = found;
  return found.reason;
}

// Returns string literals, never null, so callers must not free them. A new reason needs its case
// here, or it reads as "unknown failure".
TARN5_API const char* Tarn5FailureText(uint32_t reason) noexcept {
  switch (reason) {
    case TARN5_FAILURE_NONE: return "no failure";
    case TARN5_FAILURE_PORT_IN_USE: return "the printer port is in use";
    case TARN5_FAILURE_SETTINGS_UNUSABLE: return "the settings ask for a sheet that cannot be held";
    case TARN5_FAILURE_NO_MEMORY: return "out of memory";
    case TARN5_FAILURE_SPOOLER_WRITE: return "the spooler refused a write";
    case TARN5_FAILURE_OUTPUT_CLOSE: return "the output could not be closed cleanly";
    case TARN5_FAILURE_MODE_NOT_BUILT: return "the settings ask for a job mode not built yet";
    case TARN5_FAILURE_NOT_A_JOB: return "the handle is not a live job";
    case TARN5_FAILURE_JOB_BUSY: return "the job is in a call on another thread";
    case TARN5_FAILURE_BAD_ARGUMENT: return "a required argument is missing";
    case TARN5_FAILURE_SIDE_FILE: return "a side file could not be created or read back";
    case TARN5_FAILURE_OVERLAY_UNUSABLE: return "the overlay file cannot be used";
    default: return "unknown failure";
  }
}

}  // extern "C"
