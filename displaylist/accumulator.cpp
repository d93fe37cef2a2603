#include "displaylist/accumulator.h"

#include <cstring>

#include "include/job_state.h"
#include "stream/band_sink.h"

namespace tarn5 {

uint16_t AppendBlock(std::span<const uint8_t> block, uint32_t tag, int16_t rowOrigin,
                     int16_t columnOrigin) {
  JobState& job = Job();
  // Without a buffer (a set-up that failed), or with bytes announced but not given, there is
  // nothing to take; the caller hears that the block was not taken.
  if (!job.DisplayList) return 0;
  if (!block.data() && !block.empty()) return 0;
  if (block.size() > kDisplayListBytes) return 0;
  if (job.FillCount > kDisplayListBytes) job.FillCount = kDisplayListBytes;

  // The tag announces bytes of the following blocks that must land in the same buffer as
  // this one; the sum is taken without wrap-around. An empty buffer has nothing to
  // interpret, and interpreting it would only mark the page as resumed.
  const uint64_t needed = uint64_t(job.FillCount) + block.size() + tag;
  if (needed >= kEarlyInterpretLimit && job.FillCount != 0) {
    // With a block to copy the buffer is not empty afterwards, so the page's end interprets
    // it again, and waits there for whatever this interpretation left drawing.
    if (block.empty())
      InterpretDisplayList(rowOrigin, columnOrigin);
    else
      InterpretBeforeNextBlock(rowOrigin, columnOrigin);
    job.FillCount = 0;
    job.ResumePending = 1;
  }
  // Unreachable by the rule above; keeps the copy inside the buffer whatever the count held.
  if (block.size() > kDisplayListBytes - job.FillCount) return 0;
  if (!block.empty()) CopyBlockWithWorkers(job, job.DisplayList + job.FillCount, block);
  job.FillCount += uint32_t(block.size());
  return 1;
}

}  // namespace tarn5
