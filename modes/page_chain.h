// The three page-indexed side files as one kind of thing: each one's handle, page chain, path
// buffer, file name and the settings field of its mode. Internal to modes/.
#pragma once

#include <cstddef>
#include <cstdint>

#include "include/job_state.h"
#include "modes/side_files.h"

namespace tarn5 {

struct PageFileOf {
  FileHandle& handle;
  PageChain& chain;
  char16_t* path;         // kPathUnits
  const char16_t* name;   // "/printhru.dux" ...
  std::size_t modeField;  // settings offset of the mode, for failure reasons
};

PageFileOf PageFileParts(JobState& job, PageFile file);

// Drops the kept block lengths of the file.
void ReleasePageBlockLengths(PageFile file);

// A side file that could not be read back whole: the reason, and the count the end of the job
// reports by.
void NoteSideFileDamage(uint32_t field, uint64_t offset);

}  // namespace tarn5
