// The outside colour-matching module of colour jobs.
#pragma once

#include <cstdint>

namespace tarn5 {

// Loads the module and creates its transform when the job's settings ask for it.
void OpenColourModule();
// Deletes the transform and unloads the module, if they exist.
void CloseColourModule();

}  // namespace tarn5
