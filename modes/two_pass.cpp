#include "modes/two_pass.h"

#include "displaylist/accumulator.h"
#include "include/job_state.h"
#include "page/plane_store.h"
#include "spool/spool_output.h"
#include "stream/band_sink.h"
#include "stream/pjl.h"

namespace tarn5 {

void BeginSide() {
  // Nothing of the last side may still be drawing into the planes the new one takes over.
  AwaitJobWorkers(Job());
  StartSheet(Job().SettingsCopy);
}

uint16_t SendSide() { return CloseSidePage(0, 0, true); }

bool TurnBetweenPasses(PassPrompt prompt) {
  JobState& job = Job();
  WriteJobTrailer();
  SpoolFlush();
  const bool ended = SpoolEndDocument() != 0;
  // The first pass is a finished document while the box waits.
  (void)AskBetweenPasses(prompt);
  // A document that cannot be started shuts the channel: the second pass goes nowhere, and the
  // end of the job reports it.
  SpoolStartDocument();
  WriteSecondPassJobHeader();
  // That header is the second document's job header: no sheet may write another.
  job.JobHeaderPending = 0;
  job.PaperSource = 0;
  return ended;
}

void PrintInstructionSheet(const char16_t* fileName) {
  PrintInstructionPage(fileName);
  // Left in place, a slot that the job never downloads would draw the instruction page's
  // glyph wherever the job's pages ask for it, where the front end meant nothing.
  ReleaseDisplayListCaches();
}

TwoPassEnd EndWithoutPages(bool instructionPagePrinted) {
  TwoPassEnd end;
  if (instructionPagePrinted) {
    WriteJobTrailer();
  }
  // Nothing more goes out: the end of the document writes no trailer of its own.
  end.result = 0;
  return end;
}

}  // namespace tarn5
