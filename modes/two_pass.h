// The steps booklet and manual-duplex jobs share: each side built from recorded pages and sent,
// and the turn between the passes, where the first spooler document ends, the user is asked to
// turn the stack and the second document opens on the manual feed.
#pragma once

#include <cstdint>

#include "modes/prompts.h"
#include "modes/side_files.h"

namespace tarn5 {

// What the end of a two-pass job tells the end of the document.
struct TwoPassEnd {
  uint16_t result = 1;          // the last sheet's close, or 0 when the file could not be deleted
  bool secondDocument = false;  // the job's output ends in a document of the module's own
  bool outputLost = false;      // the spooler could not end the first document whole
};

// A side is a sheet of its own: set up with the job's settings, the recorded pages placed on
// it (PlaceRecordedPage), then sent at origin 0. SendSide returns the sheet's close.
void BeginSide();
uint16_t SendSide();

// The turn: the first pass's trailer, the first document flushed and ended, the prompt (its
// answer is not examined: the printer's manual feed waits for the paper), a new document with
// the second-pass job header, and the manual feed for every page that follows. False when the
// first document could not be ended whole.
bool TurnBetweenPasses(PassPrompt prompt);

// Prints the instruction page as the job's first sheet. Its glyphs and brushes are its own:
// afterwards the job's pages find the slots as they were while the job was recorded.
void PrintInstructionSheet(const char16_t* fileName);

// A job in which no page was recorded: nothing to lay out, no stack to turn. An instruction
// page that went out is closed as a PJL job of its own; the caller's document stays the
// caller's.
TwoPassEnd EndWithoutPages(bool instructionPagePrinted);

}  // namespace tarn5
