#include "entry/live_jobs.h"

#include "platform/mutex.h"

#include "include/job_failure.h"

namespace tarn5 {
namespace {

platform::Mutex gLiveMutex;
// Few jobs live at once: a list threaded through the job blocks needs no memory of its own.
JobState* gLiveJobs = nullptr;

// Called with the mutex held. The handle is compared, never read through, until it is found.
JobState* Find(uintptr_t handle) {
  for (JobState* job = gLiveJobs; job; job = job->NextLive)
    if (reinterpret_cast<uintptr_t>(job) == handle) return job;
  return nullptr;
}

}  // namespace

void AddLiveJob(JobState* job) noexcept {
  platform::MutexLock lock(gLiveMutex);
  job->InCall = 1;
  job->NextLive = gLiveJobs;
  gLiveJobs = job;
}

void RemoveLiveJob(JobState* job) noexcept {
  platform::MutexLock lock(gLiveMutex);
  for (JobState** link = &gLiveJobs; *link; link = &(*link)->NextLive) {
    if (*link == job) {
      *link = job->NextLive;
      job->NextLive = nullptr;
      return;
    }
  }
}

JobState* ClaimLiveJob(uintptr_t handle) noexcept {
  uint32_t reason = TARN5_FAILURE_NOT_A_JOB;
  {
    platform::MutexLock lock(gLiveMutex);
    if (JobState* job = Find(handle)) {
      if (!job->InCall) {
        job->InCall = 1;
        return job;
      }
      reason = TARN5_FAILURE_JOB_BUSY;
    }
  }
  NoteFailure(reason, 1, uint32_t(handle));
  return nullptr;
}

void UnclaimLiveJob(JobState* job) noexcept {
  platform::MutexLock lock(gLiveMutex);
  job->InCall = 0;
}

bool ReadLiveJobFailure(uintptr_t handle, Tarn5Failure* failure) noexcept {
  platform::MutexLock lock(gLiveMutex);
  const JobState* job = Find(handle);
  // A job in a call is being written to; the calling thread's copy is the one to read then.
  if (!job || (job->InCall && job != CurrentJob)) return false;
  *failure = job->LastFailure;
  return true;
}

}  // namespace tarn5
