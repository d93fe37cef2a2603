#include "modes/side_files.h"

#include "include/byte_order.h"
#include "include/job_state.h"
#include "platform/files.h"

namespace tarn5 {

// The recording modes do not record yet: no page-indexed file is opened, so every block
// goes to the accumulator and the job's pages print in arrival order.
uint16_t OpenPageFile(PageFile) { return 0; }
uint16_t BeginPageBlock(PageFile) { return 1; }
bool DivertBlock(std::span<const uint8_t>, uint32_t, uint16_t*) { return false; }
void CloseSideFiles() {}
void FinishPageChain(PageFile) {}
BlockOffsets BuildBlockOffsets(PageFile) { return {}; }
void ReleaseBlockOffsets(BlockOffsets& table) { table = {}; }
uint16_t PlaceRecordedPage(PageFile, const BlockOffsets&, uint32_t, int16_t) { return 1; }
uint16_t ReplayFlatFile(const char16_t*, FileHandle&, int16_t, int16_t) { return 1; }
uint16_t PrintInstructionPage(const char16_t*) { return 1; }
uint16_t RemovePageFile(PageFile) { return 1; }

// The frame goes with the page's blocks into the duplex file, else the order file. A booklet
// lays its pages out afresh at its own scale, where a frame drawn for the several-up cell
// would not fit: its frames go to the accumulator, whose next page set-up drops them.
bool DivertBorderCommand(std::span<const uint8_t> command) {
  JobState& job = Job();
  FileHandle file = 0;
  if (job.ManualDuplexMode && job.DuplexFile)
    file = job.DuplexFile;
  else if (job.PageOrderMode && job.OrderFile)
    file = job.OrderFile;
  else
    return false;
  (void)WriteSideFileRecord(file, command, 0);
  return true;
}

uint16_t WriteSideFileRecord(FileHandle file, std::span<const uint8_t> data, uint32_t tag) {
  uint8_t length[4], tagWord[4];
  StoreLe32(length, uint32_t(data.size()));
  StoreLe32(tagWord, tag);
  const bool written = platform::WriteFile(file, length, nullptr) &&
                       platform::WriteFile(file, tagWord, nullptr) &&
                       platform::WriteFile(file, data, nullptr);
  return written ? 1 : 0;
}

void RecordPageSlot(uint32_t pageNumber) {
  JobState& job = Job();
  // Page numbers run from 1; the table has room for 1000 pages.
  if (pageNumber < 1 || pageNumber > kPageSlots) return;
  job.PageSlotRow[pageNumber - 1] = job.RowOrigin;
  job.PageSlotColumn[pageNumber - 1] = job.ColumnOrigin;
  job.PageSlotOrientation[pageNumber - 1] = int16_t(job.Orientation);
}

}  // namespace tarn5
