#include "modes/job_modes.h"

#include "include/job_state.h"

namespace tarn5 {

// The two-pass modes and side order are not built yet: their end-of-job work has nothing to
// print.
uint16_t ManualDuplexEndJob() { return 1; }
uint16_t BookletEndJob() { return 1; }

}  // namespace tarn5
