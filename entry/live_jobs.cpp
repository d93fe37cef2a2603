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
  platform::MutexLock lock(gLiveMutex);
  JobState* job = Find(handle);
  // A handle that is not a live job, or a job another call is serving, is refused; the reason
  // is read off the handle (ReadLiveJobFailure), since there is no job to keep it.
  if (!job || job->InCall) return nullptr;
  job->InCall = 1;
  return job;
}

void UnclaimLiveJob(JobState* job) noexcept {
  platform::MutexLock lock(gLiveMutex);
  job->InCall = 0;
}

Tarn5Failure ReadLiveJobFailure(uintptr_t handle) noexcept {
  platform::MutexLock lock(gLiveMutex);
  const JobState* job = Find(handle);
  if (!job) return {TARN5_FAILURE_NOT_A_JOB, 1, uint32_t(handle)};
  // A job in a call is being written to, and a call made meanwhile gets 0 for being busy.
  if (job->InCall) return {TARN5_FAILURE_JOB_BUSY, 1, uint32_t(handle)};
  return job->LastFailure;
}

}  // namespace tarn5
