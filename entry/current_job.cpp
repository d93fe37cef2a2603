#include "include/job_state.h"

namespace tarn5 {

// Per thread, so that separate threads may each serve a job of their own.
thread_local constinit JobState* CurrentJob = nullptr;

}  // namespace tarn5
