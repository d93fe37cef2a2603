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
// Closes every side file that is open; the page-indexed ones are deleted.
void CloseSideFiles();

}  // namespace tarn5
