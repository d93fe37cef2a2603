// The job modes that need more than one page at a time: overlays, watermarks and side order
// (booklets and manual duplex: modes/booklet.h, modes/manual_duplex.h).
#pragma once

#include <cstdint>

#include "include/job_state.h"  // FileHandle

namespace tarn5 {

// What start-doc finds at the overlay name.
enum class OverlayFile : uint8_t {
  Missing,   // nothing there: a job that asks for an overlay may create it
  Usable,    // a regular file this job can read now
  Unusable,  // something is there that cannot be read now (in use, not readable, not a file):
             // never replaced by a create job
};
struct OverlayFileCheck {
  OverlayFile state;
  int error;  // errno of the failed open, 0 when usable
};
OverlayFileCheck CheckOverlayFile(const char16_t* path);

// Overlays. Creation asks first and, on OK, creates the file at OverlayName; use asks first when
// the settings want confirmation. The replay draws the whole overlay file into the page being
// built, at the job's current RowOrigin and ColumnOrigin.
void StartOverlayCreation();
void PrepareOverlayUse();
// The overlay and the watermark replays hand their records over at the current RowOrigin and
// ColumnOrigin; while a recorded page is built these are the page's recorded origins, and the
// current Orientation is the page's recorded one for the watermark.
uint16_t ReplayOverlay();

// Watermarks: the portrait file for Orientation 0, the landscape file otherwise, both in the
// system directory. A create job records into the file of the Orientation at its start; the
// replay draws the file of the job's current Orientation (set it to a recorded page's before
// replaying for that page) at the current origins.
void StartWatermarkCreation();
uint16_t ReplayWatermark();
// The watermark over the page just drawn in normal printing.
void AddWatermark();

// Creates (replacing) the file a create job records into; an invalid handle, with the reason,
// when it cannot be made. `userPath`: the overlay at the path the user named.
FileHandle CreateRecordingFile(const char16_t* path, bool userPath);
// Closes the files an overlay or watermark create job records into (both, as a job asked to
// create both records into the overlay file). 1 when what the job recorded is in its file: 0
// when the file could not be made, a block could not be written or the file did not close
// cleanly.
uint16_t CloseCreateFile();
uint16_t PageOrderEndJob();

}  // namespace tarn5
