// Replay: recorded pages, flat side files and instruction pages handed back to the accumulator
// as if their blocks had just arrived.
#include <cstring>

#include "displaylist/accumulator.h"
#include "include/byte_order.h"
#include "include/job_failure.h"
#include "modes/job_modes.h"
#include "modes/page_chain.h"
#include "modes/record_reader.h"
#include "modes/replay_caches.h"
#include "modes/side_files.h"
#include "modes/two_pass.h"
#include "platform/directories.h"
#include "platform/files.h"

namespace tarn5 {
namespace {

// Hands every record of the reader to the accumulator at the origins. 1 when every record was
// read whole and the last append succeeded (also when there was none).
uint16_t HandOver(RecordReader& reader, int16_t rowOrigin, int16_t columnOrigin,
                  uint32_t failureField, uint16_t result) {
  if (!reader.Valid()) return 0;
  SideRecord record;
  for (;;) {
    switch (reader.Next(record)) {
      case RecordRead::Record:
        result = AppendBlock(record.data, record.tag, rowOrigin, columnOrigin);
        break;
      case RecordRead::End: return result;
      case RecordRead::Damaged: NoteSideFileDamage(failureField, reader.Offset()); return 0;
    }
  }
}

}  // namespace

uint16_t ReplayPageBlock(PageFile file, const BlockOffsets& table, uint32_t k, int16_t rowOrigin,
                         int16_t columnOrigin) {
  JobState& job = Job();
  const PageFileOf parts = PageFileParts(job, file);
  const uint32_t field = uint32_t(parts.modeField);
  if (k >= table.count || !table.offsets) return 0;
  const uint64_t at = table.offsets[k];
  uint8_t lengthField[4];
  uint32_t read = 0;
  if (!platform::ReadFileAt(parts.handle, at, lengthField, &read) || read != 4) {
    NoteSideFileDamage(field, at);
    return 0;
  }
  const uint32_t length = LoadLe32(lengthField);
  // The block must end where the next page's begins, and the last page's at the end of the
  // file (within it, when the table stops short of the pages recorded).
  const uint64_t end = at + length;
  const bool fits = k + 1 < table.count                    ? end == table.offsets[k + 1]
                    : table.count == parts.chain.PageCount ? end == table.fileEnd
                                                           : end <= table.fileEnd;
  if (length < 4 || !fits) {
    NoteSideFileDamage(field, at);
    return 0;
  }
  RecordReader reader(parts.handle, at + 4, end);
  return HandOver(reader, rowOrigin, columnOrigin, field, 1);
}

uint16_t PlaceRecordedPage(PageFile file, const BlockOffsets& table, uint32_t k, int16_t rowShift) {
  JobState& job = Job();
  const PageSlot slot = RecordedPageSlot(k);
  const int16_t row = int16_t(uint16_t(slot.row) + uint16_t(rowShift));
  const int16_t column = slot.column;
  // The overlay and the watermark are replayed at the current origins: the page's own.
  const int16_t savedRow = job.RowOrigin, savedColumn = job.ColumnOrigin;
  job.RowOrigin = row;
  job.ColumnOrigin = column;
  uint16_t result = 1;
  // The page finds the glyphs and brushes that it found when it was recorded.
  PrepareCachesForPage(table.caches, file, table, k);
  if (job.OverlayMode == 2 && !ReplayOverlay()) result = 0;
  if (!ReplayPageBlock(file, table, k, row, column)) result = 0;
  if (job.WatermarkMode == 2 && (!job.WatermarkFirstPageOnly || k == 0)) {
    const uint16_t orientation = job.Orientation;
    job.Orientation = uint16_t(slot.orientation);
    if (!ReplayWatermark()) result = 0;
    job.Orientation = orientation;
  }
  (void)CloseSidePage(row, column, false);
  NoteCachesAfterPage(table.caches, k);
  job.RowOrigin = savedRow;
  job.ColumnOrigin = savedColumn;
  return result;
}

// The overlay is the user's file at the path the user gave; the watermark files and the
// instruction pages are the module's own, opened without following a link.
uint16_t ReplayFlatFile(const char16_t* path, FileHandle& handleField, int16_t rowOrigin,
                        int16_t columnOrigin) {
  JobState& job = Job();
  const bool instructionPage = &handleField == &job.InstructionFile;
  const platform::FilePlace place = &handleField == &job.OverlayFile ? platform::FilePlace::UserPath
                                                                     : platform::FilePlace::Private;
  if (platform::IsValidFile(handleField)) (void)platform::CloseFile(handleField);
  handleField = platform::OpenFile(path, platform::FileAccess::Read,
                                   platform::FileDisposition::OpenAlways, place);
  if (!platform::IsValidFile(handleField)) {
    handleField = 0;
    return instructionPage ? 0 : 1;
  }
  const int64_t end = platform::SetFilePointer(handleField, 0, platform::FileMove::End);
  const int64_t begin = platform::SetFilePointer(handleField, 0, platform::FileMove::Begin);
  uint16_t result = 0;
  if (end >= 0 && begin == 0) {
    RecordReader reader(handleField, 0, uint64_t(end));
    result = HandOver(reader, rowOrigin, columnOrigin, 0, 1);
  } else {
    NoteSideFileDamage(0, 0);
  }
  (void)platform::CloseFile(handleField);
  handleField = 0;
  return result;
}

uint16_t PrintInstructionPage(const char16_t* fileName) {
  JobState& job = Job();
  // The page as the driver installed it: the user's driver directory, else the copy installed
  // with the library. A name that does not fit opens nothing, and the sheet goes out blank.
  const std::size_t nameUnits = fileName ? std::char_traits<char16_t>::length(fileName) : 0;
  const platform::DriverFilePath path =
      platform::DriverFile(std::u16string_view(fileName ? fileName : u"", nameUnits));
  const uint16_t savedResolution = job.Resolution, savedPaper = job.PaperIndex;
  const bool replaced = !(job.Resolution == 600 && job.PaperIndex == 5);
  if (replaced) {
    job.Resolution = 600;
    job.PaperIndex = 5;
  }
  BeginSide();
  (void)ReplayFlatFile(path.units, job.InstructionFile, 0, 0);
  const uint16_t result = SendSide();
  if (replaced) {
    job.Resolution = savedResolution;
    job.PaperIndex = savedPaper;
  }
  return result;
}

}  // namespace tarn5
