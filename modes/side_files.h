// Side files: the page-indexed files of the recording modes, the flat overlay and watermark
// files, and the page slot table.
#pragma once

#include <cstdint>
#include <span>

namespace tarn5 {

enum class PageFile : uint8_t { Duplex, Order, Booklet };

// Opens (truncating) the page-indexed file of `file` for a new job. 1 when it is open.
uint16_t OpenPageFile(PageFile file);
// Begins the next page's block in a page-indexed file.
uint16_t BeginPageBlock(PageFile file);
// Writes the block into the side file that takes it, if any: true when a side file took it,
// with the write's result in *result.
bool DivertBlock(std::span<const uint8_t> block, uint32_t tag, uint16_t* result);
// Stores the current origins and orientation in the page slot table (page counted from 1).
void RecordPageSlot(uint32_t pageNumber);
// Closes every side file that is open; the page-indexed ones are deleted.
void CloseSideFiles();

}  // namespace tarn5
