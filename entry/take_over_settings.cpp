/*
 * Copies a settings record field by field into the current job and puts the job in the state
 * drawing starts from: geometry derived, display list empty, caches cleared. The job start runs it
 * on a new job; the settings update runs it again on a live one, after releasing the old
 * resources.
 */
#include <cstring>

#include "colour/colour_module.h"
#include "displaylist/drawing_state.h"
#include "entry/job_setup.h"
#include "include/job_settings.h"
#include "include/job_state.h"
#include "platform/heap.h"

namespace tarn5 {
namespace {

// Each field at the width the job start keeps of it (the settings table says which).
template <std::size_t Field>
auto Take(const uint8_t* s) {
  return TakeSetting<Field, SettingsMoment::JobStart>(s);
}

}  // namespace

// A `buffer` passed in becomes the job's display list. The update allocates it before giving up
// the old set-up, so that running out of memory leaves the job as it was.
uint16_t TakeOverSettings(const uint8_t* s, uint8_t* buffer) {
  using namespace settings;
  JobState& job = Job();

  job.PaperIndex = Take<PaperIndex>(s);
  job.PaperType = Take<PaperType>(s);
  job.PaperSource = Take<PaperSource>(s);
  job.Resolution = Take<Resolution>(s);
  job.Copies = Take<Copies>(s);
  job.ColourMatchInput28 = Take<ColourMatchInput28>(s);
  job.ColourMatchInput32 = Take<ColourMatchInput32>(s);
  job.ColourMatchMode = Take<ColourMatchMode>(s);
  // Seven consecutive 4-byte slots; the offset is a template argument, so a runtime loop index
  // could not supply it.
  job.ColourMatchInputs60[0] = Take<ColourMatchInputs60 + 0>(s);
  job.ColourMatchInputs60[1] = Take<ColourMatchInputs60 + 4>(s);
  job.ColourMatchInputs60[2] = Take<ColourMatchInputs60 + 8>(s);
  job.ColourMatchInputs60[3] = Take<ColourMatchInputs60 + 12>(s);
  job.ColourMatchInputs60[4] = Take<ColourMatchInputs60 + 16>(s);
  job.ColourMatchInputs60[5] = Take<ColourMatchInputs60 + 20>(s);
  job.ColourMatchInputs60[6] = Take<ColourMatchInputs60 + 24>(s);
  job.Density = Take<Density>(s);
  job.RetMode = Take<RetMode>(s);
  job.EconoMode = Take<EconoMode>(s);
  job.PowerSaveTime = Take<PowerSaveTime>(s);
  job.Altitude = Take<Altitude>(s);
  job.JamRecovery = Take<JamRecovery>(s);
  job.PageBorders = Take<PageBorders>(s);
  // Stored as 16 bits; no page can be placed on a sheet of no pages.
  job.PagesPerSheet = Take<PagesPerSheet>(s) ? Take<PagesPerSheet>(s) : 1;
  job.Reprint = Take<Reprint>(s);
  job.Orientation = Take<Orientation>(s);
  job.SheetOrientation = job.Orientation;

  // Overwrites the name and mode of the overlay, so the update saves both beforehand and puts them
  // back.
  ReadWide(s, OverlayName, OverlayNameUnits, job.OverlayName, sizeof job.OverlayName / 2);
  job.OverlayMode = Take<OverlayMode>(s);
  job.OverlayConfirm = Take<OverlayConfirm>(s);

  // A booklet mode of 1 overrides manual duplex, whatever its own slot holds.
  job.ManualDuplexMode = TestSetting<BookletMode>(s) == 1 ? 0 : Take<ManualDuplexMode>(s);

  job.DuplexHelpPage = Take<DuplexHelpPage>(s);
  job.BookletHelpPage = Take<BookletHelpPage>(s);
  job.PageOrderMode = Take<PageOrderMode>(s);
  job.BookletMode = Take<BookletMode>(s);
  job.PosterTiles = Take<PosterTiles>(s);
  job.PosterOverlap = Take<PosterOverlap>(s);
  job.CustomWidth = Take<CustomWidth>(s);
  job.CustomHeight = Take<CustomHeight>(s);
  job.WatermarkMode = Take<WatermarkMode>(s);
  job.Timeout = Take<Timeout>(s);
  job.SecondPassForward = Take<SecondPassForward>(s);
  job.WatermarkFirstPageOnly = Take<WatermarkFirstPageOnly>(s);
  job.ColourMatchInput20 = Take<ColourMatchInput20>(s);
  // RetMode 0 and 1 both give 0, and 2 gives 1.
  job.ScreenSelect = job.RetMode ? uint16_t(job.RetMode - 1) : 0;
  job.MonoMode = Take<MonoMode>(s);

  if (!job.MonoMode) ColourMatchInit();

  DeriveGeometry();
  // Must follow the ScreenSelect derivation: at 300 dpi a RetMode of 2 has already set it to 1,
  // and both return to 0.
  if (job.Resolution == 300) {
    job.RetMode = 0;
    job.ScreenSelect = 0;
  }

  job.FillCount = 0;
  job.DisplayList =
      buffer ? buffer : static_cast<uint8_t*>(platform::AllocZeroedPages(kDisplayListBytes));
  std::memset(job.GlyphSlots, 0, sizeof job.GlyphSlots);
  std::memset(job.BrushSlots, 0, sizeof job.BrushSlots);
  // The tone tiles are built for this ScreenSelect as the colours ask for them (ToneTile).
  std::memset(job.ToneTiles, 0, sizeof job.ToneTiles);
  // Pointers are dropped here, not freed, so a reused job must have released its regions first.
  for (auto& plane : job.Planes) plane.Region = nullptr;

  // Zero only when the allocation above failed; with a caller's buffer the result is 1.
  return job.DisplayList ? 1 : 0;
}

}  // namespace tarn5
