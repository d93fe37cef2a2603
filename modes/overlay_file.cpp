#include <cerrno>

#include "modes/job_modes.h"
#include "platform/files.h"

namespace tarn5 {

// Whether a file is there and whether it can be read now are told apart, so that an overlay
// another job holds open (while it creates or replays it), or one this user may not read, is
// never taken for missing and created anew over the old one. A read-only overlay is usable:
// the replay only reads it.
OverlayFileCheck CheckOverlayFile(const char16_t* path) {
  platform::UniqueFile file(platform::OpenFile(path, platform::FileAccess::Read,
                                               platform::FileDisposition::OpenExisting,
                                               platform::FilePlace::UserPath));
  if (file.Valid()) return {OverlayFile::Usable, 0};
  const int error = errno;
  return {error == ENOENT ? OverlayFile::Missing : OverlayFile::Unusable, error};
}

}  // namespace tarn5
