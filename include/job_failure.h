// Why a call failed: the reason the C boundary hands out through Tarn5LastFailure. Every part of
// the module that refuses or fails notes its reason here; it is kept with the job being served
// (while there is one) and with the calling thread, whose copy serves the calls that have no
// job (a refused DrvFBStartDoc, a handle that is not a job, a job that has ended).
#pragma once

#include <cstdint>

#include "include/job_state.h"
#include "include/tarn5um.h"

namespace tarn5 {

// The calling thread's last failure; cleared at the start of every entry-point call.
inline thread_local Tarn5Failure ThreadFailure{};

inline void NoteFailure(uint32_t reason, uint32_t field = 0, uint32_t value = 0) noexcept {
  const Tarn5Failure failure{reason, field, value};
  ThreadFailure = failure;
  if (CurrentJob) CurrentJob->LastFailure = failure;
}

inline uint32_t Saturated32(uint64_t value) {
  return value > UINT32_MAX ? UINT32_MAX : uint32_t(value);
}

}  // namespace tarn5
