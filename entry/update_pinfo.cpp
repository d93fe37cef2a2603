#include "entry/entry_support.h"
#include "entry/job_setup.h"
#include "include/job_settings.h"
#include "include/tarn5um.h"
#include "page/page_layout.h"
#include "page/plane_store.h"
#include "platform/heap.h"
#include "spool/spool_output.h"

using namespace tarn5;

extern "C" uintptr_t DrvFBUpdatePInfo(uintptr_t handle, uintptr_t, uintptr_t, uintptr_t, uintptr_t,
                                      uintptr_t settingsAddress) {
  JobState* job = EnterJob(handle);
  if (!job) return 0;
  const auto* s = reinterpret_cast<const uint8_t*>(settingsAddress);
  if (!s) return 1;

  const uint32_t slotPages = ReadU32(s, settings::PagesPerSheet);
  const bool samePages = (slotPages ? slotPages : 1) == job->PagesPerSheet;
  const bool compatible = (samePages || job->BookletMode) &&
                          ReadU32(s, settings::Resolution) == job->Resolution &&
                          ReadU8(s, settings::PaperIndex) == job->PaperIndex &&
                          ReadU32(s, settings::WatermarkMode) == job->WatermarkMode;
  if (compatible) {
    ReplaceSettingsCopy(s);
    job->Orientation = ReadU16(s, settings::Orientation);
    job->PaperIndex = ReadU8(s, settings::PaperIndex);
    job->PaperType = ReadU16(s, settings::PaperType);
    job->PaperSource = ReadU16(s, settings::PaperSource);
    job->Copies = ReadU16(s, settings::Copies);
    if (!job->PagesOnSheet) job->SheetOrientation = job->Orientation;
    PlacePage();
    return 1;
  }

  // A new set-up. Settings the plane store cannot hold, or a new display-list buffer that
  // cannot be had, leave the job as it was rather than without a usable set-up.
  GeometryInputs in{ReadU8(s, settings::PaperIndex), ReadU16(s, settings::Resolution),
                    ReadU16(s, settings::CustomWidth), ReadU16(s, settings::CustomHeight),
                    ReadU16(s, settings::PosterTiles)};
  if (!GeometryFits(in)) return 1;
  auto* buffer = static_cast<uint8_t*>(platform::AllocZeroedPages(kDisplayListBytes));
  if (!buffer) return 1;

  // Pages already drawn on the sheet are sent before the sheet is released, so none is lost.
  if (job->PagesOnSheet && (!samePages || !IsRecordingJob(*job))) {
    ClosePage(job->RowOrigin, job->ColumnOrigin, true);
    SpoolFlush();
  }
  ReleaseJobResources();
  ReplaceSettingsCopy(s);
  TakeOverSettings(s, buffer);
  job->JobHeaderPending = 1;
  job->AltPaperPending = 1;
  job->PagesOnSheet = 0;
  PlacePage();
  StartSheet(s);
  return 1;
}
