#include "displaylist/accumulator.h"
#include "entry/entry_support.h"
#include "entry/job_lifecycle.h"
#include "include/tarn5um.h"
#include "modes/mode_hooks.h"
#include "page/page_layout.h"
#include "spool/spool_output.h"

using namespace tarn5;

namespace {

// The frame's commands travel as the page's own blocks do: into the side file that records
// the page, each as a record of its own, or into the accumulator at the page's origins, so
// that they are drawn with the page wherever and whenever it is drawn.
void DrawPageBorders(JobState& job) {
  const BorderCommands frame = PageBorderCommands(job);
  for (std::size_t i = 0; i < frame.count; ++i) {
    const std::span<const uint8_t> command = frame.Command(i);
    if (!ModesTakeBorderCommand(job, command))
      AppendBlock(command, 0, job.RowOrigin, job.ColumnOrigin);
  }
}

}  // namespace

extern "C" uintptr_t DrvFBEndPage(uintptr_t handle, uintptr_t pageNumber, uintptr_t, uintptr_t,
                                  uintptr_t, uintptr_t) noexcept {
  EntryCall call(handle);
  JobState* job = call.Job();
  if (!job) return 0;
  const uint32_t page = uint32_t(pageNumber);
  if (ModesKeepPage(*job, page)) return call.Finish(1);
  if (job->PageBorders) DrawPageBorders(*job);
  ++job->PagesOnSheet;

  uint16_t result = 1;
  if (!ModesFinishPage(*job, page)) {
    // At or past a full sheet: a sheet never holds more pages than it has places for,
    // also when the count per sheet shrank under pages already placed.
    if (job->PagesOnSheet >= job->PagesPerSheet) {
      result = ClosePage(job->RowOrigin, job->ColumnOrigin, true);
      SpoolFlush();
      job->PagesOnSheet = 0;
    } else {
      result = ClosePage(job->RowOrigin, job->ColumnOrigin, false);
    }
  }
  PlacePage();
  // This sheet, or one before it, cannot reach the printer; the failed write noted why.
  if (SpoolShut()) result = 0;
  // Some of this sheet's drawing had no memory to go to.
  if (job->SheetDrawingLost) {
    NoteFailure(TARN5_FAILURE_NO_MEMORY);
    result = 0;
  }
  if (NoteSheetOutOfReach(*job)) result = 0;
  return call.Finish(result);
}
