// A job's life from its block's making to its release: closing pages and sheets, releasing
// what the job holds, and the one teardown every job's end goes through.
#pragma once

#include <cstdint>

#include "entry/entry_support.h"
#include "include/job_state.h"
#include "page/page_geometry.h"

namespace tarn5 {

// A zero-filled job block; null (reason noted) when the memory is not there.
JobState* MakeJobState() noexcept;
// Keeps the caller's record as the job's settings copy.
void ReplaceSettingsCopy(const uint8_t* settings);

// Interprets what is left of the logical page at the given origins; with emit, sends the sheet
// (the pending job header first) and retires its planes. Returns 1.
uint16_t ClosePage(int16_t rowOrigin, int16_t columnOrigin, bool emit);

// The settings field that puts a sheet of these inputs out of the plane store's reach: the
// poster tiles when the sheet fits without them, the custom size on custom paper, else the
// resolution.
std::size_t FieldOutOfReach(const GeometryInputs& in);

// A sheet whose paper, resolution and poster tiles as its page set them are more than the plane
// store can hold: it is still sent, blank, so that no sheet goes missing at the printer, but the
// calls of its pages fail. True with the reason noted (the field at fault and its value).
bool NoteSheetOutOfReach(const JobState& job);

// Gives back everything the job draws with: the colour module, the display-list caches and
// tiles, the planes and the display-list buffer. Returns 1.
uint16_t ReleaseJobResources();
// The same for a job that ends by DrvFBAbort.
uint16_t ReleaseAbortedJob();

// The end of every job (DrvFBEndDoc, DrvFBAbort, a DrvFBStartDoc that refuses the job once it
// is made): the modes close their side files, the job leaves the live list, its last failure
// passes to the thread, the settings copy and the job block are released and the current job
// is cleared; with releasePorts the port device hears that both port kinds are free. The call
// that served the job no longer holds it.
void FinishJob(EntryCall& call, bool releasePorts);

}  // namespace tarn5
