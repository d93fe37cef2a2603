// tarn5 print: prints a picture as a rendering front end would, into a printer-stream file.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "include/tarn5um.h"
#include "jobfiles/file_bytes.h"
#include "jobfiles/job_player.h"
#include "jobfiles/picture_file.h"
#include "jobfiles/picture_job.h"
#include "jobfiles/wide_text.h"
#include "streamreader/page_raster.h"
#include "streamreader/png_preview.h"
#include "tools/command_guard.h"
#include "tools/commands.h"

namespace tarn5::tools {
namespace {

namespace fs = std::filesystem;

// The printer stream is read back whole for the page count and the previews.
constexpr InputCap kStreamCap{1024ull << 20, "a printer stream"};

// The stream is a parameter because --help sends the text to standard output, while missing
// arguments send it to standard error. The text is cut in two so that the paper names come from
// kPaperNames rather than from a second list kept by hand.
void PrintUsage(std::FILE* to) {
  std::fputs(
      "usage: tarn5 print PICTURE -o OUT.prn [options]\n"
      "\n"
      "Prints a PNG or binary PNM (P5 grey, P6 colour) picture on one page, as a rendering\n"
      "front end would: the picture is centred in the printable area and sent through the\n"
      "driver's entry points. In colour it travels as raster columns (one per dot column), in\n"
      "monochrome as eight-bit greys that the printer scales. The exit status is 0 when the\n"
      "page was printed, 1 when the picture could not be read or placed, the job failed or no\n"
      "page reached the printer, 2 for a usage error.\n"
      "\n"
      "  -o, --output FILE   the printer-stream file (required)\n"
      "  --mono              print in black only (default: colour)\n"
      "  --colour, --color   print in colour\n"
      "  --dpi 300|600|1200  the resolution (default 600)\n"
      "  --paper NAME        the paper (default a4):",
      to);
  // The length goes to printf with each name, so a name need not end in a zero byte.
  for (const PaperName& p : kPaperNames)
    std::fprintf(to, " %.*s", int(p.name.size()), p.name.data());
  std::fputs(
      "\n"
      "  --fit               scale the picture to the printable area, keeping its aspect\n"
      "                      ratio (the default)\n"
      "  --scale N%          scale the picture to N % (1 to 10000) of its size at 150 pixels\n"
      "                      per inch; a picture larger than the printable area is refused\n"
      "  --preview DIR       decode the written stream and write each page's preview,\n"
      "                      DIR/page-001.png, at 150 pixels per inch\n"
      "  -q, --quiet         no report\n"
      "  -h, --help          this text\n",
      to);
}

// Takes "150" and "150%" alike: one trailing percent sign is dropped from the local copy.
// `percent` is written only on success, so a refused value leaves the caller's option as it was.
bool ParseScale(std::string text, uint32_t& percent) {
  if (!text.empty() && text.back() == '%') text.pop_back();
  // Six characters at most keep strtoul far from overflow. "000150" still passes as 150, while
  // "0000150" is refused for its length alone.
  if (text.empty() || text.size() > 6) return false;
  // strtoul by itself would skip leading blanks and accept a sign, turning "-1" into a huge
  // number, so only plain digits get through to it.
  for (char c : text)
    if (c < '0' || c > '9') return false;
  const unsigned long v = std::strtoul(text.c_str(), nullptr, 10);
  if (v < 1 || v > 10000) return false;
  percent = uint32_t(v);
  return true;
}

// Returns the exit status. Everything that ends in 2 is decided before the output is opened, so a
// usage error leaves no printer stream behind. After that the picture is decoded, made into a job,
// played into the file, and the file is read back to judge the result.
int PrintMain(int argc, char** argv) {
  std::string input, output, previewDir;
  PictureJobOptions options;
  bool quiet = false, fitGiven = false, scaleGiven = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&](std::string& into) { return TakeOptionValue("print", argc, argv, i, into); };
    std::string v;
    if (a == "-h" || a == "--help") {
      PrintUsage(stdout);
      return 0;
    } else if (a == "-o" || a == "--output") {
      if (!value(output)) return 2;
    } else if (a == "--mono") {
      options.mono = true;
    } else if (a == "--colour" || a == "--color") {
      options.mono = false;
    } else if (a == "--dpi") {
      if (!value(v)) return 2;
      // The text is compared, not the number, so "0600" or "600dpi" is refused and atoi below sees
      // one of three known strings.
      if (v != "300" && v != "600" && v != "1200") {
        std::fprintf(stderr, "tarn5 print: --dpi takes 300, 600 or 1200, not '%s'\n", v.c_str());
        return 2;
      }
      options.dpi = uint32_t(std::atoi(v.c_str()));
    } else if (a == "--paper") {
      if (!value(v)) return 2;
      const int index = PaperIndexOf(v);
      // A negative index means the name is unknown. It has to be caught before the cast to uint8_t
      // below, where -1 would become 255.
      if (index < 0) {
        std::fprintf(stderr, "tarn5 print: unknown paper '%s' (see 'tarn5 print --help')\n",
                     v.c_str());
        return 2;
      }
      options.paperIndex = uint8_t(index);
    } else if (a == "--fit") {
      // Sets nothing in `options`: fitting is what happens when no scale is given. The flag serves
      // only the conflict test after the loop.
      fitGiven = true;
    } else if (a == "--scale") {
      if (!value(v)) return 2;
      if (!ParseScale(v, options.scalePercent)) {
        std::fprintf(stderr, "tarn5 print: --scale takes a percentage from 1 to 10000, not '%s'\n",
                     v.c_str());
        return 2;
      }
      scaleGiven = true;
    } else if (a == "--preview") {
      if (!value(previewDir)) return 2;
    } else if (a == "-q" || a == "--quiet") {
      quiet = true;
    } else if (a.size() > 1 && a[0] == '-') {
      std::fprintf(stderr, "tarn5 print: unknown option '%s' (see 'tarn5 print --help')\n",
                   a.c_str());
      return 2;
    } else if (input.empty()) {
      // A lone "-" is too short for the option test above, so it is taken as a file name here.
      input = a;
    } else {
      std::fprintf(stderr, "tarn5 print: one picture only ('%s')\n", a.c_str());
      return 2;
    }
  }
  if (input.empty() || output.empty()) {
    std::fprintf(stderr, "tarn5 print: %s\n",
                 input.empty() ? "no picture given" : "no output given (-o OUT.prn)");
    PrintUsage(stderr);
    return 2;
  }
  // Tested after the loop, so the two options conflict in either order.
  if (fitGiven && scaleGiven) {
    std::fprintf(stderr, "tarn5 print: --fit and --scale exclude each other\n");
    return 2;
  }
  std::error_code same;
  // Compares the files, not the spelling, so "a.png" and "./a.png" or a link to it are caught
  // before printing could overwrite the source. An output that does not exist yet gives false and
  // an error code, which is ignored on purpose.
  if (fs::equivalent(input, output, same)) {
    std::fprintf(stderr, "tarn5 print: the output %s is the picture itself\n", output.c_str());
    return 2;
  }

  std::vector<uint8_t> bytes;
  std::string error;
  Picture picture;
  // Decoding runs only if loading succeeded; both leave their reason in the same `error`.
  if (!LoadFileBytes(input, InputKind::Picture, bytes, error) ||
      !DecodePicture(bytes, picture, error)) {
    std::fprintf(stderr, "tarn5 print: %s: %s\n", input.c_str(), error.c_str());
    return 1;
  }
  bytes = {};
  const std::string name = fs::path(input).filename().string();
  // The document is named after the file without its directories. A name that is not valid UTF-8
  // does not stop the print; it gets a fixed name instead.
  if (!Utf8ToUtf16(name, options.documentName)) options.documentName = u"picture";
  JobDescription job;
  PicturePlacement at;
  // `at` receives where the picture was put on the page; only the closing report uses it.
  if (!BuildPictureJob(picture, options, job, at, error)) {
    std::fprintf(stderr, "tarn5 print: %s: %s\n", input.c_str(), error.c_str());
    return 1;
  }
  picture = {};

  // Cleared so that a leftover value is not reported as the reason. If opening fails without
  // setting errno, the message simply ends after the file name.
  errno = 0;
  const uintptr_t printer = Tarn5OpenPrinterFile(output.c_str());
  if (printer == 0) {
    std::fprintf(stderr, "tarn5 print: cannot create %s%s%s\n", output.c_str(), errno ? ": " : "",
                 errno ? std::strerror(errno) : "");
    return 1;
  }
  const PlayResult result = PlayJob(job, printer, ModuleEntryPoints(), PlayOptions{});
  Tarn5Failure failure{};
  // The reason is asked for while the handle is still open, as the close below ends its use. Both
  // happen before the result is examined, so a failed job closes its file too.
  Tarn5PrinterLastFailure(printer, &failure);
  const bool written = Tarn5ClosePrinterHandle(printer) != 0;
  if (!result.ok) {
    std::fprintf(stderr, "tarn5 print: %s\n", result.failure.c_str());
    if (failure.reason != TARN5_FAILURE_NONE)
      std::fprintf(stderr, "tarn5 print: %s\n", Tarn5FailureText(failure.reason));
    return 1;
  }
  // Every call can succeed and the close still fail. Such a stream is not decoded.
  if (!written) {
    std::fprintf(stderr, "tarn5 print: the printer stream %s is incomplete\n", output.c_str());
    return 1;
  }

  std::vector<uint8_t> stream;
  if (!LoadFileBytes(output, kStreamCap, stream, error)) {
    std::fprintf(stderr, "tarn5 print: %s\n", error.c_str());
    return 1;
  }
  // Pages are counted from what the file holds, not from the calls made, so status 0 means that at
  // least one page was found in the stream.
  const std::vector<PageRaster> pages = DecodePages(stream);
  if (pages.empty()) {
    std::fprintf(stderr, "tarn5 print: no page reached the printer (%s)\n", output.c_str());
    return 1;
  }
  if (!previewDir.empty()) {
    std::error_code ec;
    fs::create_directories(previewDir, ec);
    // The error code is tested and not the return value, which is also false when the directory
    // already exists.
    if (ec) {
      std::fprintf(stderr, "tarn5 print: cannot create %s: %s\n", previewDir.c_str(),
                   ec.message().c_str());
      return 1;
    }
    // Printer dots per preview pixel along each axis: at 150 pixels per inch, 300 dpi gives 2, 600
    // gives 4 and 1200 gives 8, all without remainder.
    const int scale = int(options.dpi / kPicturePixelsPerInch);
    for (std::size_t p = 0; p < pages.size(); ++p) {
      char file[64];
      // Pages are numbered from 1 and padded to three digits; page 1000 just gets a longer name,
      // which the buffer has room for.
      std::snprintf(file, sizeof file, "page-%03zu.png", p + 1);
      const std::string path = (fs::path(previewDir) / file).string();
      // The first preview that fails ends the command with 1; the previews before it and the
      // printer stream stay on disk.
      if (!WritePreviewPng(pages[p], path, scale, &error)) {
        std::fprintf(stderr, "tarn5 print: %s\n", error.c_str());
        return 1;
      }
      if (!quiet) std::fprintf(stderr, "  preview %s\n", path.c_str());
    }
  }
  if (!quiet)
    std::fprintf(stderr,
                 "%s: %s, %u dpi, %u x %u dots at row %u, column %u; %zu page%s, %zu bytes in "
                 "%s\n",
                 input.c_str(), options.mono ? "monochrome" : "colour", unsigned(options.dpi),
                 unsigned(at.width), unsigned(at.rows), unsigned(at.row), unsigned(at.column),
                 pages.size(), pages.size() == 1 ? "" : "s", stream.size(), output.c_str());
  return 0;
}

}  // namespace

// PrintMain catches nothing itself, so an exception such as a failed allocation for a large
// picture leaves it through RunGuarded.
int PrintCommand(int argc, char** argv) {
  return RunGuarded("print", [&] { return PrintMain(argc, argv); });
}

}  // namespace tarn5::tools
