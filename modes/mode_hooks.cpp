#include "modes/mode_hooks.h"

#include "include/job_failure.h"
#include "include/job_settings.h"
#include "modes/job_modes.h"
#include "modes/side_files.h"

namespace tarn5 {
// A name without its terminator within its 512 units is no path at all (a cut one would name
// another file), and an overlay that is there but cannot be read now is never created anew: in
// both cases the job prints without an overlay and keeps the reason.
uint32_t ModesDecideOverlay(uint8_t* settings) {
  char16_t overlayName[settings::OverlayNameUnits + 1];
  const std::size_t units = ReadWide(settings, settings::OverlayName, settings::OverlayNameUnits,
                                     overlayName, settings::OverlayNameUnits + 1);
  uint32_t overlayMode = 0;
  if (units == settings::OverlayNameUnits) {
    NoteFailure(TARN5_FAILURE_OVERLAY_UNUSABLE, uint32_t(settings::OverlayName),
                uint32_t(settings::OverlayNameUnits));
  } else if (units) {
    const OverlayFileCheck check = CheckOverlayFile(overlayName);
    if (check.state == OverlayFile::Usable)
      overlayMode = 2;
    else if (check.state == OverlayFile::Unusable)
      NoteFailure(TARN5_FAILURE_OVERLAY_UNUSABLE, uint32_t(settings::OverlayName),
                  uint32_t(check.error));
    else if (TestSetting<settings::OverlayMode>(settings))
      overlayMode = 1;
  }
  StoreLe32(settings + settings::OverlayMode, overlayMode);
  return overlayMode;
}

void ModesStartDoc(JobState& job) {
  if (job.OverlayMode == 1) {
    StartOverlayCreation();
    return;
  }
  if (job.WatermarkMode == 1) {
    StartWatermarkCreation();
    return;
  }
  if (job.OverlayMode == 2) PrepareOverlayUse();
  if (job.ManualDuplexMode) OpenPageFile(PageFile::Duplex);
  job.DuplexChain.PageCount = 0;
  if (job.PageOrderMode) OpenPageFile(PageFile::Order);
  job.OrderChain.PageCount = 0;
  if (job.BookletMode == 1) OpenPageFile(PageFile::Booklet);
  job.BookletChain.PageCount = 0;
}

uint16_t ModesStartPage(JobState& job, uint16_t sheetResult) {
  uint16_t result = sheetResult;
  if (job.OverlayMode == 2) result = ReplayOverlay();
  if (job.ManualDuplexMode) {
    result = BeginPageBlock(PageFile::Duplex);
    ++job.DuplexChain.PageCount;
  }
  if (job.PageOrderMode) {
    result = BeginPageBlock(PageFile::Order);
    ++job.OrderChain.PageCount;
  }
  if (job.BookletMode == 1) {
    result = BeginPageBlock(PageFile::Booklet);
    ++job.BookletChain.PageCount;
  }
  return result;
}

bool ModesTakeBlock(JobState&, std::span<const uint8_t> block, uint32_t tag, uint16_t* result) {
  return DivertBlock(block, tag, result);
}

bool ModesTakeBorderCommand(JobState&, std::span<const uint8_t> command) {
  return DivertBorderCommand(command);
}

bool ModesKeepPage(JobState& job, uint32_t pageNumber) {
  if (!IsCreateJob(job)) return false;
  RecordPageSlot(pageNumber);
  return true;
}

bool ModesFinishPage(JobState& job, uint32_t pageNumber) {
  if (IsRecordingJob(job)) {
    RecordPageSlot(pageNumber);
    return true;
  }
  if (job.WatermarkMode == 2 && (!job.WatermarkFirstPageOnly || pageNumber == 1)) AddWatermark();
  return false;
}

void ModesEndCreateJob(JobState&) { CloseCreateFile(); }

EndDocWork ModesEndDoc(JobState& job, uint16_t result, const JobSteps&) {
  EndDocWork work{result, false};
  if (job.ManualDuplexMode) {
    work.result = ManualDuplexEndJob();
    work.twoPass = true;
  }
  if (job.PageOrderMode) work.result = PageOrderEndJob();
  if (job.BookletMode == 1) {
    BookletEndJob();  // its result is not the job's
    work.twoPass = true;
  }
  return work;
}

void ModesEndJob(JobState&) { CloseSideFiles(); }

}  // namespace tarn5
