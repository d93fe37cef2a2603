// tarn5 decode: reads a printer stream as the printer would and says what is in it.
#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "jobfiles/file_bytes.h"
#include "platform/tool_files.h"
#include "streamreader/decode_report.h"
#include "streamreader/page_raster.h"
#include "streamreader/pbm_output.h"
#include "streamreader/png_preview.h"
#include "streamreader/stream_reader.h"
#include "tools/command_guard.h"
#include "tools/commands.h"

namespace tarn5::tools {

namespace {

// Turns the command line into Options, pulls the stream through ReadStreamFrom and prints the
// resulting model as text or JSON on standard output. When images are asked for, the reader hands
// each page to an ImageWriter during the read, so image files are written then while their
// messages are held back. After the read come the listing, at most this many stream errors, the
// held messages from Finish, and last the flush that shows whether the listing got out. Decoding
// gives 0 only if stream, images and output were all in order, otherwise 1; a usage error gives 2.
constexpr int kMaxErrorsShown = 20;

void Usage(std::FILE* to) {
  std::fputs(
      "usage: tarn5 decode [options] STREAM.prn\n"
      "\n"
      "Reads a printer stream as the printer would: the PJL jobs and pages, the plane lines,\n"
      "and every raster block, whose payload is decoded with its band method (4, 6 or 16).\n"
      "Prints the jobs, pages, planes and blocks with their methods and sizes. STREAM may be\n"
      "'-' for standard input.\n"
      "\n"
      "options:\n"
      "  --json        print the same as JSON\n"
      "  --png DIR     write a preview of every page, DIR/page-001.png, ...: the planes as\n"
      "                ink on white paper (C, M, Y subtractive, K black over all)\n"
      "  --pbm DIR     write every plane of every page, DIR/page-001-K.pbm, ...\n"
      "  --scale N     shrink the previews by N in both directions (1 to 64; default 1,\n"
      "                one pixel per dot); each pixel is the mean of its N x N dots\n"
      "  -q, --quiet   no progress messages\n"
      "  -h, --help    this text\n"
      "  --            the next argument is the stream, even if it begins with '-'\n"
      "\n"
      "A page's images cover its paper (and the rest of a last band that reaches below it);\n"
      "a band that lies below the paper or is wider than it is a fault of the stream, listed\n"
      "with its byte and left out of the images. A page on which no block was sent is a\n"
      "blank sheet. Pages without plane lines (monochrome jobs, poster tiles) are read as\n"
      "one K plane: a colour poster tile sends its planes' blocks one after another, so all\n"
      "its ink shows as black. DIR is created when it does not exist.\n"
      "\n"
      "The stream is read as it comes, one page at a time, so it may be of any length; a\n"
      "FIFO or a device is refused ('-' reads a stream piped in).\n",
      to);
  std::fputs(
      "\n"
      "exit status: 0 the stream reads cleanly (and every image was written), 1 it is\n"
      "malformed (each fault is shown with its byte offset) or a file could not be read or\n"
      "written, 2 usage error.\n",
      to);
}

// An empty pngDir or pbmDir means that kind of image was not asked for, which is why
// ParseArguments refuses an empty value for either option.
struct Options {
  std::string input;
  std::string name;  // the input as messages show it
  bool json = false;
  bool quiet = false;
  std::string pngDir, pbmDir;
  int scale = 1;
};

// 0 to go on, otherwise the exit status.
int ParseArguments(int argc, char** argv, Options& o) {
  // Kept apart from o.input so that an empty argument still counts as the stream and a second one
  // is refused.
  bool haveInput = false;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Only the first "--" ends the options; a second one is taken as the name of the stream.
    if (arg == "--" && !optionsEnded) {
      optionsEnded = true;
      continue;
    }
    if (optionsEnded) {
      if (haveInput) {
        std::fprintf(stderr, "tarn5 decode: one stream at a time ('%s' is a second)\n", argv[i]);
        return 2;
      }
      o.input = arg;
      haveInput = true;
      continue;
    }
    std::string value;
    bool hasValue = false;
    // Splits "--scale=4" into "--scale" and "4" at the first '=', so a directory name may itself
    // contain '='. Short options are not split.
    if (arg.rfind("--", 0) == 0 && arg.find('=') != std::string::npos) {
      value = arg.substr(arg.find('=') + 1);
      arg = arg.substr(0, arg.find('='));
      hasValue = true;
    }
    // Uses the text after '=' if there was one, otherwise moves i onto the next argument, which is
    // then not read as an option: "--png --json" names a directory "--json".
    auto take = [&](std::string& into) {
      if (!hasValue) {
        if (i + 1 >= argc) {
          std::fprintf(stderr, "tarn5 decode: %s needs a value\n", arg.c_str());
          return false;
        }
        value = argv[++i];
      }
      if (value.empty()) {
        std::fprintf(stderr, "tarn5 decode: %s needs a value\n", arg.c_str());
        return false;
      }
      into = value;
      return true;
    };
    if (arg == "-h" || arg == "--help") {
      Usage(stdout);
      // Not an exit status: DecodeCommand turns -1 into 0, since 0 from here means go on and
      // decode.
      return -1;
    } else if (arg == "--json" && !hasValue) {
      // "--json=1" fails this test and ends at the unknown-option message, which prints argv[i]
      // because arg has already lost its "=1".
      o.json = true;
    } else if ((arg == "-q" || arg == "--quiet") && !hasValue) {
      o.quiet = true;
    } else if (arg == "--png") {
      if (!take(o.pngDir)) return 2;
    } else if (arg == "--pbm") {
      if (!take(o.pbmDir)) return 2;
    } else if (arg == "--scale") {
      std::string s;
      if (!take(s)) return 2;
      char* end = nullptr;
      errno = 0;
      long n = std::strtol(s.c_str(), &end, 10);
      // take() has ruled out an empty string, so *end alone catches both "abc" and "4x". The range
      // is checked while n is still a long, before it is narrowed to int.
      if (errno || *end || n < 1 || n > kMaxPreviewScale) {
        std::fprintf(stderr, "tarn5 decode: --scale takes a whole number from 1 to %d\n",
                     kMaxPreviewScale);
        return 2;
      }
      o.scale = int(n);
    } else if (arg.size() > 1 && arg[0] == '-') {
      std::fprintf(stderr, "tarn5 decode: unknown option '%s'\n", argv[i]);
      return 2;
    } else if (haveInput) {
      std::fprintf(stderr, "tarn5 decode: one stream at a time ('%s' is a second)\n", argv[i]);
      return 2;
    } else {
      o.input = arg;
      haveInput = true;
    }
  }
  if (!haveInput) {
    std::fputs("tarn5 decode: no stream given\n", stderr);
    return 2;
  }
  o.name = o.input == "-" ? "(standard input)" : o.input;
  return 0;
}

// Pads the number to at least three digits: page 7 gives page-007.png and page 1000 gives
// page-1000.png, so names sort in page order only up to 999.
std::string PagePath(const std::string& dir, std::size_t page, const char* suffix) {
  char name[64];
  std::snprintf(name, sizeof name, "page-%03zu%s", page, suffix);
  return (std::filesystem::path(dir) / name).string();
}

// Writes the images of each page as the reader hands the page on, so that only one page is
// rebuilt at a time. The messages wait until the listing, which can only be printed once the
// whole stream has been read, has been printed with its errors.
class ImageWriter {
 public:
  explicit ImageWriter(const Options& o) : o_(o) {}

  bool Wanted() const { return !o_.pngDir.empty() || !o_.pbmDir.empty(); }

  // Called by the reader once per page, in stream order. A failure is recorded in ok_ and
  // messages_ rather than returned, so the reader goes on to the next page.
  void Page(const StreamPage& page, const PagePayloads& payloads) {
    if (!Ready()) return;
    const std::size_t number = ++pages_;
    // Opens this page's record before anything can go wrong, because Say appends to the last one.
    messages_.push_back({number, {}});
    PageRaster raster;
    std::string error;
    if (!RebuildPage(payloads, page, raster, &error)) {
      Say("tarn5: %s: page %zu: %s\n", o_.name.c_str(), number, error.c_str());
      ok_ = false;
      // A page too large to rebuild has no planes; one whose bands were all left out is
      // still its blank sheet.
      if (raster.planes.empty()) return;
    }
    // An image shows the whole sheet: a page whose ink ends high up still prints on its
    // full paper, so the rows down to the paper's length are added, blank.
    uint32_t paperRows = 0, paperBytes = 0;
    PaperGeometry(page, paperRows, paperBytes);
    // No rows were rebuilt, so the image takes its size from the paper alone and comes out blank.
    if (raster.rows == 0) {
      raster.rows = paperRows;
      raster.bytesPerRow = paperBytes;
    } else if (raster.bytesPerRow == paperBytes && paperRows > raster.rows) {
      // Rows lie one after another, so growing the end adds rows at the bottom; this holds only
      // while both widths agree. With 100 bytes per row, going from 50 to 80 rows takes each plane
      // from 5000 to 8000 bytes. A raster longer than the paper keeps its rows.
      for (PlaneBitmap& plane : raster.planes)
        plane.bits.resize(std::size_t(paperRows) * raster.bytesPerRow);
      raster.rows = paperRows;
    }
    // Such a page is reported but leaves ok_ alone, so it does not change the exit status.
    if (raster.rows == 0 || raster.bytesPerRow == 0) {
      Say("tarn5: %s: page %zu has no raster and no paper size; no image\n", o_.name.c_str(),
          number);
      return;
    }
    if (!o_.pngDir.empty() &&
        !WritePreviewPng(raster, PagePath(o_.pngDir, number, ".png"), o_.scale, &error)) {
      Say("tarn5: %s\n", error.c_str());
      ok_ = false;
    }
    if (o_.pbmDir.empty()) return;
    std::string letters;
    for (const PlaneBitmap& plane : raster.planes) letters += plane.letter;
    // A sheet without planes still gets one file, page-001-K.pbm for the first page.
    if (letters.empty()) letters = "K";
    for (char letter : letters) {
      const char suffix[] = {'-', letter, '.', 'p', 'b', 'm', '\0'};
      if (!WritePlanePbm(raster, letter, PagePath(o_.pbmDir, number, suffix), &error)) {
        Say("tarn5: %s\n", error.c_str());
        ok_ = false;
      }
    }
  }

  // Prints what the pages had to say, each page after its progress line; false when any image
  // could not be written.
  bool Finish() {
    (void)Ready();  // the directories are made even for a stream without pages
    // Runs after the last page, so pages_ is the final total and "page 2 of 5" can be printed.
    // Quiet drops the progress lines but not the texts.
    for (const Message& m : messages_) {
      if (m.page && !o_.quiet) std::fprintf(stderr, "tarn5: page %zu of %zu\n", m.page, pages_);
      std::fputs(m.text.c_str(), stderr);
    }
    return ok_;
  }

 private:
  struct Message {
    std::size_t page;  // 0: no progress line before the text
    std::string text;
  };
  // Held by reference: the Options must outlive the writer.
  const Options& o_;
  bool started_ = false, ready_ = false, ok_ = true;
  std::size_t pages_ = 0;
  std::vector<Message> messages_;

  // Makes the output directories once; false when they could not be made.
  bool Ready() {
    // Later calls repeat the first answer, so a directory that cannot be made is reported once and
    // every page is then skipped.
    if (started_) return ready_;
    started_ = true;
    ready_ = MakeDirectory(o_.pngDir) && MakeDirectory(o_.pbmDir);
    // May overwrite ok_ because Page and Finish both call Ready before anything else can clear it.
    ok_ = ready_;
    return ready_;
  }

  // An empty name counts as made, since that option was not given.
  bool MakeDirectory(const std::string& dir) {
    if (dir.empty()) return true;
    if (const int error = platform::CreateToolDirectories(dir)) {
      Say("tarn5: %s: %s\n", dir.c_str(), std::strerror(error));
      return false;
    }
    return true;
  }

  // Appends to the current page's record instead of printing. The format attribute counts the
  // hidden this as argument 1, hence 2 and 3.
  void Say(const char* fmt, ...) __attribute__((format(printf, 2, 3))) {
    // Only a directory failure can come before the first page; it gets a record with page 0.
    if (messages_.empty()) messages_.push_back({0, {}});
    va_list args;
    va_start(args, fmt);
    char buf[1024];
    // Returns the length the whole text would have had, so the append below is capped at the 1023
    // characters that fit in buf.
    const int n = std::vsnprintf(buf, sizeof buf, fmt, args);
    va_end(args);
    if (n > 0)
      messages_.back().text.append(buf, std::min<std::size_t>(std::size_t(n), sizeof buf - 1));
  }
};

int Decode(const Options& o) {
  const std::string& name = o.name;
  InputStream input;
  std::string error;
  if (!input.Open(o.input, error)) {
    std::fprintf(stderr, "tarn5: %s\n", error.c_str());
    return 1;
  }
  ImageWriter images(o);
  ReadOptions options;
  // Payloads are kept only for rebuilding pages; a plain listing does without them and passes an
  // empty sink below.
  options.keepPayloads = images.Wanted();
  StreamModel model;
  const StreamPull pull = [&](std::span<uint8_t> into) { return input.Pull(into); };
  const PageSink onPage = [&](const StreamPage& page, const PagePayloads& payloads) {
    images.Page(page, payloads);
  };
  const bool read = ReadStreamFrom(pull, options, model, images.Wanted() ? onPage : PageSink{});
  // Close stands first so that it runs even when the read failed. Either failure ends the command
  // without a listing.
  if (!input.Close() || !read) {
    std::fprintf(stderr, "tarn5: %s\n", input.Failure().c_str());
    return 1;
  }
  const std::string report = o.json ? DecodeReportJson(model, name) : DecodeReportText(model, name);
  // A listing larger than the output buffer is written at once: its failure shows here, and
  // the flush below would find nothing left to fail on.
  int listingError = 0;
  // Cleared so that an old error is not blamed on this write; EIO stands in when the library sets
  // none.
  errno = 0;
  if (std::fwrite(report.data(), 1, report.size(), stdout) != report.size())
    listingError = errno ? errno : EIO;
  int shown = 0;
  for (const StreamError& e : model.errors) {
    // True at the 21st error: with 23 errors, 20 are shown and then "3 more errors"; with exactly
    // 20 the loop ends without that line.
    if (shown++ == kMaxErrorsShown) {
      std::fprintf(stderr, "tarn5: %s: %zu more errors\n", name.c_str(),
                   model.errors.size() - kMaxErrorsShown);
      break;
    }
    std::fprintf(stderr, "tarn5: %s: byte %zu: %s\n", name.c_str(), e.offset, e.reason.c_str());
  }
  bool ok = model.ok();
  // Finish stands before ok so that && cannot skip it: its messages must appear even when the
  // stream was faulty.
  if (images.Wanted()) ok = images.Finish() && ok;
  // Cleared again because the writes to standard error since then may have set it. The first
  // listing error is kept, as it is nearer the cause.
  errno = 0;
  if ((std::fflush(stdout) != 0 || std::ferror(stdout)) && listingError == 0)
    listingError = errno ? errno : EIO;
  if (listingError != 0) {
    std::fprintf(stderr, "tarn5: standard output: %s\n", std::strerror(listingError));
    ok = false;
  }
  return ok ? 0 : 1;
}

}  // namespace

// Adds the pointer to --help after a usage error only; failures inside Decode have already said
// what went wrong.
int DecodeCommand(int argc, char** argv) {
  return RunGuarded("decode", [&] {
    Options options;
    const int status = ParseArguments(argc, argv, options);
    if (status == -1) return 0;
    if (status != 0) {
      std::fputs("'tarn5 decode --help' describes the options.\n", stderr);
      return status;
    }
    return Decode(options);
  });
}

}  // namespace tarn5::tools
