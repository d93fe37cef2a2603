// Recording: the blocks a side file takes instead of the accumulator, the page's frame, and
// the page slots; and the closing of every side file at the job's end.
#include "modes/side_files.h"

#include <cstring>

#include "include/byte_order.h"
#include "include/job_failure.h"
#include "include/job_state.h"
#include "modes/page_chain.h"
#include "platform/files.h"
#include "platform/heap.h"

namespace tarn5 {
namespace {

// The page-indexed file that records the pages' blocks, by the same precedence as the blocks:
// duplex, then order, then booklet; null when the job records no pages.
PageChain* RecordingChain(JobState& job) {
  if (job.ManualDuplexMode) return &job.DuplexChain;
  if (job.PageOrderMode) return &job.OrderChain;
  if (IsBooklet(job)) return &job.BookletChain;
  return nullptr;
}

// Offsets and lengths in a page-indexed file are 32-bit: a record that would take the file past
// them is refused, so that every length field stays true and the pages recorded so far print.
constexpr uint64_t kPageFileLimit = UINT32_MAX;

// Writes one record at the end of a page-indexed file. A block that comes before the job's
// first page opens the first page's block, so that it is kept with that page, as the
// accumulator would have kept it for the first page drawn.
uint16_t WriteToPageFile(PageFile which, std::span<const uint8_t> data, uint32_t tag) {
  const PageFileOf parts = PageFileParts(Job(), which);
  const FileHandle file = parts.handle;
  const PageChain& chain = parts.chain;
  const int64_t end = platform::SetFilePointer(file, 0, platform::FileMove::End);
  if (end < 0) return 0;
  const bool opensFirstBlock = chain.PageCount == 0 && end == 0;
  if (uint64_t(end) + (opensFirstBlock ? 4 : 0) + 8 + data.size() > kPageFileLimit) {
    NoteFailure(TARN5_FAILURE_SIDE_FILE, uint32_t(parts.modeField), UINT32_MAX);
    return 0;
  }
  if (opensFirstBlock) {
    const uint8_t placeholder[4] = {};
    if (!platform::WriteFile(file, placeholder, nullptr)) return 0;
  }
  return WriteSideFileRecord(file, data, tag);
}

constexpr uint32_t kSlotFields = 3;

}  // namespace

bool DivertBlock(std::span<const uint8_t> block, uint32_t tag, uint16_t* result) {
  JobState& job = Job();
  uint16_t written = 0;
  if (job.WatermarkMode == 1 && job.WatermarkFile)
    written = WriteSideFileRecord(job.WatermarkFile, block, tag);
  else if (job.OverlayMode == 1 && job.OverlayFile)
    written = WriteSideFileRecord(job.OverlayFile, block, tag);
  else if (job.ManualDuplexMode && job.DuplexFile)
    written = WriteToPageFile(PageFile::Duplex, block, tag);
  else if (job.PageOrderMode && job.OrderFile)
    written = WriteToPageFile(PageFile::Order, block, tag);
  else if (IsBooklet(job) && job.BookletFile)
    written = WriteToPageFile(PageFile::Booklet, block, tag);
  else
    return false;
  if (result) *result = written;
  return true;
}

// The frame goes with the page's blocks into the duplex file, else the order file. A booklet
// lays its pages out afresh at its own scale, where a frame drawn for the several-up cell
// would not fit: its frames go to the accumulator, whose next page set-up drops them.
bool DivertBorderCommand(std::span<const uint8_t> command) {
  JobState& job = Job();
  if (job.ManualDuplexMode && job.DuplexFile)
    (void)WriteToPageFile(PageFile::Duplex, command, 0);
  else if (job.PageOrderMode && job.OrderFile)
    (void)WriteToPageFile(PageFile::Order, command, 0);
  else
    return false;
  return true;
}

uint16_t WriteSideFileRecord(FileHandle file, std::span<const uint8_t> data, uint32_t tag) {
  uint8_t header[8];
  StoreLe32(header, uint32_t(data.size()));
  StoreLe32(header + 4, tag);
  const bool written =
      platform::WriteFile(file, std::span<const uint8_t>(header, 4), nullptr) &&
      platform::WriteFile(file, std::span<const uint8_t>(header + 4, 4), nullptr) &&
      platform::WriteFile(file, data, nullptr);
  return written ? 1 : 0;
}

// The slots are filled in recording order, whatever the page numbers say: the replay takes
// the k-th recorded page's slot for the k-th page block, and page numbers need not start at 1
// or run without gaps (a page range). Pages past the table's 1000 keep their slots in a block
// of their own.
void RecordPageSlot(uint32_t) {
  JobState& job = Job();
  uint32_t k = 0;
  if (const PageChain* chain = RecordingChain(job))
    k = chain->PageCount ? chain->PageCount - 1 : 0;
  else
    k = job.CreateJobPages++;
  const int16_t slot[kSlotFields] = {job.RowOrigin, job.ColumnOrigin, int16_t(job.Orientation)};
  if (k < uint32_t(kPageSlots)) {
    job.PageSlotRow[k] = slot[0];
    job.PageSlotColumn[k] = slot[1];
    job.PageSlotOrientation[k] = slot[2];
    return;
  }
  const uint32_t more = k - kPageSlots;
  if (more >= job.MorePageSlotRoom) {
    const uint64_t room = std::max<uint64_t>(uint64_t(job.MorePageSlotRoom) * 2, 1024);
    if (room > UINT32_MAX / kSlotFields) return;
    auto* grown = static_cast<int16_t*>(
        platform::AllocZeroed(std::size_t(room) * kSlotFields * sizeof(int16_t)));
    if (!grown) {
      NoteFailure(TARN5_FAILURE_NO_MEMORY, 0, Saturated32(room * kSlotFields * sizeof(int16_t)));
      return;
    }
    if (job.MorePageSlots)
      std::memcpy(grown, job.MorePageSlots,
                  std::size_t(job.MorePageSlotRoom) * kSlotFields * sizeof(int16_t));
    platform::FreeBlock(job.MorePageSlots);
    job.MorePageSlots = grown;
    job.MorePageSlotRoom = uint32_t(room);
  }
  std::memcpy(job.MorePageSlots + std::size_t(more) * kSlotFields, slot, sizeof slot);
}

PageSlot RecordedPageSlot(uint32_t k) {
  const JobState& job = Job();
  if (k < uint32_t(kPageSlots))
    return {job.PageSlotRow[k], job.PageSlotColumn[k], job.PageSlotOrientation[k]};
  const uint32_t more = k - kPageSlots;
  if (more >= job.MorePageSlotRoom || !job.MorePageSlots) return {};
  const int16_t* slot = job.MorePageSlots + std::size_t(more) * kSlotFields;
  return {slot[0], slot[1], slot[2]};
}

uint16_t CloseSidePage(int16_t rowOrigin, int16_t columnOrigin, bool emit) {
  JobState& job = Job();
  return job.ClosePageStep ? job.ClosePageStep(rowOrigin, columnOrigin, emit) : 0;
}

// The page-indexed files have no name, so closing them removes them.
void CloseSideFiles() {
  JobState& job = Job();
  for (FileHandle* handle : {&job.OverlayFile, &job.WatermarkFile, &job.DuplexFile,
                             &job.BookletFile, &job.OrderFile, &job.InstructionFile}) {
    if (platform::IsValidFile(*handle)) (void)platform::CloseFile(*handle);
    *handle = 0;
  }
  for (PageFile file : {PageFile::Duplex, PageFile::Order, PageFile::Booklet})
    ReleasePageBlockLengths(file);
  platform::FreeBlock(job.MorePageSlots);
  job.MorePageSlots = nullptr;
  job.MorePageSlotRoom = 0;
}

}  // namespace tarn5
