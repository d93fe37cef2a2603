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

  text << "$PJL RESOLUTION = "
       << (job.Resolution == 300    ? kResolution300
           : job.Resolution == 1200 ? kResolution1200
                                    : kFallbackResolution);

  text << "$PJL COPIES = ";
  text.Decimal(int16_t(job.Copies)) << "\r\n";

  text << "$PJL PAGE ";
  if (job.PaperIndex == kCustomPaperIndex) {
    text << kCustomPaperWord;
    text.Decimal(job.CustomWidth) << " ";
    text.Decimal(job.CustomHeight) << " ";
  } else {
    text << WordAt(kPaperWords, job.PaperIndex, kFallbackPaperWord);
  }
  text << WordAt(kSourceWords, int16_t(job.PaperSource), kFallbackSourceWord) << "\r\n";

  text << "$PJL BITMAP START\r\n";
  text.Send();
}

void WritePlaneLine(bool colourPresent, int plane) {
  using namespace pjl;
  PieceText text;
  text << "$PJL COLOR ";
  // A page whose colour planes are all empty is sent as black only.
  if (colourPresent)
    text << "CMYK " << WordAt(kPlaneLetters, plane, kFallbackPlaneLetter);
  else
    text << "MONO K";
  text << "\r\n"
       << "$PJL BITMAP START\r\n";
  text.Send();
}

void WritePageEnd() {
  pjl::PieceText text;
  text << "$PJL PRINT 4\r\n";
  text.Send();
}

}  // namespace tarn5
