#include "entry/entry_support.h"
#include "include/tarn5um.h"
#include "modes/side_files.h"
#include "page/plane_store.h"
#include "spool/spool_output.h"
#include "stream/pjl.h"

using namespace tarn5;

extern "C" uintptr_t DrvFBAbort(uintptr_t handle, uintptr_t count, uintptr_t, uintptr_t, uintptr_t,
                                uintptr_t) {
  JobState* job = EnterJob(handle);
  if (!job) return 0;
  uint16_t result = ReleaseAbortedJob();
  if (uint32_t(count) > 1) {
    WriteJobTrailer();
    SpoolFlush();
    // The trailer the front end asked for did not go out. Reason: a failed spooler write.
    if (SpoolShut()) result = 0;
  }
  CloseSideFiles();
  ReleaseJobState();
  PortRelease(kPortParallel);
  PortRelease(kPortUsb);
  return result;
}
