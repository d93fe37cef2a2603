#include "entry/entry_support.h"
#include "include/tarn5um.h"
#include "modes/job_modes.h"
#include "modes/side_files.h"
#include "page/plane_store.h"
#include "spool/spool_output.h"
#include "stream/pjl.h"

using namespace tarn5;

extern "C" uintptr_t DrvFBEndDoc(uintptr_t handle, uintptr_t, uintptr_t, uintptr_t, uintptr_t,
                                 uintptr_t) {
  JobState* job = EnterJob(handle);
  if (!job) return 0;

  // Create jobs record and print nothing, so they send no port request either.
  if (job->WatermarkMode == 1 || job->OverlayMode == 1) {
    CloseCreateFile();
    uint16_t result = ReleaseJobResources();
    ReleaseJobState();
    return result;
  }

  uint16_t result = 1;
  bool drawingLost = false;
  if (job->PagesOnSheet) {
    if (!IsRecordingJob(*job)) result = ClosePage(0, 0, true);
    drawingLost = job->SheetDrawingLost != 0;
    job->PagesOnSheet = 0;
  }
  bool twoPass = false;
  if (job->ManualDuplexMode) {
    result = ManualDuplexEndJob();
    twoPass = true;
  }
  if (job->PageOrderMode) result = PageOrderEndJob();
  if (job->BookletMode == 1) {
    BookletEndJob();
    twoPass = true;
  } else if (!twoPass && result) {
    WriteJobTrailer();
  }

  result = ReleaseJobResources();
  SpoolFlush();
  // Output lost on the way makes the whole job a failure. Reason: a failed spooler write.
  if (SpoolShut()) result = 0;
  // The last sheet went out without some of its drawing. Reason: no memory.
  if (drawingLost) result = 0;
  // Reason: a failed close of the output (the document's end is where the file printer
  // learns that its bytes did not all reach the disk).
  if (twoPass && !SpoolEndDocument()) result = 0;
  CloseSideFiles();
  ReleaseJobState();
  PortRelease(kPortParallel);
  PortRelease(kPortUsb);
  return result;
}
