#include "modes/mode_hooks.h"

#include <cerrno>

#include "include/job_failure.h"
#include "include/job_settings.h"
#include "modes/booklet.h"
#include "modes/job_modes.h"
#include "modes/manual_duplex.h"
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

// A page-indexed file that cannot be made refuses the job here, with its reason: recording
// into nothing would print blank sheets at the end.
uint16_t ModesStartDoc(JobState& job) {
  if (job.OverlayMode == 1) {
    StartOverlayCreation();
    return 1;
  }
  if (job.WatermarkMode == 1) {
    StartWatermarkCreation();
    return 1;
  }
  if (job.OverlayMode == 2) PrepareOverlayUse();
  uint16_t opened = 1;
  if (job.ManualDuplexMode && !OpenPageFile(PageFile::Duplex)) opened = 0;
  job.DuplexChain.PageCount = 0;
  if (job.PageOrderMode && !OpenPageFile(PageFile::Order)) opened = 0;
  job.OrderChain.PageCount = 0;
  if (IsBooklet(job) && !OpenPageFile(PageFile::Booklet)) opened = 0;
  job.BookletChain.PageCount = 0;
  return opened;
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
  if (IsBooklet(job)) {
    result = BeginPageBlock(PageFile::Booklet);
    ++job.BookletChain.PageCount;
  }
  return result;
}

bool ModesTakeBlock(JobState& job, std::span<const uint8_t> block, uint32_t tag, uint16_t* result) {
  uint16_t written = 0;
  if (!DivertBlock(block, tag, &written)) return false;
  // A record that could not be written whole leaves a recording that ends early; the reason is
  // the failed write's.
  if (!written && IsCreateJob(job)) {
    if (!job.CreateRecordingCut) NoteFailure(TARN5_FAILURE_SIDE_FILE, 0, uint32_t(errno));
    job.CreateRecordingCut = 1;
  }
  if (result) *result = written;
  return true;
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
    // A recorded sheet is full as a printed one would be: the next page starts the next sheet,
    // which takes that page's orientation. A booklet's sheets hold two pages.
    const uint16_t perSheet = IsBooklet(job) ? 2 : job.PagesPerSheet ? job.PagesPerSheet : 1;
    if (job.PagesOnSheet >= perSheet) job.PagesOnSheet = 0;
    return true;
  }
  if (job.WatermarkMode == 2 && (!job.WatermarkFirstPageOnly || pageNumber == 1)) AddWatermark();
  return false;
}

uint16_t ModesEndCreateJob(JobState&) { return CloseCreateFile(); }

// The pages' blocks went into one file only, the first of duplex, order and booklet that the
// job records into; the other files hold empty pages. Only the mode whose file holds the job
// prints it, so that two modes set at once print the job once, without blank sheets, and the
// trailer rule is that mode's.
EndDocWork ModesEndDoc(JobState& job, uint16_t result, const JobSteps& steps) {
  EndDocWork work{result, false, false, false};
  job.ClosePageStep = steps.closePage;
  const uint32_t damage = job.SideFileDamage;
  if (job.ManualDuplexMode) {
    const TwoPassEnd end = ManualDuplexEndJob();
    work.result = end.result;
    work.twoPass = end.secondDocument;
    work.outputLost = end.outputLost;
  } else if (job.PageOrderMode) {
    work.result = PageOrderEndJob();
  } else if (IsBooklet(job)) {
    // Its result is not the job's. A booklet without pages has sent all it will (at most an
    // instruction page with its trailer): the job adds no trailer of its own.
    const TwoPassEnd end = BookletEndJob();
    if (end.secondDocument)
      work.twoPass = true;
    else
      work.result = 0;
    work.outputLost = end.outputLost;
  }
  work.pagesLost = job.SideFileDamage != damage;
  return work;
}

void ModesEndJob(JobState&) { CloseSideFiles(); }

}  // namespace tarn5
