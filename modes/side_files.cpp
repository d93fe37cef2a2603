#include "modes/side_files.h"

#include "include/job_state.h"

namespace tarn5 {

// The recording modes do not record yet: no page-indexed file is opened, so every block
// goes to the accumulator and the job's pages print in arrival order.
uint16_t OpenPageFile(PageFile) { return 0; }
uint16_t BeginPageBlock(PageFile) { return 1; }
bool DivertBlock(std::span<const uint8_t>, uint32_t, uint16_t*) { return false; }
void CloseSideFiles() {}

void RecordPageSlot(uint32_t pageNumber) {
  JobState& job = Job();
  // Page numbers run from 1; the table has room for 1000 pages.
  if (pageNumber < 1 || pageNumber > kPageSlots) return;
  job.PageSlotRow[pageNumber - 1] = job.RowOrigin;
  job.PageSlotColumn[pageNumber - 1] = job.ColumnOrigin;
  job.PageSlotOrientation[pageNumber - 1] = int16_t(job.Orientation);
}

}  // namespace tarn5
