// The job modes that need more than one page at a time: overlays, watermarks, manual duplex,
// booklets and side order.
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
uint16_t ManualDuplexEndJob();
uint16_t PageOrderEndJob();
uint16_t BookletEndJob();

}  // namespace tarn5
