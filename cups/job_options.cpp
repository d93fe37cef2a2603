/*
 * Checks the option numbers in a CUPS page header and lays them out as a little-endian settings
 * record. ReadJobOptions compares the cupsInteger slots with a table of permitted values, replaces
 * zeros that mean "not chosen" and stops at the first bad value. BuildSettings checks nothing
 * again, so it expects options that ReadJobOptions accepted; it translates them to the record's
 * own codes on top of what PlainJobSettings returns.
 */
#include "cups/job_options.h"

#include "include/byte_order.h"
#include "include/colour_match_record.h"

namespace tarn5::cups_filter {
namespace {

bool OneOf(uint32_t v, std::initializer_list<uint32_t> allowed) {
  for (uint32_t a : allowed)
    if (v == a) return true;
  return false;
}

// Overlay names come from the job's options: only a plain file name is taken, so that no
// option can point the driver at another file.
bool PlainFileName(const std::string& name) {
  // The leading-dot test refuses "." and ".." too; as the loop below admits no slash, the name
  // cannot lead out of the directory it is joined to.
  if (name.empty() || name.size() > 128 || name[0] == '.') return false;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '.' || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

// One row of the check table. The pointer to member lets a single loop store each slot in its own
// JobOptions field, so a new option needs a row rather than new code.
struct IntegerRule {
  int slot;
  const char* name;
  uint32_t JobOptions::*field;
  std::initializer_list<uint32_t> allowed;
};

}  // namespace

bool ReadJobOptions(const cups_page_header2_t& h, const std::string& overlayName,
                    const std::string& overlayDir, JobOptions& o, std::string& error) {
  // Start from the defaults so that nothing of an earlier page survives. After a failure the
  // fields read so far stay set, so use the result only when true is returned.
  o = JobOptions{};
  const IntegerRule rules[] = {
      {slot::TonerSave, "toner save", &JobOptions::econoMode, {0, 1}},
      {slot::Density, "density", &JobOptions::density, {0, 1, 2, 3}},
      {slot::PagesPerSheet, "pages per sheet", &JobOptions::pagesPerSheet, {0, 1, 2, 4, 9, 16}},
      {slot::PageBorders, "page borders", &JobOptions::pageBorders, {0, 1}},
      {slot::PosterTiles,
       "poster sheets per side",
       &JobOptions::posterTiles,
       {0, 1, 2, 3, 4, 5, 6}},
      {slot::Booklet, "booklet", &JobOptions::booklet, {0, 1}},
      {slot::ManualDuplex, "manual duplex", &JobOptions::manualDuplex, {0, 1}},
      {slot::PageOrder, "page order", &JobOptions::pageOrder, {0, 1, 2, 3}},
      {slot::Watermark, "watermark", &JobOptions::watermark, {0, 1, 2}},
      {slot::Overlay, "overlay", &JobOptions::overlay, {0, 1}},
      {slot::ColourMatching, "colour matching", &JobOptions::colourMatch, {0, 1, 2, 3}},
      {slot::Enhancement, "resolution enhancement", &JobOptions::retMode, {0, 1, 2}},
      {slot::HelpPages, "instruction pages", &JobOptions::helpPages, {0, 1}},
  };
  for (const IntegerRule& r : rules) {
    const uint32_t v = h.cupsInteger[r.slot];
    // Lists are used because some choices have gaps: 3 in cupsInteger2 lies between 2 and 4 but is
    // refused.
    if (!OneOf(v, r.allowed)) {
      error = std::string("the ") + r.name + " option (cupsInteger" + std::to_string(r.slot) +
              ") has the unknown value " + std::to_string(v);
      return false;
    }
    o.*r.field = v;
  }
  // Two spellings of "off" become one: 0 or 1 page per sheet gives 1, and 0 or 1 poster sheet
  // gives 0.
  if (o.pagesPerSheet == 0) o.pagesPerSheet = 1;
  if (o.posterTiles == 1) o.posterTiles = 0;
  // With 0 replaced and the value unsigned, the upper bound is the only test needed for 1 to 8.
  o.paperType = h.cupsMediaType == 0 ? 1 : h.cupsMediaType;
  if (o.paperType > 8) {
    error = "the media type " + std::to_string(h.cupsMediaType) + " is not one of 1 to 8";
    return false;
  }
  o.paperSource = h.MediaPosition == 0 ? 4 : h.MediaPosition;
  if (o.paperSource > 4) {
    error = "the input slot " + std::to_string(h.MediaPosition) + " is not one of 1 to 4";
    return false;
  }
  // The name is examined only when the overlay is on; otherwise even a bad name is ignored and
  // overlayFile stays empty.
  if (o.overlay) {
    if (!PlainFileName(overlayName)) {
      error = overlayName.empty() ? "the overlay option needs Tarn5OverlayName=FILE"
                                  : "the overlay name '" + overlayName +
                                        "' is not a plain file name (letters, digits, . _ -)";
      return false;
    }
    o.overlayFile = overlayDir + "/" + overlayName;
  }
  return true;
}

// A choice of 0 also gives perceptual, so callers test colourMatch first, as BuildSettings does.
int32_t ColourMatchIntent(const JobOptions& o) {
  return o.colourMatch == 2   ? colourmatch::kSaturation
         : o.colourMatch == 3 ? colourmatch::kRelativeColorimetric
                              : colourmatch::kPerceptual;
}

SettingsRecord BuildSettings(const PageFormat& f, const JobOptions& o) {
  SettingsRecord s = PlainJobSettings();
  uint8_t* p = s.data();
  namespace k = settings;
  StoreLe32(p + k::Resolution, f.dpi);
  StoreLe32(p + k::RetMode, o.retMode);
  StoreLe32(p + k::Copies, f.copies);
  StoreLe32(p + k::PaperIndex, f.paperIndex);
  StoreLe32(p + k::PaperSource, o.paperSource);
  // The driver loads the colour-matching module for the same intent (the input at offset 20).
  StoreLe32(p + k::ColourMatchMode, o.colourMatch ? 2 : 0);
  StoreLe32(p + k::ColourMatchInput20, o.colourMatch ? uint32_t(ColourMatchIntent(o)) : 0);
  StoreLe32(p + k::PaperType, o.paperType);
  // The printer's own default density when none is chosen.
  StoreLe32(p + k::Density, o.density == 0 ? 3 : o.density);
  StoreLe32(p + k::EconoMode, o.econoMode);
  StoreLe32(p + k::PagesPerSheet, o.pagesPerSheet);
  StoreLe32(p + k::Orientation, 0);  // the raster is always upright
  // Both watermark choices store mode 2; the next field tells them apart, with 0 for choice 1 and
  // 1 for choice 2.
  StoreLe32(p + k::WatermarkMode, o.watermark ? 2 : 0);
  StoreLe32(p + k::WatermarkFirstPageOnly, o.watermark == 2 ? 1 : 0);
  StoreLe32(p + k::ManualDuplexMode, o.manualDuplex);
  StoreLe32(p + k::BookletMode, o.booklet);
  StoreLe32(p + k::PosterTiles, o.posterTiles);
  StoreLe32(p + k::CustomWidth, f.customWidth);
  StoreLe32(p + k::CustomHeight, f.customHeight);
  StoreLe32(p + k::PageOrderMode, o.pageOrder);
  // Instruction pages need their own mode: helpPages and booklet at 1 with manualDuplex at 0 store
  // 0 here and 1 in the next field.
  StoreLe32(p + k::DuplexHelpPage, o.helpPages && o.manualDuplex);
  StoreLe32(p + k::BookletHelpPage, o.helpPages && o.booklet);
  StoreLe32(p + k::MonoMode, IsColour(f.kind) ? 0 : 1);
  StoreLe32(p + k::PageBorders, o.pageBorders);
  if (o.overlay) {
    // UTF-16 of a plain ASCII path; the name's checks keep it short enough.
    const std::size_t units = std::min(o.overlayFile.size(), k::OverlayNameUnits - 1);
    for (std::size_t i = 0; i < units; ++i)
      StoreLe16(p + k::OverlayName + 2 * i, uint8_t(o.overlayFile[i]));
  }
  return s;
}

}  // namespace tarn5::cups_filter
