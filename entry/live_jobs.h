// The live jobs: every job between the DrvFBStartDoc that made it and the end that releases it.
// A handle is a job block's address; before anything reads through it, it is looked up here, so
// that a handle that is not a live job (ended, aborted, stale or made up) reaches no memory.
// Jobs may be served on different threads at once; the list is safe for that.
#pragma once

#include <cstdint>

#include "include/job_state.h"

namespace tarn5 {

// Adds a new job, claimed by the call that made it.
void AddLiveJob(JobState* job) noexcept;
// Takes a job off the list (before its block is released).
void RemoveLiveJob(JobState* job) noexcept;
// The live job at `handle`, claimed for one call; null when the handle is not a live job or the
// job is in a call already.
JobState* ClaimLiveJob(uintptr_t handle) noexcept;
void UnclaimLiveJob(JobState* job) noexcept;
// The failure a call with `handle` answers to: the live job's last failure, or why the handle
// is refused (not a live job, a job in a call).
Tarn5Failure ReadLiveJobFailure(uintptr_t handle) noexcept;

}  // namespace tarn5
