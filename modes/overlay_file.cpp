#include "modes/job_modes.h"
#include "platform/files.h"

namespace tarn5 {

// The overlay is only usable when this job can have it to itself: a file that exists but is
// read-only, or held open by another job, counts as missing.
uint16_t OverlayFileExists(const char16_t* path) {
  platform::UniqueFile file(platform::OpenFile(path, platform::FileAccess::ReadWrite,
                                               platform::FileDisposition::OpenExisting,
                                               platform::FilePlace::UserPath));
  return file.Valid() ? 1 : 0;
}

}  // namespace tarn5
