#include "entry/job_lifecycle.h"

#include <cstring>
#include <new>
#include <type_traits>

#include "colour/colour_module.h"
#include "displaylist/accumulator.h"
#include "displaylist/drawing_state.h"
#include "entry/entry_support.h"
#include "entry/live_jobs.h"
#include "include/job_failure.h"
#include "include/job_settings.h"
#include "include/paper_tables.h"
#include "modes/mode_hooks.h"
#include "page/page_geometry.h"
#include "page/plane_store.h"
#include "platform/heap.h"
#include "platform/spooler.h"
#include "stream/band_sink.h"
#include "stream/emit_page.h"
#include "stream/pjl.h"

namespace tarn5 {

JobState* MakeJobState() noexcept {
  void* block = platform::AllocZeroed(sizeof(JobState));
  if (!block) {
    NoteFailure(TARN5_FAILURE_NO_MEMORY, 0, Saturated32(sizeof(JobState)));
    return nullptr;
  }
  // The block comes zero-filled and a JobState is a plain record whose zero bytes are its
  // starting state: value-initialising it again would write and fault in all of its pages,
  // where a job touches few of them.
  static_assert(std::is_trivially_default_constructible_v<JobState> &&
                std::is_trivially_destructible_v<JobState>);
  return new (block) JobState;
}

void ReplaceSettingsCopy(const uint8_t* settings) {
  JobState& job = Job();
  if (job.SettingsCopy && settings) std::memcpy(job.SettingsCopy, settings, kSettingsSize);
}

uint16_t ClosePage(int16_t rowOrigin, int16_t columnOrigin, bool emit) {
  JobState& job = Job();
  if (job.FillCount) {
    InterpretDisplayList(rowOrigin, columnOrigin);
    job.FillCount = 0;
  }
  // The page is complete: the next one starts afresh, also when an early interpretation
  // left nothing for this one to interpret; nothing is drawing into its planes any more.
  job.ResumePending = 0;
  AwaitJobWorkers(job);
  if (!emit) return 1;
  if (job.JobHeaderPending) {
    WriteJobHeader();
    job.JobHeaderPending = 0;
  }
  if (job.SheetUnusable) {
    // Nothing could be drawn; the sheet still reaches the printer, so no page goes missing.
    WritePageHeader();
    WritePageEnd();
  } else if (job.PosterTiles) {
    EmitPosterPage(job.PosterTiles);
  } else {
    WritePageHeader();
    EmitPage();
    WritePageEnd();
  }
  RetirePlanes();
  return 1;
}

std::size_t FieldOutOfReach(const GeometryInputs& in) {
  GeometryInputs without = in;
  without.PosterTiles = 0;
  if (in.PosterTiles && GeometryFits(without)) return settings::PosterTiles;
  if (in.PaperIndex == kCustomPaper) {
    GeometryInputs lowRows = without;
    lowRows.CustomHeight = 1;
    return in.CustomWidth == 0 || !GeometryFits(lowRows) ? settings::CustomWidth
                                                         : settings::CustomHeight;
  }
  return settings::Resolution;
}

bool NoteSheetOutOfReach(const JobState& job) {
  // Without address space the sheet is unusable too; that is a shortage of memory, told apart.
  if (!job.SheetUnusable || job.SheetDrawingLost) return false;
  const GeometryInputs in{job.PaperIndex, job.Resolution, job.CustomWidth, job.CustomHeight,
                          job.PosterTiles};
  const std::size_t field = FieldOutOfReach(in);
  const uint16_t value = field == settings::PosterTiles    ? in.PosterTiles
                         : field == settings::CustomWidth  ? in.CustomWidth
                         : field == settings::CustomHeight ? in.CustomHeight
                                                           : in.Resolution;
  NoteFailure(TARN5_FAILURE_SETTINGS_UNUSABLE, uint32_t(field), value);
  return true;
}

uint16_t ReleaseJobResources() {
  JobState& job = Job();
  AwaitJobWorkers(job);
  if (!job.MonoMode) ColourMatchRelease();
  ReleaseDisplayListCaches();
  ReleaseDrawingTiles();
  ReleasePlanes();
  ReleaseBandPipeline(job);
  platform::FreePages(job.DisplayList, kDisplayListBytes);
  job.DisplayList = nullptr;
  job.FillCount = 0;
  return 1;
}

uint16_t ReleaseAbortedJob() { return ReleaseJobResources(); }

void FinishJob(EntryCall& call, bool releasePorts) {
  JobState* job = call.Job();
  if (!job) return;
  ModesEndJob(*job);
  RemoveLiveJob(job);
  // The job's last failure outlives it with its printer, where the host can still ask for it.
  call.NoteMemoryShortfall();
  if (job->HostPrinter) job->HostPrinter->LastFailure = job->LastFailure;
  call.Ended();
  platform::FreeBlock(job->SettingsCopy);
  job->~JobState();
  platform::FreeBlock(job);
  if (releasePorts) {
    PortRelease(kPortParallel);
    PortRelease(kPortUsb);
  }
}

}  // namespace tarn5
