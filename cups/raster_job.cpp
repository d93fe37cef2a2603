/*
 * Runs one print job from raster stream to driver. For each page header it reads, it works out the
 * page format, options and settings record, then sends the page's lines to the driver between the
 * start-page and end-page calls. The driver's job is opened at the first page that passes these
 * checks, so a bad first page never opens one. RunState carries the job handle, the settings last
 * passed and the open colour match from page to page. Failures and cancels inside the page loop
 * leave through Abandon, which gives up the open job; only a finished loop reaches DrvFBEndDoc.
 */
#include "cups/raster_job.h"

#include <cstring>
#include <span>

#include "colourmodule/colour_match.h"
#include "cups/job_options.h"
#include "cups/page_list.h"
#include "cups/raster_page.h"
#include "cups/sheet_layout.h"
#include "include/tarn5um.h"
#include "jobfiles/wide_text.h"

namespace tarn5::cups_filter {
namespace {

// A short read counts as a failure, so a truncated stream cannot pass off a partly filled line as
// a whole one.
bool ReadRasterLine(void* context, uint8_t* line, uint32_t bytes) {
  return cupsRasterReadPixels(static_cast<cups_raster_t*>(context), line, bytes) == bytes;
}

// Takes the reason from the job while there is a handle, otherwise from the printer: a refused
// start leaves no job to ask, and after DrvFBEndDoc the handle is no longer used.
std::string DriverReason(uintptr_t job, uintptr_t printer) {
  Tarn5Failure f{};
  const uint32_t reason = job ? Tarn5LastFailure(job, &f) : Tarn5PrinterLastFailure(printer, &f);
  std::string text = Tarn5FailureText(reason);
  if (reason == TARN5_FAILURE_MODE_NOT_BUILT || reason == TARN5_FAILURE_SETTINGS_UNUSABLE)
    text +=
        " (settings offset " + std::to_string(f.field) + ", value " + std::to_string(f.value) + ")";
  return text;
}

struct RunState {
  const RasterJobSetup& setup;
  uintptr_t printer = 0, job = 0;
  // The record last passed to the driver, against which each later page's record is compared.
  SettingsRecord settings{};
  // Counts a page only after DrvFBEndPage succeeded; Abandon chooses its abort mode by it.
  int pagesEnded = 0;
  colourmatch::ColourMatch match;
  int32_t matchIntent = -1;  // of `match`; -1 none tried yet
};

// The conversion of a colour page: the module's transform for the intent the options ask for,
// opened once per intent; plain full black when the options ask for it or the profiles
// cannot be opened (then said once in a DEBUG line).
InkConverter ConverterFor(RunState& s, const JobOptions& o) {
  // Returns before touching `match`, so a page without matching leaves the open profiles ready for
  // a later page.
  if (o.colourMatch == 0) return kFullBlack;
  const int32_t intent = ColourMatchIntent(o);
  if (intent != s.matchIntent) {
    // Noted before the attempt, so profiles that fail to open are neither retried nor logged again
    // for following pages of the same intent. Only the latest intent is remembered: pages with
    // intents 0, 1, 0 open the profiles three times.
    s.matchIntent = intent;
    const std::string device = s.setup.deviceProfile.empty() ? colourmatch::InstalledDeviceProfile()
                                                             : s.setup.deviceProfile;
    const std::string source = s.setup.sourceProfile.empty() ? colourmatch::InstalledSourceProfile()
                                                             : s.setup.sourceProfile;
    s.match = colourmatch::ColourMatch::Open(device.c_str(), source.c_str(), intent);
    if (!s.match)
      std::fprintf(s.setup.log,
                   "DEBUG: the colour profiles %s and %s cannot be opened: plain inks\n",
                   device.c_str(), source.c_str());
  }
  // The converter points into the RunState, so `match` must stay in place until the page's sink is
  // done; the next call comes only with the next page.
  return s.match ? InkConverter{MatchedSamples, &s.match} : kFullBlack;
}

// Releases a job that cannot go on; the trailer closes the printer's job once a sheet may
// have gone out.
int Abandon(RunState& s, const std::string& message) {
  // Cancelled jobs pass an empty message because they have already logged their own INFO line.
  if (!message.empty()) std::fprintf(s.setup.log, "ERROR: %s\n", message.c_str());
  if (s.job) DrvFBAbort(s.job, s.pagesEnded > 0 ? 2 : 0, 0, 0, 0, 0);
  s.job = 0;
  return 1;
}

}  // namespace

int PrintRasterJob(cups_raster_t* raster, uintptr_t printer, const RasterJobSetup& setup) {
  RunState s{setup, 0, 0, {}, 0, {}, -1};
  s.printer = printer;
  std::u16string name;
  // A title that does not convert, or converts to nothing, falls back to a fixed document name.
  if (!tools::Utf8ToUtf16(setup.title, name) || name.empty()) name = u"document";
  cups_page_header2_t header;
  int page = 0;
  while (cupsRasterReadHeader2(raster, &header)) {
    ++page;
    if (setup.cancel && *setup.cancel) {
      std::fprintf(setup.log, "INFO: the job was cancelled before page %d\n", page);
      return Abandon(s, "");
    }
    PageFormat format;
    JobOptions options;
    std::string error;
    // Both checks come before any driver call for this page, and the second is skipped when the
    // first fails, so `error` holds the message of the check that failed.
    if (!ReadPageFormat(header, format, error) ||
        !ReadJobOptions(header, setup.overlayName, setup.overlayDir, options, error))
      return Abandon(s, "page " + std::to_string(page) + ": " + error);
    std::fprintf(setup.log,
                 "DEBUG: page %d: %u x %u pixels at %u dpi, colour space %u, %u bits, paper %u, "
                 "window %u x %u at %u,%u\n",
                 page, format.width, format.height, format.dpi, RawField(header.cupsColorSpace),
                 header.cupsBitsPerColor, format.paperIndex, format.windowWidth, format.windowRows,
                 format.column, format.row);
    SheetLayout layout;
    // A false result has two meanings: with an empty `error` the page needs no new layout and is
    // sent as it is, with a message it cannot be printed.
    const bool laidOut = LayOutPage(format, options, layout, error);
    if (!laidOut && !error.empty())
      return Abandon(s, "page " + std::to_string(page) + ": " + error);
    SettingsRecord next = BuildSettings(format, options);
    if (!s.job) {
      s.settings = next;
      s.job = DrvFBStartDoc(printer, 0, 0, 0, reinterpret_cast<uintptr_t>(name.c_str()),
                            reinterpret_cast<uintptr_t>(s.settings.data()));
      if (!s.job) return Abandon(s, "the driver refused the job: " + DriverReason(0, printer));
    } else {
      // The module keeps its own rewrite of the overlay mode.
      std::memcpy(next.data() + settings::OverlayMode, s.settings.data() + settings::OverlayMode,
                  4);
      // Pages with equal settings skip the call. Without the copy above, the module's rewritten
      // overlay mode would look like a change made by this page.
      if (next != s.settings) {
        s.settings = next;
        DrvFBUpdatePInfo(s.job, 0, 0, 0, 0, reinterpret_cast<uintptr_t>(s.settings.data()));
      }
    }
    std::fprintf(setup.log, "INFO: printing page %d\n", page);
    if (DrvFBStartPage(s.job, 0, 0, 0, 0, reinterpret_cast<uintptr_t>(s.settings.data())) == 0)
      return Abandon(s, "page " + std::to_string(page) +
                            ": the driver could not start it: " + DriverReason(s.job, printer));
    PageSink sink{s.job, ConverterFor(s, options), setup.cancel};
    const LineSource rasterLines{raster, ReadRasterLine};
    PageOutcome outcome = PageOutcome::Sent;
    if (laidOut) {
      // The page is drawn at another size or turned: it is read whole, then resampled.
      LaidOutPage resampled;
      PrepareLaidOutPage(format, layout, resampled);
      const std::span<uint8_t> lines(resampled.lines);
      for (uint32_t y = 0; y < format.height && outcome == PageOutcome::Sent; ++y)
        if (!ReadLine(rasterLines,
                      lines.subspan(std::size_t(y) * format.bytesPerLine, format.bytesPerLine), y,
                      error))
          outcome = PageOutcome::Failed;
      if (outcome == PageOutcome::Sent)
        outcome = SendPageList(resampled.format, LinesOf(resampled), sink, error);
    } else {
      outcome = SendPageList(format, rasterLines, sink, error);
    }
    switch (outcome) {
      case PageOutcome::Sent: break;
      case PageOutcome::Cancelled:
        std::fprintf(setup.log, "INFO: the job was cancelled in page %d\n", page);
        return Abandon(s, "");
      case PageOutcome::Failed: return Abandon(s, "page " + std::to_string(page) + ": " + error);
    }
    if (DrvFBEndPage(s.job, uintptr_t(page), 0, 0, 0, 0) == 0)
      return Abandon(s, "page " + std::to_string(page) +
                            ": the driver could not end it: " + DriverReason(s.job, printer));
    ++s.pagesEnded;
    std::fprintf(setup.log, "PAGE: %d %u\n", page, format.copies);
  }
  if (page == 0) {
    const char* why = cupsRasterErrorString();
    // No job was opened on this path, so Abandon only logs the message and returns 1.
    return Abandon(s, std::string("the input holds no raster page") +
                          (why && *why ? std::string(" (") + why + ")" : std::string()));
  }
  const uintptr_t job = s.job;
  // The handle is given up before the job is ended, so a failure here is reported from the
  // printer's record and no abort follows DrvFBEndDoc.
  s.job = 0;
  if (DrvFBEndDoc(job, 0, 0, 0, 0, 0) == 0) {
    std::fprintf(setup.log, "ERROR: the driver could not end the job: %s\n",
                 DriverReason(0, printer).c_str());
    return 1;
  }
  std::fprintf(setup.log, "INFO: %d page%s printed\n", page, page == 1 ? "" : "s");
  return 0;
}

}  // namespace tarn5::cups_filter
