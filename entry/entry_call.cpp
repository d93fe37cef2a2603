#include "entry/entry_support.h"
#include "entry/live_jobs.h"

namespace tarn5 {

EntryCall::EntryCall(uintptr_t handle, bool newJob) noexcept
    : outer_(CurrentJob), failedAllocations_(platform::FailedAllocationsOnThisThread().count) {
  // Whatever job this thread served last is not this call's: a failure noted while the
  // handle is looked up must not land in it.
  CurrentJob = nullptr;
  ThreadFailure = {};
  if (!newJob) job_ = ClaimLiveJob(handle);
  CurrentJob = job_;
}

EntryCall::~EntryCall() {
  if (job_) UnclaimLiveJob(job_);
  CurrentJob = outer_;
}

void EntryCall::Adopt(JobState* job) noexcept {
  job_ = job;
  CurrentJob = job;
  AddLiveJob(job);
}

void EntryCall::Ended() noexcept {
  job_ = nullptr;
  CurrentJob = nullptr;
}

bool EntryCall::MemoryRanOut() const noexcept {
  return platform::FailedAllocationsOnThisThread().count != failedAllocations_;
}

uintptr_t EntryCall::Finish(uintptr_t result) noexcept {
  const platform::AllocationFailures failures = platform::FailedAllocationsOnThisThread();
  if (failures.count == failedAllocations_) return result;
  NoteFailure(TARN5_FAILURE_NO_MEMORY, 0, Saturated32(failures.lastBytes));
  return 0;
}

}  // namespace tarn5
