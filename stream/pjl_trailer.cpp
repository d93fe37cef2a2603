// The end of a PJL job: the printer closes the job, synchronises, releases its memory and
// leaves the language again.
#include "stream/pjl.h"
#include "stream/pjl_text.h"
#include "stream/pjl_words.h"

namespace tarn5 {

void WriteJobTrailer() {
  pjl::PieceText text;
  text << "$PJL EOJ\r\n"
       << "$PJL SYNC\r\n"
       << "$PJL RELEASE 0 2047\r\n"
       << "$PJL GARBAGE\r\n"
       << pjl::kUniversalExit << "\r\n";
  text.Send();
}

}  // namespace tarn5
