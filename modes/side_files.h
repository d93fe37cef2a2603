// Side files: the page-indexed files of the recording modes, the flat overlay and watermark
// files, and the page slot table.
#pragma once

#include <cstdint>
#include <span>

#include "include/job_state.h"  // FileHandle

namespace tarn5 {

enum class PageFile : uint8_t { Duplex, Order, Booklet };

// Opens (truncating) the page-indexed file of `file` for a new job. 1 when it is open.
uint16_t OpenPageFile(PageFile file);
// Begins the next page's block in a page-indexed file.
uint16_t BeginPageBlock(PageFile file);
// Writes the block into the side file that takes it, if any: true when a side file took it,
// with the write's result in *result.
bool DivertBlock(std::span<const uint8_t> block, uint32_t tag, uint16_t* result);
// Writes one command of the page's frame into the file that records the page's blocks, as a
// record of its own with tag word 0: true when a side file took it (whether or not the write
// succeeded, as the page's own blocks tell the front end of a file that fails).
bool DivertBorderCommand(std::span<const uint8_t> command);
// Appends one record (length, tag word, data) at the file's current position, which is its
// end while a page is recorded. 1 when all of it was written.
uint16_t WriteSideFileRecord(FileHandle file, std::span<const uint8_t> data, uint32_t tag);
// Stores the current origins and orientation in the page slot table (page counted from 1).
void RecordPageSlot(uint32_t pageNumber);

// The end of a recording job. The table of block offsets, one per recorded page in recording
// order, owned by the caller while the sides are built.
// When the file is damaged, count is the number of pages before the damage (the pages after
// it cannot be found).
struct ReplayCaches;
struct BlockOffsets {
  uint32_t* offsets = nullptr;
  uint32_t count = 0;
  uint64_t fileEnd = 0;            // the file's size when the table was built
  ReplayCaches* caches = nullptr;  // the pages' glyph and brush downloads, for replay
};
// Closes the last page block of the file: every block length is final afterwards.
void FinishPageChain(PageFile file);
// The offset of every recorded page's block; count 0 when there is none or no memory.
BlockOffsets BuildBlockOffsets(PageFile file);
void ReleaseBlockOffsets(BlockOffsets& table);
// Builds recorded page k onto the side being built: the overlay, the page's own records, the
// watermark, then the page is closed without emission, all at the page's recorded origins
// (the row origin moved by `rowShift`). 1 when every record was handed over.
// Hands the records of recorded page k to the accumulator at the given origins: 1 when the
// page's block was read whole (0 also for a page the table does not reach).
uint16_t ReplayPageBlock(PageFile file, const BlockOffsets& table, uint32_t k, int16_t rowOrigin,
                         int16_t columnOrigin);
uint16_t PlaceRecordedPage(PageFile file, const BlockOffsets& table, uint32_t k, int16_t rowShift);
// Hands every record of a flat side file to the accumulator, at the given origins; the handle
// field holds the file while it is read. The result of the last append, 1 for an empty file.
uint16_t ReplayFlatFile(const char16_t* path, FileHandle& handleField, int16_t rowOrigin,
                        int16_t columnOrigin);
// Prints one instruction page (a flat file in the driver directory, named by its file name) as
// a sheet of its own at 600 dpi on A4.
uint16_t PrintInstructionPage(const char16_t* fileName);
// Closes the page-indexed file and deletes it: 1 when the delete succeeded.
uint16_t RemovePageFile(PageFile file);
// Closes every side file that is open; the page-indexed ones are deleted.
void CloseSideFiles();

// The recorded origins and orientation of the k-th recorded page (0-based, recording order).
struct PageSlot {
  int16_t row = 0;
  int16_t column = 0;
  int16_t orientation = 0;
};
PageSlot RecordedPageSlot(uint32_t k);

// Closes the page being built at the given origins through the entry points' page close, with
// or without sending the sheet; 0 when the job's end has not handed the close down.
uint16_t CloseSidePage(int16_t rowOrigin, int16_t columnOrigin, bool emit);

}  // namespace tarn5
