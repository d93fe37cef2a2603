#include "modes/booklet.h"

#include "include/job_state.h"
#include "modes/two_pass.h"
#include "stream/pjl.h"

namespace tarn5 {

int32_t BookletScale(uint32_t a, uint32_t b) {
  const uint64_t lo = a < b ? a : b;
  const uint64_t hi = a < b ? b : a;
  if (lo == 0) return 0;
  const int64_t r1 = int64_t(lo * 100 / hi);
  const int64_t r2 = int64_t(hi / 2 * 100 / lo);
  return int32_t((r1 < r2 ? r1 : r2) - 2);
}

int16_t BookletRowShift(uint16_t bytesPerRow, uint16_t rowsPerPage) {
  const int64_t width = int64_t(bytesPerRow) * 8;
  const int64_t r = BookletScale(uint32_t(width), rowsPerPage);
  // Rows are 16-bit and wrap, as every row origin does.
  return int16_t(int64_t(rowsPerPage / 2) - width * r / 100 - 16);
}

namespace {

// Builds side-table entry e onto a sheet and sends it. Blank pages are left out; a side of two
// blank pages is still sent, as its sheet is turned with the others.
uint16_t EmitBookletSide(const BlockOffsets& table, uint32_t pages, uint32_t e, bool front) {
  const JobState& job = Job();
  const BookletSide side = BookletSideEntry(pages, e);
  const int16_t shift = front ? BookletRowShift(job.BytesPerRow, job.RowsPerPage) : 0;
  BeginSide();
  for (const uint32_t page : {side.first, side.second}) {
    if (page == 0) continue;
    const uint32_t k = page - 1;
    // Only an upright page moves towards the fold; a turned page keeps its recorded place.
    PlaceRecordedPage(PageFile::Booklet, table, k,
                      RecordedPageSlot(k).orientation == 0 ? shift : 0);
  }
  return SendSide();
}

}  // namespace

TwoPassEnd BookletEndJob() {
  JobState& job = Job();
  FinishPageChain(PageFile::Booklet);
  job.JobHeaderPending = 1;
  const bool instruction = job.BookletHelpPage != 0;
  if (instruction) PrintInstructionSheet(u"tarn5bo.hlp");

  const uint32_t pages = job.BookletChain.PageCount;
  const uint32_t sheets = BookletSheets(pages);
  TwoPassEnd end;
  if (sheets == 0) {
    end = EndWithoutPages(instruction);
  } else {
    BlockOffsets table = BuildBlockOffsets(PageFile::Booklet);
    for (uint32_t e = 0; e < sheets; ++e) end.result = EmitBookletSide(table, pages, e, true);
    end.outputLost = !TurnBetweenPasses(PassPrompt::Booklet);
    end.secondDocument = true;
    // Forward: the back of sheet 1 first; backward: the back of the last sheet first.
    const bool forward = job.SecondPassForward != 0;
    for (uint32_t i = 0; i < sheets; ++i) {
      const uint32_t e = forward ? 2 * sheets - 1 - i : sheets + i;
      end.result = EmitBookletSide(table, pages, e, false);
    }
    WriteJobTrailer();
    ReleaseBlockOffsets(table);
  }
  if (!RemovePageFile(PageFile::Booklet)) end.result = 0;
  return end;
}

}  // namespace tarn5
