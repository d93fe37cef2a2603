// The driver's options as the page header carries them (the PPD's choices put each one into
// a cupsInteger slot, the media type and the input slot into their own fields) and the job
// settings record built from them and the page's format.
#pragma once

#include <cups/raster.h>

#include <array>
#include <cstdint>
#include <string>

#include "cups/raster_page.h"
#include "include/job_settings.h"

namespace tarn5::cups_filter {

// The cupsInteger slot of each option; the PPD's choices write these numbers.
namespace slot {
inline constexpr int TonerSave = 0;      // 0 off, 1 on
inline constexpr int Density = 1;        // 0 printer default, 1 light, 2 dark, 3 normal
inline constexpr int PagesPerSheet = 2;  // 0 or 1, 2, 4, 9, 16
inline constexpr int PageBorders = 3;    // 0 off, 1 frame every logical page
inline constexpr int PosterTiles = 4;    // 0 off, 2 to 6 sheets per side
inline constexpr int Booklet = 5;        // 0 off, 1 on
inline constexpr int ManualDuplex = 6;   // 0 off, 1 on
inline constexpr int PageOrder = 7;      // 0 normal, 1 reverse, 2 odd sides, 3 even sides
inline constexpr int Watermark = 8;      // 0 none, 1 every page, 2 first page only
inline constexpr int Overlay = 9;        // 0 none, 1 print over the overlay file
inline constexpr int ColourMatching =
    10;  // 0 plain inks; the module: 1 perceptual, 2 saturation, 3 colorimetric
inline constexpr int Enhancement = 11;  // RetMode: 0 off, 1 on, 2 grey
inline constexpr int HelpPages = 12;    // 1 = print the instruction pages of the two-pass modes
}  // namespace slot

struct JobOptions {
  uint32_t econoMode = 0, density = 0, pagesPerSheet = 1, pageBorders = 0, posterTiles = 0;
  uint32_t booklet = 0, manualDuplex = 0, pageOrder = 0, watermark = 0, overlay = 0;
  uint32_t colourMatch = 0, retMode = 0, helpPages = 0;
  uint32_t paperType = 1, paperSource = 4;
  std::string overlayFile;  // the overlay's full path when `overlay` is 1
};

// Reads and checks the options of a page header. `overlayName` is the Tarn5OverlayName
// option (a file name in `overlayDir`), empty when not given. False with a message for a
// value out of range or an unusable overlay name.
bool ReadJobOptions(const cups_page_header2_t& header, const std::string& overlayName,
                    const std::string& overlayDir, JobOptions& options, std::string& error);

// The module's rendering intent for the colour-matching choice (1 to 3).
int32_t ColourMatchIntent(const JobOptions& options);

// The settings record of a page of this format with these options.

SettingsRecord BuildSettings(const PageFormat& format, const JobOptions& options);

}  // namespace tarn5::cups_filter
