// Small pieces the entry points share.
#pragma once

#include <cstdint>

#include "include/job_state.h"

namespace tarn5 {

inline constexpr uint8_t kPortParallel = 1;
inline constexpr uint8_t kPortUsb = 16;

// Makes `handle` the current job; null when there is no job.
inline JobState* EnterJob(uintptr_t handle) {
  CurrentJob = reinterpret_cast<JobState*>(handle);
  return CurrentJob;
}

// 1 when the port of `kind` may be used (also when no port device is installed).
uint16_t PortQuery(uint8_t kind);
// Tells the port device that the port of `kind` is free again; the answer is not used.
void PortRelease(uint8_t kind);

// Keeps the caller's record as the job's settings copy.
void ReplaceSettingsCopy(const uint8_t* settings);
// Releases the settings copy and the job state block and clears the current job.
void ReleaseJobState();

inline bool IsCreateJob(const JobState& job) {
  return job.OverlayMode == 1 || job.WatermarkMode == 1;
}
inline bool IsRecordingJob(const JobState& job) {
  return job.BookletMode != 0 || job.ManualDuplexMode != 0 || job.PageOrderMode != 0;
}

}  // namespace tarn5
