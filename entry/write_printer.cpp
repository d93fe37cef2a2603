/*
 * Takes one block of page data: the modes are offered it first, and a block they leave is appended
 * to the display list with the page's origins.
 */
#include <span>

#include "displaylist/accumulator.h"
#include "entry/entry_support.h"
#include "include/job_failure.h"
#include "include/tarn5um.h"
#include "modes/mode_hooks.h"

using namespace tarn5;

extern "C" uintptr_t DrvFBWritePrinter(uintptr_t handle, uintptr_t length, uintptr_t tag, uintptr_t,
                                       uintptr_t, uintptr_t data) noexcept {
  EntryCall call(handle);
  JobState* job = call.Job();
  if (!job) return 0;
  // Only the low 16 bits of the length count: 65535 is the largest block, and 65536 would become
  // 0.
  const uint16_t bytes = uint16_t(length);
  // A block announced with bytes but given without them cannot be taken.
  if (!data && bytes) {
    NoteFailure(TARN5_FAILURE_BAD_ARGUMENT, 6);
    return 0;
  }
  std::span<const uint8_t> block(reinterpret_cast<const uint8_t*>(data), data ? bytes : 0);
  uint16_t result = 0;
  if (ModesTakeBlock(*job, block, uint32_t(tag), &result)) return call.Finish(result);
  return call.Finish(AppendBlock(block, uint32_t(tag), job->RowOrigin, job->ColumnOrigin));
}
