// Plays a parsed job description through the seven entry points, as the rendering front end
// would: one settings record that the assignments change and every call is given (so the
// module's rewrite of OverlayMode is seen by the later calls), the document name as UTF-16,
// and the display-list blocks in the order and sizes the description gives.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "jobfiles/job_description.h"

namespace tarn5::tools {

using EntryPoint = uintptr_t (*)(uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t);

// The entry points a job is played through: the module's, or a test's recorder.
struct EntryPoints {
  EntryPoint startDoc, startPage, writePrinter, endPage, endDoc, abort, updatePInfo;
};
EntryPoints ModuleEntryPoints();

struct PlayOptions {
  std::FILE* log = nullptr;  // progress lines; nullptr for none
  bool verbose = false;      // every call with its arguments and result
};

struct PlayResult {
  bool ok = true;
  std::string failure;  // "job.txt:12: DrvFBEndPage (page 2) failed: it returned 0"
  int jobs = 0;         // jobs started
  int jobsRefused = 0;  // DrvFBStartDoc returned no job
  int pagesEnded = 0;
  int writes = 0;  // DrvFBWritePrinter calls
  uint64_t blockBytes = 0;
  int printingJobs = 0;  // jobs ended by DrvFBEndDoc after pages, other than create jobs
  bool abortedAfterFailure = false;  // the player released a failed job with DrvFBAbort(job, 0)
};

// Plays every step. Stops at the first call that fails (a refused job, a result of 0); a job
// still open then is released with DrvFBAbort(job, 0), so that nothing is left behind.
PlayResult PlayJob(const JobDescription& job, uintptr_t printer, const EntryPoints& entry,
                   const PlayOptions& options);

}  // namespace tarn5::tools
