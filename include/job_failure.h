// Why a call failed: the reason the C boundary hands out through Tarn5LastFailure. Every part of
// the module that refuses or fails notes its reason here; it is kept with the job being served,
// and passes to the job's printer when the job ends (Tarn5PrinterLastFailure). A call that has
// no job to serve (a handle that is not a live job) fails for a reason read off the handle.
#pragma once

#include <cstdint>

#include "include/job_state.h"
#include "include/tarn5um.h"

namespace tarn5 {

inline void NoteFailure(uint32_t reason, uint32_t field = 0, uint32_t value = 0) noexcept {
  if (CurrentJob) CurrentJob->LastFailure = Tarn5Failure{reason, field, value};
}

inline uint32_t Saturated32(uint64_t value) {
  return value > UINT32_MAX ? UINT32_MAX : uint32_t(value);
}

}  // namespace tarn5
