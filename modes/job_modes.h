// The job modes that need more than one page at a time: overlays, watermarks and side order
// (booklets and manual duplex: modes/booklet.h, modes/manual_duplex.h).
#pragma once

#include <cstdint>

namespace tarn5 {

// 1 when `path` names an existing file that this job could open for reading and writing.
uint16_t OverlayFileExists(const char16_t* path);
void StartOverlayCreation();
void PrepareOverlayUse();
// The overlay and the watermark replays hand their records over at the current RowOrigin and
// ColumnOrigin; while a recorded page is built these are the page's recorded origins, and the
// current Orientation is the page's recorded one for the watermark.
uint16_t ReplayOverlay();
// Replays the watermark file that the current Orientation selects onto the page being built.
uint16_t ReplayWatermark();
void StartWatermarkCreation();
void AddWatermark();
// Closes the file an overlay or watermark create job records into.
void CloseCreateFile();
uint16_t PageOrderEndJob();

}  // namespace tarn5
