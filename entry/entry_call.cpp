#include "entry/entry_support.h"
#include "entry/live_jobs.h"

namespace tarn5 {

EntryCall::EntryCall(uintptr_t handle, bool newJob) noexcept : outer_(CurrentJob) {
  // Whatever job this thread served last is not this call's: a failure noted while the
  // handle is looked up must not land in it.
  CurrentJob = nullptr;
  if (!newJob) job_ = ClaimLiveJob(handle);
  CurrentJob = job_;
  if (job_) failedAllocations_ = job_->FailedAllocationCount;
}

EntryCall::~EntryCall() {
  if (job_) UnclaimLiveJob(job_);
  CurrentJob = outer_;
}

void EntryCall::Adopt(JobState* job) noexcept {
  job_ = job;
  failedAllocations_ = job->FailedAllocationCount;
  CurrentJob = job;
  AddLiveJob(job);
}

void EntryCall::Ended() noexcept {
  // The job's count goes with it: what the call needs of it is kept here.
  endedShortOfMemory_ = MemoryRanOut();
  job_ = nullptr;
  CurrentJob = nullptr;
}

bool EntryCall::MemoryRanOut() const noexcept {
  return job_ ? job_->FailedAllocationCount != failedAllocations_ : endedShortOfMemory_;
}

void EntryCall::NoteMemoryShortfall() noexcept {
  if (job_ && MemoryRanOut())
    NoteFailure(TARN5_FAILURE_NO_MEMORY, 0, Saturated32(job_->LastFailedAllocationBytes));
}

uintptr_t EntryCall::Finish(uintptr_t result) noexcept {
  if (!MemoryRanOut()) return result;
  // An ended job noted its shortfall before it went (FinishJob).
  NoteMemoryShortfall();
  return 0;
}

}  // namespace tarn5
