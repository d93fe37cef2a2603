// An A4 sheet at 600 dpi for the drawing benchmarks: 6814 rows of 596 bytes in 128-row chunks,
// every chunk of the job's planes committed up front in plain heap memory, so that a benchmark
// measures the drawing and not the first touch of its pages. The sheet's job is the current one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "include/job_state.h"

namespace tarn5::bench {

class CommittedSheet {
 public:
  explicit CommittedSheet(bool mono) : job_(std::make_unique<JobState>()) {
    JobState& job = *job_;
    CurrentJob = &job;
    job.RowsPerPage = 6814;
    job.BytesPerRow = 596;
    job.RowsPerChunk = 128;
    job.ChunkRowsConfigured = 128;
    job.MonoMode = mono ? 1 : 0;
    const uint32_t chunkSize = uint32_t(job.BytesPerRow) * job.RowsPerChunk;
    const uint32_t chunks = (job.RowsPerPage + job.RowsPerChunk - 1) / job.RowsPerChunk;
    job.Planes[0].ChunkSize = chunkSize;
    job.ReservedSize = chunks * chunkSize;
    for (int p = 0; p < PlaneCount(job); ++p) {
      memory_[p].assign(job.ReservedSize, 0);
      job.Planes[p].Region = memory_[p].data();
      for (uint32_t k = 0; k < chunks; ++k) {
        job.Planes[p].Committed[k] = 1;
        job.Planes[p].ChunkAddress[k] = job.Planes[p].Region + std::size_t(k) * chunkSize;
      }
    }
  }
  ~CommittedSheet() { CurrentJob = nullptr; }
  CommittedSheet(const CommittedSheet&) = delete;
  CommittedSheet& operator=(const CommittedSheet&) = delete;

  JobState& job() { return *job_; }

 private:
  std::unique_ptr<JobState> job_;
  std::vector<uint8_t> memory_[kPlaneCount];
};

}  // namespace tarn5::bench
