// The job modes' part in each entry point. The entry points call these at fixed moments, in
// the order the job's life gives them; what a mode does at each moment lives in modes/.
//
//   start-doc   ModesDecideOverlay (before anything is made), ModesStartDoc (after
//   the settings are
//               taken over, before the first page is placed)
//   start-page  ModesStartPage (after the sheet is set up)
//   each block  ModesTakeBlock (before the accumulator)
//   end-page    ModesKeepPage (first), ModesTakeBorderCommand (each command of the page's
//               frame), ModesFinishPage (after the borders and the page count, before the page
//               is closed)
//   end-doc     ModesEndCreateJob (create jobs), ModesEndDoc (after the last sheet is closed,
//               before the trailer)
//   every end   ModesEndJob (end-doc, abort, a refused start-doc: before the job is released)
#pragma once

#include <cstdint>
#include <span>

#include "include/job_state.h"

namespace tarn5 {

// A job that records an overlay or a watermark and prints nothing.
inline bool IsCreateJob(const JobState& job) {
  return job.OverlayMode == 1 || job.WatermarkMode == 1;
}
// A job whose pages are recorded and printed only at its end (booklet, manual duplex, side
// order).
inline bool IsRecordingJob(const JobState& job) {
  // A booklet mode other than 1 is off: nothing records the pages for it.
  return IsBooklet(job) || job.ManualDuplexMode != 0 || job.PageOrderMode != 0;
}

// The steps of the job's life that the modes' end-of-job work prints with, handed down by the
// entry point so that modes/ stays below entry/.
struct JobSteps {
  uint16_t (*closePage)(int16_t rowOrigin, int16_t columnOrigin, bool emit);
};

// Start-doc, first: the overlay mode (0 none, 1 create, 2 use) from the overlay name and the
// caller's wish, written back into the caller's record.
uint32_t ModesDecideOverlay(uint8_t* settings);

// Start-doc: overlay or watermark creation, the overlay's use, the page-indexed files. 0 when a
// page-indexed file could not be made (the reason is noted): the job is refused.
uint16_t ModesStartDoc(JobState& job);
// Start-page, once the sheet is set up: the overlay under the page, the page blocks of the
// recording modes. Returns the page's result (`sheetResult` when no mode has a say).
uint16_t ModesStartPage(JobState& job, uint16_t sheetResult);
// A block the side files take instead of the accumulator: true with the write's result.
bool ModesTakeBlock(JobState& job, std::span<const uint8_t> block, uint32_t tag, uint16_t* result);
// End-page, first: true when the mode keeps the page itself (create jobs record its slot) and
// the entry point does nothing else.
bool ModesKeepPage(JobState& job, uint32_t pageNumber);
// End-page, each command of the page's frame: true when the side file that records the page's
// blocks took it, as a record of its own with tag word 0; otherwise it goes to the accumulator.
bool ModesTakeBorderCommand(JobState& job, std::span<const uint8_t> command);
// End-page, before the close: true when the page is recorded for the end of the job rather
// than drawn now; otherwise the watermark goes onto the page and it is closed as usual.
bool ModesFinishPage(JobState& job, uint32_t pageNumber);

// End-doc of a create job: the file it recorded into is closed. 0 when the job's recording is
// not all in its file (it could not be made, or did not close cleanly).
uint16_t ModesEndCreateJob(JobState& job);
struct EndDocWork {
  uint16_t result;  // the end-doc result so far, or the last mode's
  bool twoPass;     // a mode printed in two spooler documents: no trailer of the job's own
  bool outputLost;  // a document the modes ended could not be ended whole
  bool pagesLost;   // a recorded page could not be read back whole: the job failed
};
// End-doc of a printing job: the recording modes' end-of-job work, in the order manual
// duplex, side order, booklet.
EndDocWork ModesEndDoc(JobState& job, uint16_t result, const JobSteps& steps);
// Every end of a job: side files still open are closed, the page-indexed ones deleted.
void ModesEndJob(JobState& job);

}  // namespace tarn5
