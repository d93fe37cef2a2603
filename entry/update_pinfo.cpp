#include <cstring>
#include <iterator>

#include "entry/entry_support.h"
#include "entry/job_lifecycle.h"
#include "entry/job_setup.h"
#include "include/job_failure.h"
#include "include/job_settings.h"
#include "include/tarn5um.h"
#include "modes/mode_hooks.h"
#include "page/page_layout.h"
#include "page/plane_store.h"
#include "platform/heap.h"
#include "spool/spool_output.h"

using namespace tarn5;

extern "C" uintptr_t DrvFBUpdatePInfo(uintptr_t handle, uintptr_t, uintptr_t, uintptr_t, uintptr_t,
                                      uintptr_t settingsAddress) noexcept {
  EntryCall call(handle);
  JobState* job = call.Job();
  if (!job) return 0;
  const auto* s = reinterpret_cast<const uint8_t*>(settingsAddress);
  if (!s) return 1;

  const uint32_t slotPages = TestSetting<settings::PagesPerSheet>(s);
  const bool samePages = (slotPages ? slotPages : 1) == job->PagesPerSheet;
  const bool compatible = (samePages || IsBooklet(*job)) &&
                          TestSetting<settings::Resolution>(s) == job->Resolution &&
                          TestSetting<settings::PaperIndex>(s) == job->PaperIndex &&
                          TestSetting<settings::WatermarkMode>(s) == job->WatermarkMode;
  if (compatible) {
    ReplaceSettingsCopy(s);
    job->Orientation = TakeSetting<settings::Orientation, SettingsMoment::Update>(s);
    job->PaperIndex = TakeSetting<settings::PaperIndex, SettingsMoment::Update>(s);
    job->PaperType = TakeSetting<settings::PaperType, SettingsMoment::Update>(s);
    job->PaperSource = TakeSetting<settings::PaperSource, SettingsMoment::Update>(s);
    job->Copies = TakeSetting<settings::Copies, SettingsMoment::Update>(s);
    if (!job->PagesOnSheet) job->SheetOrientation = job->Orientation;
    PlacePage();
    return call.Finish(1);
  }

  // A new set-up. Settings the plane store cannot hold, or a new
  // display-list buffer that cannot be had leave the job as it was rather than without a
  // usable set-up; the caller hears so (0 and the reason), as its pages would otherwise print
  // with the old settings unannounced.
  if (!SettingsUsable(s)) return 0;
  auto* buffer = static_cast<uint8_t*>(platform::AllocZeroedPages(kDisplayListBytes));
  if (!buffer) return call.Finish(0);

  // Pages already drawn on the sheet are sent before the sheet is released, so none is lost.
  if (job->PagesOnSheet && (!samePages || !IsRecordingJob(*job))) {
    ClosePage(job->RowOrigin, job->ColumnOrigin, true);
    SpoolFlush();
  }
  ReleaseJobResources();
  ReplaceSettingsCopy(s);
  // The overlay was decided, asked about and opened for this job at its start: a new record
  // (which may hold the caller's first wish, or a use the user declined) changes neither the
  // mode nor the file, so a printing job never turns into a create job half-way.
  const uint32_t overlayMode = job->OverlayMode;
  char16_t overlayName[std::size(job->OverlayName)];
  std::memcpy(overlayName, job->OverlayName, sizeof overlayName);
  TakeOverSettings(s, buffer);
  job->OverlayMode = overlayMode;
  std::memcpy(job->OverlayName, overlayName, sizeof overlayName);
  job->JobHeaderPending = 1;
  job->AltPaperPending = 1;
  job->PagesOnSheet = 0;
  PlacePage();
  StartSheet(s);
  return call.Finish(1);
}
