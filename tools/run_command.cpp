// tarn5 run: plays a job description through the module into a printer-stream file.
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "include/tarn5um.h"
#include "jobfiles/file_bytes.h"
#include "jobfiles/job_description.h"
#include "jobfiles/job_player.h"
#include "jobfiles/settings_fields.h"
#include "platform/file_printer.h"
#include "stream/pjl_words.h"
#include "tools/command_guard.h"
#include "tools/commands.h"
#include "tools/prompt_answer.h"

namespace tarn5::tools {
namespace {

namespace fs = std::filesystem;

// The first text ends in an empty line because the job file's own help follows it.
void RunUsage(std::FILE* to) {
  std::fputs(
      "usage: tarn5 run JOBFILE [-o OUT.prn] [options]\n"
      "\n"
      "Plays the job description JOBFILE through the driver's entry points and writes the\n"
      "printer stream to OUT.prn (default: JOBFILE's name with .prn, in the current\n"
      "directory). A second spooler document (the second pass of a booklet or manual-duplex\n"
      "job) goes to OUT.2.prn. Progress and a report go to standard error; the exit status is\n"
      "0 when every call succeeded, 1 when the job was refused, a call failed, the output\n"
      "could not be written whole or no page reached the printer, 2 for a usage error.\n"
      "\n"
      "  -o, --output FILE       the printer-stream file\n"
      "  --answer ok|cancel|yes|no  answer every message box so; without it the boxes are\n"
      "                          asked at the terminal when standard input is one, else\n"
      "                          answered safely (Cancel or No; OK for an OK-only box).\n"
      "                          ok/yes and cancel/no stand for each other where a box\n"
      "                          lacks the button\n"
      "  --system-dir DIR        the directory that stands for the system directory (side\n"
      "                          files; message texts in DIR/spool/drivers/w32x86/3)\n"
      "  -v, --verbose           every call with its arguments and result\n"
      "  -q, --quiet             the report only\n"
      "  -h, --help              this text\n"
      "\n",
      to);
  std::fputs(JobDescriptionHelp().c_str(), to);
}

// "jobs/letter.v2.txt" becomes "letter.v2.prn": the directory goes, so the output lands in the
// current one, and only the last extension is replaced. A name without an extension gets one.
std::string DefaultOutput(const std::string& job) {
  fs::path p = fs::path(job).filename();
  p.replace_extension(".prn");
  return p.string();
}

// Counts the page ends of the printer stream at `path`, read in pieces so that a stream of
// any length can be counted; false with `error` set when it cannot be read.
bool CountPageEnds(const std::string& path, std::size_t& pages, uint64_t& size,
                   std::string& error) {
  // The line end belongs to the pattern, so the page-end words alone, without it, are not counted.
  static const std::string kPageEnd = std::string(pjl::kPageEnd) + std::string(pjl::kLineEnd);
  pages = 0;
  size = 0;
  InputStream input;
  if (!input.Open(path, error)) return false;
  // The page end has one '$', at its start, so no two overlap: the last bytes of a piece but
  // one page end's length are all a page end can begin in and end in the next.
  std::string carried;
  std::vector<uint8_t> piece(1u << 20);
  // Zero or a negative count ends the loop. It does not tell the end of the file from a read
  // error; the Close below does.
  for (int64_t n; (n = input.Pull(piece)) > 0;) {
    size += uint64_t(n);
    carried.append(reinterpret_cast<const char*>(piece.data()), std::size_t(n));
    // The search goes on behind the match, through all the page ends that became complete with
    // this piece.
    for (std::size_t at = carried.find(kPageEnd); at != std::string::npos;
         at = carried.find(kPageEnd, at + kPageEnd.size()))
      ++pages;
    // Keeps one byte less than a page end: with a pattern of 10 bytes, the last 9 stay. That is
    // enough to complete one cut by the piece border, and too little to hold a whole one, so none
    // is counted twice. It also keeps `carried` from growing with the file.
    if (carried.size() >= kPageEnd.size()) carried.erase(0, carried.size() - kPageEnd.size() + 1);
  }
  // A failure here makes the counts so far worthless to the caller, so the function reports false
  // even if pages were found.
  if (!input.Close()) {
    error = input.Failure();
    return false;
  }
  return true;
}

// An offset without a known field is still shown: 44 would come out as "@44".
std::string SettingsFieldName(uint32_t offset) {
  for (const SettingsField& f : AllSettingsFields())
    if (f.offset == offset) return std::string(f.name);
  return "@" + std::to_string(offset);
}

// One line for the user, one for whoever looks closer, as the module gave the reason.
void ReportFailure(const Tarn5Failure& f) {
  // `line` and `detail` grow side by side. The meaning of `field` and `value` depends on the
  // reason: a settings offset and its content, a port kind, a byte count or an errno value.
  std::string line = Tarn5FailureText(f.reason);
  std::string detail = "reason " + std::to_string(f.reason);
  switch (f.reason) {
    case TARN5_FAILURE_SETTINGS_UNUSABLE:
    case TARN5_FAILURE_MODE_NOT_BUILT:
      line += ": " + SettingsFieldName(f.field) + " = " + std::to_string(f.value);
      detail +=
          ", settings offset " + std::to_string(f.field) + ", value " + std::to_string(f.value);
      break;
    case TARN5_FAILURE_PORT_IN_USE:
      // Other port kinds add nothing to the user's line; their number still appears in the detail.
      line += f.value == 1 ? " (parallel port)" : f.value == 16 ? " (USB port)" : "";
      detail += ", port kind " + std::to_string(f.value);
      break;
    case TARN5_FAILURE_NO_MEMORY:
      detail += ", a request of " + std::to_string(f.value) + " bytes";
      break;
    case TARN5_FAILURE_SPOOLER_WRITE:
      line += "; the printer stream is incomplete";
      detail += ", a write of " + std::to_string(f.value) + " bytes";
      break;
    case TARN5_FAILURE_OUTPUT_CLOSE:
      line += "; the printer stream may be incomplete";
      // The value is an errno here, as RunMain fills it in after a failed close; zero means that
      // no cause is known, so none is printed.
      if (f.value) detail += std::string(", ") + std::strerror(int(f.value));
      break;
    default: detail += ", field " + std::to_string(f.field) + ", value " + std::to_string(f.value);
  }
  std::fprintf(stderr, "tarn5 run: %s\n  detail: %s\n", line.c_str(), detail.c_str());
}

// Status 2 is returned only before the job file is loaded and the output opened. From then on each
// failure gives 1, and the prompt handler and the printer handle have to be given back on the way
// out.
int RunMain(int argc, char** argv) {
  std::string jobFile, output, systemDir;
  bool verbose = false, quiet = false, answerGiven = false;
  PresetAnswer preset = PresetAnswer::Safe;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&](std::string& into) { return TakeOptionValue("run", argc, argv, i, into); };
    if (a == "-h" || a == "--help") {
      RunUsage(stdout);
      return 0;
    } else if (a == "-o" || a == "--output") {
      if (!value(output)) return 2;
    } else if (a == "--system-dir") {
      if (!value(systemDir)) return 2;
    } else if (a == "--answer") {
      std::string text;
      if (!value(text)) return 2;
      if (!ParsePresetAnswer(text, preset)) {
        std::fprintf(stderr, "tarn5 run: --answer takes ok, cancel, yes or no, not '%s'\n",
                     text.c_str());
        return 2;
      }
      // Remembered apart from `preset`, because it is the presence of the option that turns off
      // asking at the terminal.
      answerGiven = true;
    } else if (a == "-v" || a == "--verbose") {
      verbose = true;
    } else if (a == "-q" || a == "--quiet") {
      quiet = true;
    } else if (a.size() > 1 && a[0] == '-') {
      std::fprintf(stderr, "tarn5 run: unknown option '%s' (see 'tarn5 run --help')\n", a.c_str());
      return 2;
    } else if (jobFile.empty()) {
      jobFile = a;
    } else {
      std::fprintf(stderr, "tarn5 run: one job file only ('%s')\n", a.c_str());
      return 2;
    }
  }
  if (jobFile.empty()) {
    RunUsage(stderr);
    return 2;
  }
  // Done before the comparison below, so a derived name is checked too: a job file "x.prn" in the
  // current directory would otherwise be its own output.
  if (output.empty()) output = DefaultOutput(jobFile);
  std::error_code same;
  // False with an error code when the output does not exist yet, which is the usual case and no
  // reason to stop.
  if (fs::equivalent(jobFile, output, same)) {
    std::fprintf(stderr, "tarn5 run: the output %s is the job file itself\n", output.c_str());
    return 2;
  }

  JobDescription job;
  std::string error;
  if (!LoadJobDescription(jobFile, job, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  // Warnings do not stop the run and do not change the exit status.
  for (const auto& w : job.warnings) std::fprintf(stderr, "%s: warning\n", w.c_str());

  if (!systemDir.empty()) Tarn5SetSystemDirectory(systemDir.c_str());
  PromptSettings prompts;
  prompts.preset = preset;
  // With input from a pipe or a file nobody can be asked, so the preset answers; without --answer
  // that is still Safe.
  prompts.interactive = !answerGiven && isatty(STDIN_FILENO);
  prompts.log = stderr;
  // The module now holds a pointer to the local `prompts`, so each return below this line comes
  // after the handler has been taken off.
  Tarn5SetPromptHandler(AnswerPrompt, &prompts);

  // Read before the output is opened, and from the file system's own clock, so that it can be
  // compared with the write times of the documents further down.
  const auto started = fs::file_time_type::clock::now();
  // Cleared so that the message below shows a cause only if opening set one.
  errno = 0;
  const uintptr_t printer = Tarn5OpenPrinterFile(output.c_str());
  if (printer == 0) {
    Tarn5SetPromptHandler(nullptr, nullptr);
    std::fprintf(stderr, "tarn5 run: cannot create %s%s%s\n", output.c_str(), errno ? ": " : "",
                 errno ? std::strerror(errno) : "");
    return 1;
  }
  PlayOptions options;
  options.log = quiet ? nullptr : stderr;
  // --quiet wins over --verbose, whatever their order on the command line.
  options.verbose = verbose && !quiet;
  const PlayResult result = PlayJob(job, printer, ModuleEntryPoints(), options);
  // A job that failed was released by the player; its reason stays with its printer.
  Tarn5Failure failure{};
  // Must come before the close, which ends the use of the handle the reason is kept under.
  Tarn5PrinterLastFailure(printer, &failure);
  // Cleared before the close and saved right after it, so that `outputError` belongs to the close
  // and later calls cannot overwrite it.
  errno = 0;
  const bool outputWritten = Tarn5ClosePrinterHandle(printer) != 0;
  const int outputError = errno;
  // Taken off only after the close, the last call on this printer, so a box raised at any point of
  // the job finds its handler.
  Tarn5SetPromptHandler(nullptr, nullptr);
  // A reason the module already gave is kept, as it came first; only an empty one is replaced by
  // the close error.
  if (!outputWritten && failure.reason == TARN5_FAILURE_NONE)
    failure = {TARN5_FAILURE_OUTPUT_CLOSE, 0, uint32_t(outputError)};

  // Printed with --quiet as well, and for failed jobs too, so the user sees how far the job got.
  std::fprintf(stderr, "%s: %d job%s, %d page%s ended, %d write%s (%llu bytes of display list)\n",
               jobFile.c_str(), result.jobs, result.jobs == 1 ? "" : "s", result.pagesEnded,
               result.pagesEnded == 1 ? "" : "s", result.writes, result.writes == 1 ? "" : "s",
               static_cast<unsigned long long>(result.blockBytes));
  if (!outputWritten) {
    // A failed write or close leaves a file that only looks like a printed job; it is not
    // read back, since what it holds is not what the job sent.
    if (!result.ok) std::fprintf(stderr, "%s\n", result.failure.c_str());
    if (failure.reason != TARN5_FAILURE_NONE) ReportFailure(failure);
    // A failed close may leave errno at zero, for which strerror would report success; EIO stands
    // in for it.
    std::fprintf(stderr, "tarn5 run: the printer stream %s is incomplete: %s\n", output.c_str(),
                 std::strerror(outputError ? outputError : EIO));
    return 1;
  }
  std::size_t printed = 0;
  // Goes through the numbered documents, with OUT.prn first and OUT.2.prn next, and stops at the
  // first number that is missing or too old. The first is counted without a date test, as this run
  // opened it.
  for (unsigned n = 1;; ++n) {
    const std::string path = platform::NumberedDocumentPath(output, n);
    std::error_code ec;
    // Later documents count only when this run wrote them, not when an older run left them.
    if (n > 1 && (!fs::exists(path, ec) || fs::last_write_time(path, ec) < started || ec)) break;
    std::size_t pages = 0;
    uint64_t size = 0;
    if (!CountPageEnds(path, pages, size, error)) {
      std::fprintf(stderr, "tarn5 run: %s\n", error.c_str());
      break;
    }
    printed += pages;
    std::fprintf(stderr, "  %s: %llu bytes, %zu page%s\n", path.c_str(),
                 static_cast<unsigned long long>(size), pages, pages == 1 ? "" : "s");
  }
  if (prompts.shown)
    std::fprintf(stderr, "  %d message box%s answered\n", prompts.shown,
                 prompts.shown == 1 ? "" : "es");
  // Checked only after the documents were counted, so the report also shows what a failed job left
  // in the file.
  if (!result.ok) {
    std::fprintf(stderr, "%s\n", result.failure.c_str());
    if (failure.reason != TARN5_FAILURE_NONE) ReportFailure(failure);
    if (result.abortedAfterFailure)
      std::fprintf(stderr, "  the job was released with DrvFBAbort(job, 0)\n");
    return 1;
  }
  // Every call succeeded, but what reached the file is not the whole stream.
  if (failure.reason == TARN5_FAILURE_SPOOLER_WRITE ||
      failure.reason == TARN5_FAILURE_OUTPUT_CLOSE) {
    ReportFailure(failure);
    return 1;
  }
  // A job description that prints nothing may end without pages and still succeed; only one with
  // at least one printing job must have produced a page.
  if (printed == 0 && result.printingJobs > 0) {
    std::fprintf(stderr, "tarn5 run: no page reached the printer\n");
    return 1;
  }
  return 0;
}

}  // namespace

int RunCommand(int argc, char** argv) {
  // The prompt handler points into RunMain's frame: it goes with the frame.
  return RunGuarded(
      "run", [&] { return RunMain(argc, argv); }, [] { Tarn5SetPromptHandler(nullptr, nullptr); });
}

}  // namespace tarn5::tools
