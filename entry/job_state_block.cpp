/*
 * Overwrites the current job's settings copy in place, and at release frees that copy before the
 * job block, because its pointer is read from the block.
 */
#include <cstring>

#include "entry/entry_support.h"
#include "include/job_settings.h"
#include "platform/heap.h"

namespace tarn5 {

void ReplaceSettingsCopy(const uint8_t* settings) {
  JobState& job = Job();
  if (job.SettingsCopy && settings) std::memcpy(job.SettingsCopy, settings, kSettingsSize);
}

void ReleaseJobState() {
  JobState* job = CurrentJob;
  if (!job) return;
  platform::FreeBlock(job->SettingsCopy);
  job->SettingsCopy = nullptr;
  platform::FreeBlock(job);
  CurrentJob = nullptr;
}

}  // namespace tarn5
