#include "entry/entry_support.h"
#include "entry/job_lifecycle.h"
#include "include/tarn5um.h"
#include "modes/mode_hooks.h"
#include "spool/spool_output.h"
#include "stream/pjl.h"

using namespace tarn5;

extern "C" uintptr_t DrvFBEndDoc(uintptr_t handle, uintptr_t, uintptr_t, uintptr_t, uintptr_t,
                                 uintptr_t) noexcept {
  EntryCall call(handle);
  JobState* job = call.Job();
  if (!job) return 0;

  // Create jobs record and print nothing, so they send no port request either.
  if (IsCreateJob(*job)) {
    const uint16_t recorded = ModesEndCreateJob(*job);
    uint16_t result = ReleaseJobResources();
    if (!recorded) result = 0;
    FinishJob(call, false);
    return call.Finish(result);
  }

  uint16_t result = 1;
  bool drawingLost = false, outOfReach = false;
  if (job->PagesOnSheet) {
    if (!IsRecordingJob(*job)) result = ClosePage(0, 0, true);
    drawingLost = job->SheetDrawingLost != 0;
    outOfReach = !IsRecordingJob(*job) && NoteSheetOutOfReach(*job);
    job->PagesOnSheet = 0;
  }
  const EndDocWork work = ModesEndDoc(*job, result, JobSteps{&ClosePage});
  if (!work.twoPass && work.result) WriteJobTrailer();

  result = ReleaseJobResources();
  SpoolFlush();
  // Output lost on the way makes the whole job a failure; its reason is already noted.
  if (SpoolShut()) result = 0;
  // The last sheet went out without some of its drawing.
  if (drawingLost) {
    NoteFailure(TARN5_FAILURE_NO_MEMORY);
    result = 0;
  }
  // The last sheet went out blank: its paper was out of the plane store's reach.
  if (outOfReach) result = 0;
  // Some of the recorded pages could not be read back; the damage's reason is noted.
  if (work.pagesLost) result = 0;
  // The document's end is where the file printer learns that its bytes did not all reach
  // the disk.
  if (work.twoPass && !SpoolEndDocument()) result = 0;
  // A document the modes ended before the last lost bytes on the way.
  if (work.outputLost) result = 0;
  FinishJob(call, true);
  return call.Finish(result);
}
