// The files the create jobs record into: made at the job's start, closed at its end, which lets
// later jobs open them.
#include <cerrno>

#include "include/job_failure.h"
#include "include/job_state.h"
#include "modes/job_modes.h"
#include "platform/files.h"

namespace tarn5 {

FileHandle CreateRecordingFile(const char16_t* path, bool userPath) {
  const FileHandle file = platform::OpenFile(
      path, platform::FileAccess::ReadWrite, platform::FileDisposition::CreateAlways,
      userPath ? platform::FilePlace::UserPath : platform::FilePlace::Private);
  // The job goes on, each of its blocks failing; the reason says why.
  if (!platform::IsValidFile(file)) {
    NoteFailure(TARN5_FAILURE_SIDE_FILE, 0, uint32_t(errno));
    Job().CreateRecordingCut = 1;
  }
  return file;
}

namespace {

// 0 for a file that could not be made (nothing was recorded) or did not close cleanly (what
// was recorded may not all be on the disk); a field never opened (no OK) is no failure.
uint16_t CloseHandleField(FileHandle& field) {
  uint16_t result = 1;
  if (field == platform::kInvalidFile) {
    result = 0;
  } else if (platform::IsValidFile(field) && !platform::CloseFile(field)) {
    NoteFailure(TARN5_FAILURE_SIDE_FILE, 0, uint32_t(errno));
    result = 0;
  }
  field = 0;
  return result;
}

}  // namespace

// Both fields, whichever the job was: a job asked to create an overlay and a watermark at once
// records into the overlay file, and must not leave it open (and locked) behind it.
uint16_t CloseCreateFile() {
  JobState& job = Job();
  const uint16_t overlay = CloseHandleField(job.OverlayFile);
  const uint16_t watermark = CloseHandleField(job.WatermarkFile);
  return overlay & watermark & (job.CreateRecordingCut ? 0 : 1);
}

}  // namespace tarn5
