#include "modes/manual_duplex.h"

#include "include/job_state.h"
#include "modes/two_pass.h"
#include "stream/pjl.h"

namespace tarn5 {

namespace {

// Builds side s (counted from 1) onto a sheet and sends it: the recorded pages (s - 1) * N up
// to s * N - 1 that exist, each at the several-up position it was recorded with.
uint16_t EmitDuplexSide(const BlockOffsets& table, uint32_t pages, uint32_t perSide, uint32_t s) {
  BeginSide();
  const PageRange on = SidePages(s, perSide, pages);
  for (uint32_t k = on.first; k < on.end; ++k) PlaceRecordedPage(PageFile::Duplex, table, k, 0);
  return SendSide();
}

// The page that comes out empty and pairs with an odd last side: no plane data at all.
void EmitBlankSide() {
  WritePageHeader();
  WritePageEnd();
}

}  // namespace

TwoPassEnd ManualDuplexEndJob() {
  JobState& job = Job();
  FinishPageChain(PageFile::Duplex);
  job.JobHeaderPending = 1;
  const bool instruction = job.DuplexHelpPage != 0;
  // The long-edge page for mode 1, the short-edge page for any other.
  if (instruction)
    PrintInstructionSheet(job.ManualDuplexMode == 1 ? u"tarn5le.hlp" : u"tarn5se.hlp");

  const uint32_t pages = job.DuplexChain.PageCount;
  const uint32_t perSide = PagesPerSide(job.PagesPerSheet);
  const uint32_t sides = SideCount(pages, perSide);
  TwoPassEnd end;
  if (sides == 0) {
    end = EndWithoutPages(instruction);
  } else {
    BlockOffsets table = BuildBlockOffsets(PageFile::Duplex);
    for (uint32_t i = 0; i < FirstPassSides(sides); ++i)
      end.result = EmitDuplexSide(table, pages, perSide, FirstPassSide(i));
    end.outputLost = !TurnBetweenPasses(PassPrompt::Duplex);
    end.secondDocument = true;
    const bool forward = job.SecondPassForward != 0;
    for (uint32_t i = 0; i < SecondPassSides(sides); ++i) {
      const uint32_t s = SecondPassSide(sides, forward, i);
      if (s == 0)
        EmitBlankSide();
      else
        end.result = EmitDuplexSide(table, pages, perSide, s);
    }
    WriteJobTrailer();
    ReleaseBlockOffsets(table);
  }
  if (!RemovePageFile(PageFile::Duplex)) end.result = 0;
  return end;
}

}  // namespace tarn5
