/*
 * Builds a job by hand and installs it in the global CurrentJob, so one should live at a time.
 */
#include "tests/support/test_job.h"

#include "entry/job_lifecycle.h"
#include "page/plane_store.h"
#include "platform/heap.h"

namespace tarn5::testing {

TestJob::TestJob(const TestJobOptions& o) {
  job_ = new JobState{};
  CurrentJob = job_;
  job_->Resolution = 600;
  job_->PaperIndex = 5;
  job_->Copies = 1;
  job_->PaperSource = 4;
  job_->PagesPerSheet = 1;
  job_->RowsPerPage = o.rowsPerPage;
  job_->BytesPerRow = o.bytesPerRow;
  job_->RowsPerChunk = o.rowsPerChunk;
  job_->ChunkRowsConfigured = o.rowsPerChunk;
  job_->MonoMode = o.mono ? 1 : 0;
  job_->Spool.PrinterHandle = reinterpret_cast<Printer*>(o.printer);
  job_->Spool.Open = 1;
  if (o.displayList)
    job_->DisplayList = static_cast<uint8_t*>(platform::AllocZeroedPages(kDisplayListBytes));
}

TestJob::~TestJob() {
  // ReleaseJobResources takes no argument, so this job is made current first; it must run before
  // the delete, while the job's pointers can still be read.
  CurrentJob = job_;
  ReleaseJobResources();
  delete job_;
  CurrentJob = nullptr;
}

}  // namespace tarn5::testing
