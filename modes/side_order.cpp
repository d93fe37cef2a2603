// Reverse, odd-only and even-only side order: the recorded job printed at its end, side by
// side in the order the mode asks for, within the job's one spooler document.
#include "include/job_state.h"
#include "modes/job_modes.h"
#include "modes/manual_duplex.h"
#include "modes/side_files.h"
#include "modes/two_pass.h"

namespace tarn5 {
namespace {

// Builds side s (from 1) of the recorded pages and sends it: the result of its close.
uint16_t PrintSide(const BlockOffsets& table, uint32_t s, uint32_t perSide, uint32_t pages) {
  JobState& job = Job();
  BeginSide();
  const PageRange on = SidePages(s, perSide, pages);
  // The sheet turns with its first page, as it did when the page was recorded.
  if (on.first < on.end) job.SheetOrientation = uint16_t(RecordedPageSlot(on.first).orientation);
  for (uint32_t k = on.first; k < on.end; ++k)
    (void)PlaceRecordedPage(PageFile::Order, table, k, 0);
  return SendSide();
}

}  // namespace

// The sides run over the pages the file gives back: past a damaged block the pages cannot be
// found, and the ones before it still print. The pages go on the sides as in manual duplex.
uint16_t PageOrderEndJob() {
  JobState& job = Job();
  FinishPageChain(PageFile::Order);
  job.JobHeaderPending = 1;
  BlockOffsets table = BuildBlockOffsets(PageFile::Order);
  const uint32_t pages = table.count;
  const uint32_t perSide = PagesPerSide(job.PagesPerSheet);
  const uint32_t sides = SideCount(pages, perSide);

  uint16_t result = 0;
  bool emitted = false;
  auto print = [&](uint32_t s) {
    result = PrintSide(table, s, perSide, pages);
    emitted = true;
  };
  switch (job.PageOrderMode) {
    case 1:
      for (uint32_t s = sides; s >= 1; --s) print(s);
      break;
    case 2:
      for (uint32_t s = 1; s <= sides; s += 2) print(s);
      break;
    case 3:
      for (uint32_t s = 2; s <= sides; s += 2) print(s);
      break;
    default: break;
  }
  ReleaseBlockOffsets(table);
  if (!RemovePageFile(PageFile::Order)) result = 0;
  return emitted ? result : 0;
}

}  // namespace tarn5
