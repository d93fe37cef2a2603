// The outside colour-matching module of colour jobs: loaded at the settings take-over of a job
// whose ColourMatchMode is 2, which has it create a transform from the job's colour settings
// and two profiles; the transform and the module live until the job's resources are released.
// The driver itself converts no colour through it: the transform is the module's state, for
// the front end to convert with.
#pragma once

#include <cstdint>

namespace tarn5 {

// 1 when a transform was created, else 0 (the job then prints without colour matching).
uint16_t ColourMatchInit();
// Deletes the transform and unloads the module; the delete call's result, or 0.
uint16_t ColourMatchRelease();

// The module's absolute path; null or empty: back to the installed module. For tests and
// hosts that keep the module elsewhere; a relative path is refused (nothing is loaded).
void SetColourModulePath(const char* path);

}  // namespace tarn5
