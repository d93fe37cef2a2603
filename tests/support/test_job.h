// A job state for unit tests of the inner operations, made without the entry points.
#pragma once

#include <array>
#include <cstdint>

#include "include/job_settings.h"
#include "include/job_state.h"

namespace tarn5::testing {

inline void Set32(std::array<uint8_t, kSettingsSize>& s, std::size_t offset, uint32_t v) {
  StoreLe32(s.data() + offset, v);
}

struct TestJobOptions {
  uint16_t rowsPerPage = 6814;
  uint16_t bytesPerRow = 596;
  uint16_t rowsPerChunk = 128;
  bool mono = false;
  bool displayList = true;  // allocate the 4 MB buffer
  uintptr_t printer = 0;    // spool channel's printer handle (e.g. RecordingSpooler::Handle())
};

// Creates a zero-filled JobState, makes it the current job, sets the geometry and opens the
// spool channel on `printer`. The destructor releases everything the job owns.
class TestJob {
 public:
  explicit TestJob(const TestJobOptions& options = {});
  ~TestJob();
  TestJob(const TestJob&) = delete;
  TestJob& operator=(const TestJob&) = delete;
  JobState& state() { return *job_; }
  JobState* operator->() { return job_; }

 private:
  JobState* job_;
};

}  // namespace tarn5::testing
