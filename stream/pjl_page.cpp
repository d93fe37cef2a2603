// The PJL lines of one printed page: its header, the line that opens each colour plane's
// raster blocks, and the page end that makes the printer print it.
#include "include/job_state.h"
#include "stream/pjl.h"
#include "stream/pjl_text.h"
#include "stream/pjl_words.h"

namespace tarn5 {

void WritePageHeader() {
  using namespace pjl;
  const JobState& job = Job();
  PieceText text;

  text << kResolutionLine
       << (job.Resolution == 300    ? kResolution300
           : job.Resolution == 1200 ? kResolution1200
                                    : kFallbackResolution);

  text << kCopiesLine;
  text.Decimal(int16_t(job.Copies)) << kLineEnd;

  text << kPageLine;
  if (job.PaperIndex == kCustomPaperIndex) {
    text << kCustomPaperWord;
    text.Decimal(job.CustomWidth) << " ";
    text.Decimal(job.CustomHeight) << " ";
  } else {
    text << WordAt(kPaperWords, job.PaperIndex, kFallbackPaperWord);
  }
  text << WordAt(kSourceWords, int16_t(job.PaperSource), kFallbackSourceWord) << kLineEnd;

  text << kBitmapStart << kLineEnd;
  text.Send();
}

void WritePlaneLine(bool colourPresent, int plane) {
  using namespace pjl;
  PieceText text;
  text << kPlaneLine;
  // A page whose colour planes are all empty is sent as black only.
  if (colourPresent)
    text << kColourPlane << WordAt(kPlaneLetters, plane, kFallbackPlaneLetter);
  else
    text << kMonoPlane;
  text << kLineEnd << kBitmapStart << kLineEnd;
  text.Send();
}

void WritePageEnd() {
  pjl::PieceText text;
  text << pjl::kPageEnd << pjl::kLineEnd;
  text.Send();
}

}  // namespace tarn5
