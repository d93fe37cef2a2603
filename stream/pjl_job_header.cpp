// The job headers: the normal one that opens every PJL job, and the one that opens the
// second pass of a manual-duplex or booklet job.
#include "include/job_state.h"
#include "stream/pjl.h"
#include "stream/pjl_text.h"
#include "stream/pjl_words.h"

namespace tarn5 {

namespace {

enum class Pass { First, Second };

void WriteHeader(Pass pass) {
  using namespace pjl;
  const JobState& job = Job();
  const bool second = pass == Pass::Second;
  PieceText text;
  // No line end after the exit sequence: the first command follows on the same line.
  text << kUniversalExit;

  if (!IsMono(job)) {
    // A colour job always prints with these, whatever the settings say.
    text << "@PJL SET PAPERTYPE = NORMAL ON\r\n"
         << "@PJL SET DENSITY = 1\r\n"
         << "@PJL SET TONERSAVE = OFF\r\n";
  } else {
    text << "@PJL SET PAPERTYPE = "
         << WordAt(kPaperTypeWords, int16_t(job.PaperType), kFallbackPaperTypeWord) << "\r\n";

    const bool timeoutListed = second ? IsListed(kSecondPassTimeouts, job.Timeout)
                                      : IsListed(kDefaultTimeouts, job.Timeout);
    text << (second ? "@PJL SET TIMEOUT = " : "@PJL DEFAULT TIMEOUT = ");
    text.Decimal(timeoutListed ? job.Timeout : kFallbackTimeout) << "\r\n";

    text << "@PJL SET DENSITY = "
         << WordAt(kDensityWords, int16_t(job.Density), kFallbackDensityWord) << "\r\n";

    // Economy mode 2 leaves the printer's own setting alone.
    if (job.EconoMode == 1)
      text << "@PJL SET ECONOMODE = ON\r\n";
    else if (job.EconoMode != 2)
      text << "@PJL SET ECONOMODE = OFF\r\n";

    if (second) {
      if (job.PowerSaveTime == 0) {
        // The printer has always been sent this line with a blank before the line end.
        text << "@PJL SET POWERSAVE = OFF "
             << "\r\n";
      } else {
        text << "@PJL SET POWERSAVE = ON"
             << "\r\n"
             << "@PJL SET POWERSAVETIME = ";
        text.Decimal(IsListed(kPowerSaveTimes, job.PowerSaveTime) ? job.PowerSaveTime
                                                                  : kFallbackPowerSaveTime)
            << "\r\n";
      }
    }

    text << "@PJL SET RET = " << WordAt(kRetWords, int16_t(job.RetMode), kFallbackRetWord)
         << "\r\n";
    text << "@PJL SET JAMRECOVERY = " << (job.JamRecovery == 1 ? "ON" : "OFF") << "\r\n";
    text << "@PJL SET REPRINT = " << (job.Reprint != 0 ? "ON" : "OFF") << "\r\n";
    if (!second) text << "@PJL SET ALTITUDE = " << (job.Altitude == 1 ? "HIGH" : "LOW") << "\r\n";
  }

  text << "@PJL ENTER LANGUAGE = SMART\r\n"
       << "$PJL JOB START\r\n";
  if (second) text << "$PJL MANUAL DUPLEX\r\n";
  text.Send();
}

}  // namespace

void WriteJobHeader() { WriteHeader(Pass::First); }
void WriteSecondPassJobHeader() { WriteHeader(Pass::Second); }

}  // namespace tarn5
