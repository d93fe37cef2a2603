// The job modes that need more than one page at a time: overlays, watermarks and side order
// (booklets and manual duplex: modes/booklet.h, modes/manual_duplex.h).
#pragma once

#include <cstdint>

namespace tarn5 {

// 1 when `path` names an existing file that this job could open for reading and writing.
uint16_t OverlayFileExists(const char16_t* path);
void StartOverlayCreation();
void PrepareOverlayUse();
uint16_t ReplayOverlay();
void StartWatermarkCreation();
void AddWatermark();
// Closes the file an overlay or watermark create job records into.
void CloseCreateFile();
uint16_t PageOrderEndJob();

}  // namespace tarn5
