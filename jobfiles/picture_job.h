// A picture as a rendering front end sends it: one page, the picture placed in the printable
// area of the paper, in colour as raster columns (one per dot column, from the right edge of the
// picture leftwards, each sampled down the page) or in monochrome as eight-bit bitmap records
// of greys that the printer scales.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "jobfiles/job_description.h"
#include "jobfiles/picture_file.h"

namespace tarn5::tools {

// Paper names of --paper, with their index in the paper table.
struct PaperName {
  std::string_view name;
  uint8_t index;
};
inline constexpr PaperName kPaperNames[] = {
    {"letter", 1}, {"legal", 2}, {"executive", 3}, {"folio", 4},   {"a4", 5},
    {"jisb5", 6},  {"a5", 7},    {"com10", 8},     {"monarch", 9}, {"dl", 10},
    {"c5", 11},    {"c6", 12},   {"b5", 13},
};
// The index of `name` (any case), or -1.
int PaperIndexOf(std::string_view name);

// A picture pixel at 100 % covers 1/150 inch each way.
inline constexpr uint32_t kPicturePixelsPerInch = 150;

struct PictureJobOptions {
  bool mono = false;
  uint32_t dpi = 600;         // 300, 600 or 1200
  uint8_t paperIndex = 5;     // A4
  uint32_t scalePercent = 0;  // 0: fit to the printable area, keeping the aspect ratio
  std::u16string documentName = u"picture";
};

// Where the picture lands, in dots of the page.
struct PicturePlacement {
  uint32_t pageWidth = 0, pageRows = 0;  // the printable area
  uint32_t row = 0, column = 0;          // top left dot of the picture
  uint32_t width = 0, rows = 0;          // its size on the page
};

// The printable area of a paper at a resolution, in dots.
void PrintableArea(uint8_t paperIndex, uint32_t dpi, uint32_t& width, uint32_t& rows);

// Places the picture: centred, fitted or scaled. False with `error` when the scaled picture
// is larger than the printable area.
bool PlacePicture(const Picture& picture, const PictureJobOptions& options,
                  PicturePlacement& placement, std::string& error);

// The whole job: settings (a plain job's, with the resolution, paper and colour mode of
// `options`), start-doc, one page with its display list cut into blocks, end-doc.
bool BuildPictureJob(const Picture& picture, const PictureJobOptions& options, JobDescription& job,
                     PicturePlacement& placement, std::string& error);

}  // namespace tarn5::tools
