#include "entry/entry_support.h"
#include "entry/job_lifecycle.h"
#include "include/tarn5um.h"
#include "modes/mode_hooks.h"
#include "spool/spool_output.h"
#include "stream/pjl.h"

using namespace tarn5;

extern "C" uintptr_t DrvFBAbort(uintptr_t handle, uintptr_t count, uintptr_t, uintptr_t, uintptr_t,
                                uintptr_t) noexcept {
  EntryCall call(handle);
  JobState* job = call.Job();
  if (!job) return 0;
  uint16_t result = ReleaseAbortedJob();
  // A create job holds no printer and opened no PJL job: it has no trailer to send, and an
  // abort of it must not fail for a write that had nowhere to go.
  if (uint32_t(count) > 1 && !IsCreateJob(*job)) {
    WriteJobTrailer();
    SpoolFlush();
    // The trailer the front end asked for did not go out; the failed write noted why.
    if (SpoolShut()) result = 0;
  }
  FinishJob(call, true);
  return call.Finish(result);
}
