/*
 * Renders a parsed stream model as a report, either as indented lines for a person or as one JSON
 * object. Both renderers take the model by const reference and walk it in the same nesting, jobs,
 * pages, planes, blocks, then the errors, appending to one string that they return. Formatted
 * pieces go through a printf-style appender that grows the string as needed, and in the JSON
 * strings from the model are quoted and escaped before they reach it. No state is kept between
 * calls.
 */
#include "streamreader/decode_report.h"

#include <cstdarg>
#include <cstdio>

namespace tarn5::tools {

namespace {

// Declared apart from its definition to carry the format attribute, which lets the compiler check
// each call's arguments against its format string.
void Append(std::string& out, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// Formats into a stack buffer first and formats a second time, straight into the string, only when
// the text did not fit. A negative result from vsnprintf appends nothing.
void Append(std::string& out, const char* fmt, ...) {
  va_list args, again;
  va_start(args, fmt);
  // The first vsnprintf uses up args, so the copy for a second pass has to be taken before it.
  va_copy(again, args);
  char buf[256];
  const int n = std::vsnprintf(buf, sizeof buf, fmt, args);
  va_end(args);
  // n leaves out the terminating NUL: 255 characters just fit the 256-byte buffer, while 256 take
  // the second pass.
  if (n > 0 && std::size_t(n) < sizeof buf) {
    out.append(buf, std::size_t(n));
  } else if (n > 0) {
    // vsnprintf also writes a NUL, so the string is grown by n + 1 and then cut back to drop it.
    const std::size_t at = out.size();
    out.resize(at + std::size_t(n) + 1);
    std::vsnprintf(out.data() + at, std::size_t(n) + 1, fmt, again);
    out.resize(at + std::size_t(n));
  }
  va_end(again);
}

// Zero takes the plural, as in "0 pages".
const char* Plural(std::size_t n, const char* one, const char* many) { return n == 1 ? one : many; }

// Index 14 is the one paper whose dimensions are added to its name; the JSON report tests the same
// index for its two custom fields.
std::string PaperText(const StreamPage& page) {
  std::string s = page.paper;
  if (page.paperIndex == 14)
    s += " " + std::to_string(page.customWidth) + " x " + std::to_string(page.customHeight);
  return s;
}

// Rebuilds the plane line from the parsed fields, for example "CMYK C" for letter C. An implicit
// plane had no such line, so both reports test for that before using the result.
std::string PlaneLineText(const StreamPlane& plane) {
  if (plane.implicit) return "";
  return plane.mono ? "MONO K" : std::string("CMYK ") + plane.letter;
}

// Summed in 64 bits, so that many blocks' lengths cannot wrap; blocks marked unusable count too.
uint64_t PayloadBytes(const StreamPlane& plane) {
  uint64_t n = 0;
  for (const RasterBlock& b : plane.blocks) n += b.payloadLength;
  return n;
}

}  // namespace

std::string JsonString(std::string_view s) {
  std::string out = "\"";
  for (char ch : s) {
    const uint8_t c = uint8_t(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c >= 0x7F)
          Append(out, "\\u%04x", c);
        else
          out += ch;
    }
  }
  return out + "\"";
}

std::string DecodeReportText(const StreamModel& model, std::string_view name) {
  std::string out;
  const std::size_t pages = model.PageCount(), blocks = model.BlockCount();
  // A string_view need not end in NUL, so the name is printed with its length as the precision,
  // which printf takes as an int.
  Append(out, "%.*s: %zu bytes, %zu %s, %zu %s, %zu raster %s\n", int(name.size()), name.data(),
         model.size, model.jobs.size(), Plural(model.jobs.size(), "job", "jobs"), pages,
         Plural(pages, "page", "pages"), blocks, Plural(blocks, "block", "blocks"));
  // Counts on across jobs: if job 1 has two pages, job 2 begins with page 3.
  std::size_t pageNumber = 0;
  for (std::size_t j = 0; j < model.jobs.size(); ++j) {
    const StreamJob& job = model.jobs[j];
    Append(out, "job %zu at byte %zu%s\n", j + 1, job.offset,
           job.manualDuplex ? ": second pass (\"$PJL MANUAL DUPLEX\")" : "");
    for (const std::string& line : job.settings) Append(out, "  %s\n", line.c_str());
    for (const StreamPage& page : job.pages) {
      ++pageNumber;
      Append(out, "  page %zu at byte %zu: %d dpi, %d %s, %s, source %s\n", pageNumber, page.offset,
             page.resolution, page.copies, Plural(page.copies, "copy", "copies"),
             PaperText(page).c_str(), page.source.c_str());
      if (page.planes.empty()) out += "    no raster data\n";
      for (const StreamPlane& plane : page.planes) {
        const std::size_t n = plane.blocks.size();
        if (plane.implicit)
          Append(out, "    blocks after the page header, no plane line (read as plane K)");
        else
          Append(out, "    plane %c (\"$PJL COLOR %s\") at byte %zu", plane.letter,
                 PlaneLineText(plane).c_str(), plane.offset);
        // uint64_t is unsigned long on some platforms, and %llu needs exactly unsigned long long.
        Append(out, ": %zu %s, %llu payload bytes\n", n, Plural(n, "block", "blocks"),
               static_cast<unsigned long long>(PayloadBytes(plane)));
        for (const RasterBlock& b : plane.blocks) {
          Append(out,
                 "      byte %zu: band %u, method %u (%s), %u rows x %u dots, %u payload bytes",
                 b.offset, b.band, b.method, MethodName(b.method), b.rows, b.widthDots,
                 b.payloadLength);
          // sequence counts from zero: 0 prints nothing, and 1 prints "plane 2".
          if (b.sequence) Append(out, ", blocks of plane %u of the page", b.sequence + 1u);
          if (!b.usable) out += " [error]";
          out += '\n';
        }
      }
      if (page.complete)
        Append(out, "    page end at byte %zu\n", page.endOffset);
      else
        out += "    the page has no page end\n";
    }
    // A trailer offset is printed only for a complete job; otherwise the report tells a job cut
    // short by the next one from a job that just stops.
    if (job.complete)
      Append(out, "  trailer at byte %zu\n", job.trailerOffset);
    else if (job.endedByNextJob)
      out += "  no trailer: the next job's header follows its last page\n";
    else
      out += "  the job has no trailer\n";
  }
  for (const StreamError& e : model.errors)
    Append(out, "error at byte %zu: %s\n", e.offset, e.reason.c_str());
  if (model.ok())
    Append(out, "%.*s: reads cleanly\n", int(name.size()), name.data());
  else
    Append(out, "%.*s: %zu %s\n", int(name.size()), name.data(), model.errors.size(),
           Plural(model.errors.size(), "error", "errors"));
  return out;
}

// Carries the same structure as the text, but leaves some things to the reader: jobs and pages are
// unnumbered, and payload bytes are given per block without a plane total.
std::string DecodeReportJson(const StreamModel& model, std::string_view name) {
  std::string out = "{\n";
  // The temporary from JsonString lives until the call ends, and a NUL inside the name is already
  // escaped, so c_str() does not cut it short.
  Append(out, "  \"file\": %s,\n  \"size\": %zu,\n  \"ok\": %s,\n", JsonString(name).c_str(),
         model.size, model.ok() ? "true" : "false");
  out += "  \"jobs\": [";
  for (std::size_t j = 0; j < model.jobs.size(); ++j) {
    const StreamJob& job = model.jobs[j];
    // Separators go before an element, never after the last, since JSON allows no trailing comma.
    out += j ? ",\n" : "\n";
    Append(out, "    {\"offset\": %zu, \"manualDuplex\": %s, \"complete\": %s", job.offset,
           job.manualDuplex ? "true" : "false", job.complete ? "true" : "false");
    // Optional keys are left out rather than written as null or zero, so a consumer must test
    // "complete" before it looks for the offset.
    if (job.complete) Append(out, ", \"trailerOffset\": %zu", job.trailerOffset);
    if (job.endedByNextJob) out += ", \"endedByNextJob\": true";
    out += ",\n     \"settings\": [";
    for (std::size_t i = 0; i < job.settings.size(); ++i)
      out += (i ? ", " : "") + JsonString(job.settings[i]);
    out += "],\n     \"pages\": [";
    for (std::size_t p = 0; p < job.pages.size(); ++p) {
      const StreamPage& page = job.pages[p];
      out += p ? ",\n" : "\n";
      Append(out,
             "      {\"offset\": %zu, \"complete\": %s, \"resolution\": %d, \"copies\": %d, "
             "\"paper\": %s, \"paperIndex\": %d",
             page.offset, page.complete ? "true" : "false", page.resolution, page.copies,
             JsonString(page.paper).c_str(), page.paperIndex);
      if (page.paperIndex == 14)
        Append(out, ", \"customWidth\": %u, \"customHeight\": %u", page.customWidth,
               page.customHeight);
      Append(out, ", \"source\": %s", JsonString(page.source).c_str());
      if (page.complete) Append(out, ", \"endOffset\": %zu", page.endOffset);
      out += ",\n       \"planes\": [";
      for (std::size_t q = 0; q < page.planes.size(); ++q) {
        const StreamPlane& plane = page.planes[q];
        out += q ? ",\n" : "\n";
        Append(out, "        {\"offset\": %zu, \"plane\": \"%c\", \"line\": %s, \"blocks\": [",
               plane.offset, plane.letter,
               plane.implicit ? "null" : JsonString(PlaneLineText(plane)).c_str());
        for (std::size_t b = 0; b < plane.blocks.size(); ++b) {
          const RasterBlock& k = plane.blocks[b];
          out += b ? ",\n" : "\n";
          // sequence is written as stored, from zero, unlike the text report, which adds one.
          Append(out,
                 "          {\"offset\": %zu, \"band\": %u, \"method\": %u, \"rows\": %u, "
                 "\"width\": %u, \"payload\": %u, \"sequence\": %u, \"usable\": %s}",
                 k.offset, k.band, k.method, k.rows, k.widthDots, k.payloadLength, k.sequence,
                 k.usable ? "true" : "false");
        }
        // An empty list closes on the same line as "[]"; otherwise the bracket goes on its own
        // line under the elements. The lists of planes, pages, jobs and errors do the same.
        out += plane.blocks.empty() ? "]}" : "\n        ]}";
      }
      out += page.planes.empty() ? "]}" : "\n       ]}";
    }
    out += job.pages.empty() ? "]}" : "\n     ]}";
  }
  out += model.jobs.empty() ? "],\n" : "\n  ],\n";
  out += "  \"errors\": [";
  for (std::size_t i = 0; i < model.errors.size(); ++i)
    Append(out, "%s\n    {\"offset\": %zu, \"reason\": %s}", i ? "," : "", model.errors[i].offset,
           JsonString(model.errors[i].reason).c_str());
  out += model.errors.empty() ? "]\n}\n" : "\n  ]\n}\n";
  return out;
}

}  // namespace tarn5::tools
