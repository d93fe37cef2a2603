// Watermarks: a create job records its drawing into the watermark file of its orientation; a
// use job draws the file of each page's orientation over the page.
#include <string_view>

#include "include/job_state.h"
#include "modes/job_modes.h"
#include "modes/side_files.h"
#include "platform/directories.h"
#include "platform/files.h"
#include "platform/utf16.h"

namespace tarn5 {
namespace {

// The watermark files' places among the job's side-file path buffers.
constexpr int kPortraitPath = 2;
constexpr int kLandscapePath = 3;

// The file for `orientation`, built into its path buffer. Without a usable system directory
// the path stays empty, so that nothing opens rather than a file at the top of the tree.
const char16_t* WatermarkPath(JobState& job, uint16_t orientation) {
  const bool landscape = orientation != 0;
  char16_t* path = job.SidePaths[landscape ? kLandscapePath : kPortraitPath];
  const std::u16string_view name = landscape ? u"/printhru.wml" : u"/printhru.wmp";
  path[0] = 0;
  const platform::DirectoryPath directory = platform::SystemDirectory();
  if (directory.size() == 0 || directory.size() + name.size() >= std::size_t(kPathUnits))
    return path;
  const std::size_t n = platform::CopyUtf16(directory.View(), {path, std::size_t(kPathUnits)});
  platform::CopyUtf16(name, {path + n, std::size_t(kPathUnits) - n});
  return path;
}

}  // namespace

// A file that cannot be created leaves an invalid handle, so that every block of the job
// fails rather than vanishing.
void StartWatermarkCreation() {
  JobState& job = Job();
  if (platform::IsValidFile(job.WatermarkFile)) (void)platform::CloseFile(job.WatermarkFile);
  job.WatermarkFile = CreateRecordingFile(WatermarkPath(job, job.Orientation), false);
}

uint16_t ReplayWatermark() {
  JobState& job = Job();
  return ReplayFlatFile(WatermarkPath(job, job.Orientation), job.WatermarkFile, job.RowOrigin,
                        job.ColumnOrigin);
}

void AddWatermark() { (void)ReplayWatermark(); }

}  // namespace tarn5
