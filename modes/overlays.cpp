// Overlays: a create job records its drawing into the file at OverlayName; a use job draws that
// file under its pages.
#include "include/job_state.h"
#include "include/message_box.h"
#include "modes/job_modes.h"
#include "modes/prompts.h"
#include "modes/side_files.h"
#include "platform/files.h"

namespace tarn5 {

// Without OK no file is made; the job's blocks then go to the accumulator and are never
// printed. A file that cannot be created leaves an invalid handle, so that every block the
// job sends fails rather than vanishing.
void StartOverlayCreation() {
  JobState& job = Job();
  if (AskOverlayCreate(job.OverlayName) != msgbox::kIdOk) return;
  job.OverlayFile = CreateRecordingFile(job.OverlayName, true);
}

// Anything but Yes (also a box that could not be shown) prints the job without the overlay.
void PrepareOverlayUse() {
  JobState& job = Job();
  if (!job.OverlayConfirm) return;
  if (AskOverlayUse(job.OverlayName) != msgbox::kIdYes) job.OverlayMode = 0;
}

uint16_t ReplayOverlay() {
  JobState& job = Job();
  return ReplayFlatFile(job.OverlayName, job.OverlayFile, job.RowOrigin, job.ColumnOrigin);
}

}  // namespace tarn5
