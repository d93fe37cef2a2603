#include "entry/entry_support.h"
#include "include/tarn5um.h"
#include "modes/job_modes.h"
#include "modes/side_files.h"
#include "page/page_layout.h"
#include "page/plane_store.h"
#include "spool/spool_output.h"

using namespace tarn5;

extern "C" uintptr_t DrvFBEndPage(uintptr_t handle, uintptr_t pageNumber, uintptr_t, uintptr_t,
                                  uintptr_t, uintptr_t) {
  JobState* job = EnterJob(handle);
  if (!job) return 0;
  const uint32_t page = uint32_t(pageNumber);
  if (IsCreateJob(*job)) {
    RecordPageSlot(page);
    return 1;
  }
  if (job->PageBorders) DrawPageBorders();
  ++job->PagesOnSheet;

  uint16_t result = 1;
  if (!IsRecordingJob(*job)) {
    if (job->WatermarkMode == 2 && (!job->WatermarkFirstPageOnly || page == 1)) AddWatermark();
    // At or past a full sheet: a sheet never holds more pages than it has places for,
    // also when the count per sheet shrank under pages already placed.
    if (job->PagesOnSheet >= job->PagesPerSheet) {
      result = ClosePage(job->RowOrigin, job->ColumnOrigin, true);
      SpoolFlush();
      job->PagesOnSheet = 0;
    } else {
      result = ClosePage(job->RowOrigin, job->ColumnOrigin, false);
    }
  } else {
    RecordPageSlot(page);
  }
  PlacePage();
  // This sheet, or one before it, cannot reach the printer. Reason: a failed spooler write.
  if (SpoolShut()) result = 0;
  // Some of this sheet's drawing had no memory to go to. Reason: no memory.
  if (job->SheetDrawingLost) result = 0;
  return result;
}
