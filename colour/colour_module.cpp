#include "colour/colour_module.h"

#include "include/job_state.h"

namespace tarn5 {

// Colour matching is not wired in yet: no job loads the module, so there is nothing to
// release; every colour is used as the display list gives it.
void OpenColourModule() {}

void CloseColourModule() {
  JobState& job = Job();
  job.ColourTransform = nullptr;
  job.ColourLibrary = nullptr;
}

}  // namespace tarn5
