// Small pieces the entry points share.
#pragma once

#include <cstdint>

#include "include/job_failure.h"
#include "include/job_state.h"
#include "platform/heap.h"

namespace tarn5 {

inline constexpr uint8_t kPortParallel = 1;
inline constexpr uint8_t kPortUsb = 16;

// One entry-point call: clears the thread's last failure, claims the live job the handle names
// (none for DrvFBStartDoc, which makes its own) and makes it the current job until the call
// returns; then the current job is again what it was before the call. A call during which memory
// ran out returns 0 with that reason, since something the caller asked for was not done.
class EntryCall {
 public:
  // handle 0 serves DrvFBStartDoc: no job yet.
  explicit EntryCall(uintptr_t handle, bool newJob = false) noexcept;
  ~EntryCall();
  EntryCall(const EntryCall&) = delete;
  EntryCall& operator=(const EntryCall&) = delete;

  JobState* Job() const noexcept { return job_; }
  // The job made by DrvFBStartDoc, now live and claimed by this call.
  void Adopt(JobState* job) noexcept;
  // The job block is gone (the job ended): nothing is left to unclaim.
  void Ended() noexcept;
  // Whether memory ran out since the call began.
  bool MemoryRanOut() const noexcept;
  // Notes the no-memory reason in the job when memory ran out during the call.
  void NoteMemoryShortfall() noexcept;
  // The call's result: `result`, or 0 when memory ran out during the call.
  uintptr_t Finish(uintptr_t result) noexcept;

 private:
  JobState* job_ = nullptr;
  // The job of a call this one is made inside (a spooler or prompt callback that calls back
  // in), served again once this call returns.
  JobState* outer_ = nullptr;
  // The job's count of failed allocations when the call took it up.
  uint32_t failedAllocations_ = 0;
  // Whether memory ran out in a call whose job has ended.
  bool endedShortOfMemory_ = false;
};

// 1 when the port of `kind` may be used (also when no port device is installed).
uint16_t PortQuery(uint8_t kind);
// Tells the port device that the port of `kind` is free again; the answer is not used.
void PortRelease(uint8_t kind);

// Whether the plane store can hold the sheet the settings ask for; when not, the reason names
// the field at fault.
bool SettingsUsable(const uint8_t* settings);

}  // namespace tarn5
