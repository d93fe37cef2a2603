/*
 * Carries out the parsed steps one after another against a table of entry points, within a Player
 * that lives for one PlayJob call. Assign steps only change bytes in the player's settings record;
 * start-doc, start-page and update-settings pass that record's address, so whatever a callee
 * writes there is what later steps see. The job handle links the steps: start-doc sets it, page
 * and write calls pass it on, and end-doc or abort clears it. The first step to fail ends the run,
 * and a handle still held at that point is released.
 */
#include "jobfiles/job_player.h"

#include <algorithm>
#include <cstdarg>

#include "include/tarn5um.h"
#include "jobfiles/wide_text.h"

namespace tarn5::tools {

EntryPoints ModuleEntryPoints() {
  // The initialiser is positional and all seven members have the same type, so a swapped pair
  // would compile and call the wrong function. Keep the member order of EntryPoints, where
  // updatePInfo comes last.
  return {DrvFBStartDoc, DrvFBStartPage, DrvFBWritePrinter, DrvFBEndPage,
          DrvFBEndDoc,   DrvFBAbort,     DrvFBUpdatePInfo};
}

namespace {

class Player {
 public:
  Player(const JobDescription& job, uintptr_t printer, const EntryPoints& entry,
         const PlayOptions& options)
      : job_(job),
        printer_(printer),
        entry_(entry),
        options_(options),
        record_(PlainJobSettings()) {}

  PlayResult Run() {
    for (const JobStep& step : job_.steps) {
      if (!Play(step)) {
        // The handle is 0 here when start-doc was refused, or when the failing step was itself an
        // end-doc or abort, so no job gets a second release. The result of this abort is ignored,
        // which keeps the first failure as the one reported.
        if (handle_ != 0) {
          Log("releasing the job with DrvFBAbort(job, 0)\n");
          entry_.abort(handle_, 0, 0, 0, 0, 0);
          handle_ = 0;
          result_.abortedAfterFailure = true;
        }
        result_.ok = false;
        break;
      }
    }
    return result_;
  }

 private:
  // The format string is argument 2 because the implicit `this` counts as argument 1.
  __attribute__((format(printf, 2, 3))) void Log(const char* fmt, ...) {
    if (!options_.log) return;
    std::va_list args;
    va_start(args, fmt);
    std::vfprintf(options_.log, fmt, args);
    va_end(args);
  }
  __attribute__((format(printf, 2, 3))) void Trace(const char* fmt, ...) {
    if (!options_.verbose || !options_.log) return;
    std::va_list args;
    va_start(args, fmt);
    std::vfprintf(options_.log, fmt, args);
    va_end(args);
  }

  // Returns false in every case, so a caller can record the message and fail in one statement.
  bool Failed(const JobStep& step, const std::string& what) {
    result_.failure = job_.fileName + ":" + std::to_string(step.line) + ": " + what;
    return false;
  }

  // An entry point's result is the low 16 bits of its last step; 1 is success.
  bool Check(const JobStep& step, uintptr_t result, const std::string& call) {
    Trace("%s:%d: %s -> %u\n", job_.fileName.c_str(), step.line, call.c_str(),
          unsigned(result & 0xFFFF));
    // Only the low 16 bits decide, and any nonzero value there passes: 0x10001 is a success,
    // 0x10000 a failure.
    if ((result & 0xFFFF) != 0) return true;
    return Failed(step, call + " failed: it returned 0");
  }

  uintptr_t Record() { return reinterpret_cast<uintptr_t>(record_.data()); }

  bool Play(const JobStep& step) {
    switch (step.kind) {
      case JobStep::Kind::Assign:
        // Precondition: offset plus the value's length stays inside the record, because std::copy
        // does not check it.
        std::copy(step.value.begin(), step.value.end(), record_.begin() + step.offset);
        return true;
      case JobStep::Kind::StartDoc: {
        std::u16string name = step.documentName;
        // Read before the call because the entry point may rewrite the mode in the record; the
        // comparison below logs such a change.
        const uint32_t overlayBefore = TestSetting<settings::OverlayMode>(record_.data());
        // Counted before the call, so a refused job adds to both jobs and jobsRefused.
        ++result_.jobs;
        handle_ =
            entry_.startDoc(printer_, 0, 0, 0, reinterpret_cast<uintptr_t>(name.c_str()), Record());
        const std::string utf8 = Utf16ToUtf8(name.c_str(), name.size());
        Trace("%s:%d: DrvFBStartDoc(\"%s\") -> %s\n", job_.fileName.c_str(), step.line,
              utf8.c_str(), handle_ ? "a job" : "no job");
        if (handle_ == 0) {
          ++result_.jobsRefused;
          return Failed(step, "DrvFBStartDoc refused the job (no job handle)");
        }
        Log("job \"%s\" started\n", utf8.c_str());
        const uint32_t overlayAfter = TestSetting<settings::OverlayMode>(record_.data());
        if (overlayAfter != overlayBefore)
          Log("the module set OverlayMode to %u (%s)\n", unsigned(overlayAfter),
              overlayAfter == 2   ? "use the overlay"
              : overlayAfter == 1 ? "create an overlay"
                                  : "none");
        // The page count and createJob_ belong to one job and start afresh here, while the totals
        // in result_ run on over all jobs of the description.
        pages_ = 0;
        // A create job records an overlay or a watermark and sends nothing to the printer.
        createJob_ = overlayAfter == 1 || TestSetting<settings::WatermarkMode>(record_.data()) == 1;
        return true;
      }
      case JobStep::Kind::StartPage:
        return Check(step, entry_.startPage(handle_, 0, 0, 0, 0, Record()), "DrvFBStartPage");
      case JobStep::Kind::Write:
        for (std::size_t i = 0; i < step.blocks.size(); ++i) {
          const DlBlock& b = step.blocks[i];
          // The module reads a block through a pointer; give it the block's own copy, so a
          // read past the block's end is a fault under the sanitizers, not a silent read.
          std::vector<uint8_t> block(std::max<std::size_t>(b.length, 1));  // never a null pointer
          std::copy_n(step.data.begin() + std::ptrdiff_t(b.offset), b.length, block.begin());
          const uintptr_t r = entry_.writePrinter(handle_, b.length, b.tag, 0, 0,
                                                  reinterpret_cast<uintptr_t>(block.data()));
          // Counted before the result is checked, so a failed write is included in writes and
          // blockBytes.
          ++result_.writes;
          result_.blockBytes += b.length;
          std::string call = "DrvFBWritePrinter (" + std::to_string(b.length) + " bytes, tag " +
                             std::to_string(b.tag);
          // Only a step cut into several blocks gets the position: with three blocks, i = 1 adds
          // ", block 2 of 3".
          if (step.blocks.size() > 1)
            call +=
                ", block " + std::to_string(i + 1) + " of " + std::to_string(step.blocks.size());
          call += ")";
          if (!Check(step, r, call)) return false;
        }
        return true;
      case JobStep::Kind::EndPage: {
        const std::string call = "DrvFBEndPage (page " + std::to_string(step.number) + ")";
        if (!Check(step, entry_.endPage(handle_, step.number, 0, 0, 0, 0), call)) return false;
        ++result_.pagesEnded;
        ++pages_;
        Log("page %u ended\n", unsigned(step.number));
        return true;
      }
      case JobStep::Kind::UpdateSettings:
        return Check(step, entry_.updatePInfo(handle_, 0, 0, 0, 0, Record()), "DrvFBUpdatePInfo");
      case JobStep::Kind::EndDoc: {
        // The call still needs the handle after the member is cleared, hence the copy. With
        // handle_ already 0, a failure here does not make Run() abort the same job.
        const uintptr_t job = handle_;
        handle_ = 0;  // the handle is gone whatever the result
        if (!Check(step, entry_.endDoc(job, 0, 0, 0, 0, 0), "DrvFBEndDoc")) return false;
        Log("job ended after %d page%s\n", pages_, pages_ == 1 ? "" : "s");
        // createJob_ was settled at start-doc, so assigning OverlayMode later in the job does not
        // change whether it counts as printing.
        if (!createJob_ && pages_ > 0) ++result_.printingJobs;
        return true;
      }
      case JobStep::Kind::Abort: {
        const uintptr_t job = handle_;
        // Cleared before the call, as for end-doc. An abort the description asks for leaves
        // abortedAfterFailure unset and does not add to printingJobs.
        handle_ = 0;
        const std::string call = "DrvFBAbort (count " + std::to_string(step.number) + ")";
        if (!Check(step, entry_.abort(job, step.number, 0, 0, 0, 0), call)) return false;
        Log("job aborted after %d page%s\n", pages_, pages_ == 1 ? "" : "s");
        return true;
      }
    }
    return true;
  }

  // Held by reference: the description must outlive the player.
  const JobDescription& job_;
  uintptr_t printer_;
  EntryPoints entry_;
  PlayOptions options_;
  SettingsRecord record_;
  uintptr_t handle_ = 0;
  int pages_ = 0;
  bool createJob_ = false;
  PlayResult result_;
};

}  // namespace

PlayResult PlayJob(const JobDescription& job, uintptr_t printer, const EntryPoints& entry,
                   const PlayOptions& options) {
  return Player(job, printer, entry, options).Run();
}

}  // namespace tarn5::tools
