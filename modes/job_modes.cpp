#include "modes/job_modes.h"

#include "include/job_state.h"

namespace tarn5 {

// Overlay creation and replay, watermarks and side order are not built yet: nothing is
// recorded or replayed, and the end-of-job work of side order has nothing to print.
void StartOverlayCreation() {}
void PrepareOverlayUse() {}
uint16_t ReplayOverlay() { return 1; }
uint16_t ReplayWatermark() { return 1; }
void StartWatermarkCreation() {}
void AddWatermark() {}
void CloseCreateFile() {}

}  // namespace tarn5
