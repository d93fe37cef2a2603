#include "entry/entry_support.h"
#include "entry/job_lifecycle.h"
#include "include/job_failure.h"
#include "include/job_settings.h"
#include "include/tarn5um.h"
#include "modes/mode_hooks.h"
#include "page/page_layout.h"
#include "page/plane_store.h"
#include "stream/band_sink.h"
#include "stream/pjl.h"

using namespace tarn5;

extern "C" uintptr_t DrvFBStartPage(uintptr_t handle, uintptr_t, uintptr_t, uintptr_t, uintptr_t,
                                    uintptr_t settingsAddress) noexcept {
  EntryCall call(handle);
  JobState* job = call.Job();
  if (!job) return 0;
  const auto* s = reinterpret_cast<const uint8_t*>(settingsAddress);
  if (!s) {
    NoteFailure(TARN5_FAILURE_BAD_ARGUMENT, 6);
    return 0;
  }

  // The pages after the first may take their paper from the alternate fields; the switch
  // ends the PJL job that is open, so that the next sheet opens one with the new paper.
  if (TestSetting<settings::AltPaperSettings>(s) && !job->JobHeaderPending) {
    if (job->AltPaperPending == 1) {
      WriteJobTrailer();
      job->JobHeaderPending = 1;
    }
    job->AltPaperPending = 0;
    job->PaperIndex = TakeSetting<settings::AltPaperIndex, SettingsMoment::PageStart>(s);
    job->PaperSource = TakeSetting<settings::AltPaperSource, SettingsMoment::PageStart>(s);
    job->PaperType = TakeSetting<settings::AltPaperType, SettingsMoment::PageStart>(s);
  } else {
    job->PaperIndex = TakeSetting<settings::PaperIndex, SettingsMoment::PageStart>(s);
    job->PaperSource = TakeSetting<settings::PaperSource, SettingsMoment::PageStart>(s);
    job->PaperType = TakeSetting<settings::PaperType, SettingsMoment::PageStart>(s);
  }
  job->Resolution = TakeSetting<settings::Resolution, SettingsMoment::PageStart>(s);
  job->Copies = TakeSetting<settings::Copies, SettingsMoment::PageStart>(s);
  job->Orientation = TakeSetting<settings::Orientation, SettingsMoment::PageStart>(s);

  uint16_t result = 1;
  const bool newSheet = !job->PagesOnSheet || IsRecordingJob(*job);
  if (newSheet) {
    // A sheet begun without the last one's end: what its display list left drawing ends first.
    AwaitJobWorkers(*job);
    result = StartSheet(s);
    ReplaceSettingsCopy(s);
    if (IsCreateJob(*job)) return call.Finish(result);
  }
  // The page is placed before the modes hand it anything (the overlay), so that what the
  // accumulator draws early lands at this page's origins, not the last page's.
  if (!job->PagesOnSheet) job->SheetOrientation = job->Orientation;
  PlacePage();
  if (newSheet) result = ModesStartPage(*job, result);
  if (NoteSheetOutOfReach(*job)) result = 0;
  return call.Finish(result);
}
