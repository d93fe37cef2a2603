#include <cstring>

#include "colour/colour_module.h"
#include "displaylist/drawing_state.h"
#include "entry/job_setup.h"
#include "include/job_settings.h"
#include "include/job_state.h"
#include "platform/heap.h"

namespace tarn5 {

uint16_t TakeOverSettings(const uint8_t* s, uint8_t* buffer) {
  using namespace settings;
  JobState& job = Job();

  job.PaperIndex = ReadU8(s, PaperIndex);
  job.PaperType = ReadU16(s, PaperType);
  job.PaperSource = ReadU16(s, PaperSource);
  job.Resolution = ReadU16(s, Resolution);
  job.Copies = ReadU16(s, Copies);
  job.ColourMatchInput28 = ReadU16(s, ColourMatchInput28);
  job.ColourMatchInput32 = ReadU16(s, ColourMatchInput32);
  job.ColourMatchMode = ReadU16(s, ColourMatchMode);
  for (int i = 0; i < 7; ++i) job.ColourMatchInputs60[i] = ReadU16(s, ColourMatchInputs60 + 4 * i);
  job.Density = ReadU16(s, Density);
  job.RetMode = ReadU16(s, RetMode);
  job.EconoMode = ReadU16(s, EconoMode);
  job.PowerSaveTime = ReadU16(s, PowerSaveTime);
  job.Altitude = ReadU16(s, Altitude);
  job.JamRecovery = ReadU32(s, JamRecovery);
  job.PageBorders = ReadU32(s, PageBorders);
  // Stored as 16 bits; no page can be placed on a sheet of no pages.
  job.PagesPerSheet = ReadU16(s, PagesPerSheet) ? ReadU16(s, PagesPerSheet) : 1;
  job.Reprint = ReadU32(s, Reprint);
  job.Orientation = ReadU16(s, Orientation);
  job.SheetOrientation = job.Orientation;

  ReadWide(s, OverlayName, OverlayNameUnits, job.OverlayName, sizeof job.OverlayName / 2);
  job.OverlayMode = ReadU32(s, OverlayMode);
  job.OverlayConfirm = ReadU32(s, OverlayConfirm);

  job.ManualDuplexMode = ReadU32(s, BookletMode) == 1 ? 0 : ReadU16(s, ManualDuplexMode);

  job.DuplexHelpPage = ReadU32(s, DuplexHelpPage);
  job.BookletHelpPage = ReadU32(s, BookletHelpPage);
  job.PageOrderMode = ReadU16(s, PageOrderMode);
  job.BookletMode = ReadU16(s, BookletMode);
  job.PosterTiles = ReadU16(s, PosterTiles);
  job.PosterOverlap = ReadU16(s, PosterOverlap);
  job.CustomWidth = ReadU16(s, CustomWidth);
  job.CustomHeight = ReadU16(s, CustomHeight);
  job.WatermarkMode = ReadU16(s, WatermarkMode);
  job.Timeout = ReadU32(s, Timeout);
  job.SecondPassForward = ReadU32(s, SecondPassForward);
  job.WatermarkFirstPageOnly = ReadU32(s, WatermarkFirstPageOnly);
  job.ColourMatchInput20 = ReadU16(s, ColourMatchInput20);
  job.ScreenSelect = job.RetMode ? uint16_t(job.RetMode - 1) : 0;
  job.MonoMode = ReadU16(s, MonoMode);

  if (!job.MonoMode) OpenColourModule();

  DeriveGeometry();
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
  for (auto& plane : job.Planes) plane.Region = nullptr;

  return job.DisplayList ? 1 : 0;
}

}  // namespace tarn5
