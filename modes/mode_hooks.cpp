#include "modes/mode_hooks.h"

#include "include/job_settings.h"
#include "modes/booklet.h"
#include "modes/job_modes.h"
#include "modes/manual_duplex.h"
#include "modes/side_files.h"

namespace tarn5 {
uint32_t ModesDecideOverlay(uint8_t* settings) {
  char16_t overlayName[settings::OverlayNameUnits];
  ReadWide(settings, settings::OverlayName, settings::OverlayNameUnits, overlayName,
           settings::OverlayNameUnits);
  uint32_t overlayMode = 0;
  if (overlayName[0]) {
    if (OverlayFileExists(overlayName))
      overlayMode = 2;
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

EndDocWork ModesEndDoc(JobState& job, uint16_t result, const JobSteps& steps) {
  EndDocWork work{result, false, false};
  if (job.ManualDuplexMode) {
    const TwoPassEnd end = ManualDuplexEndJob(steps);
    work.result = end.result;
    work.twoPass = end.secondDocument;
    work.outputLost = end.outputLost;
  }
  if (job.PageOrderMode) work.result = PageOrderEndJob();
  if (IsBooklet(job)) {
    // Its result is not the job's. A booklet without pages has sent all it will (at most an
    // instruction page with its trailer): the job adds no trailer of its own.
    const TwoPassEnd end = BookletEndJob(steps);
    if (end.secondDocument)
      work.twoPass = true;
    else
      work.result = 0;
    work.outputLost = work.outputLost || end.outputLost;
  }
  return work;
}

void ModesEndJob(JobState&) { CloseSideFiles(); }

}  // namespace tarn5
