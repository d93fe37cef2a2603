// The end of a create job: the file it recorded into is closed, which lets later jobs open it.
#include "include/job_state.h"
#include "modes/job_modes.h"
#include "platform/files.h"

namespace tarn5 {
namespace {

void CloseHandleField(FileHandle& field) {
  if (platform::IsValidFile(field)) (void)platform::CloseFile(field);
  field = 0;
}

}  // namespace

// Both fields, whichever the job was: a job asked to create an overlay and a watermark at once
// records into the overlay file, and must not leave it open (and locked) behind it.
void CloseCreateFile() {
  JobState& job = Job();
  CloseHandleField(job.OverlayFile);
  CloseHandleField(job.WatermarkFile);
}

}  // namespace tarn5
