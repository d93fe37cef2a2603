// What the booklet and manual-duplex stream tests share: a two-pass job played onto a recording
// spooler, its output split into the spooler documents it went out in, the between-passes
// prompt seen by a recording handler (with the spooler calls made before it), and the bytes
// each printed side must have, taken from a plain job that delivers the side's pages directly.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "include/message_box.h"
#include "tests/modes/modes_fixture.h"
#include "tests/support/expected_pjl.h"

namespace tarn5::testing {

// Page N's mark, moved by `rowShift` rows: a bar whose row and length tell page N.
inline std::string ShiftedMark(int page, int rowShift) {
  return "write dl\nrop-colour 0xF0 0x81000000\nrow " + std::to_string(100 + 40 * page + rowShift) +
         "\ncol 60\nrect 12 " + std::to_string(30 + 16 * page) + "\nend\n";
}

struct TwoPassPlayed {
  std::vector<std::string> documents;  // the bytes of each spooler document, in order
  std::string trace;                   // the spooler calls (RecordingSpooler::Trace)
  tools::PlayResult result;
  struct Prompt {
    std::u16string text, caption;
    uint32_t flags;
    std::string traceBefore;  // the spooler calls made before the box was shown
  };
  std::vector<Prompt> prompts;
  std::vector<SpoolerCall> startDocs;  // the documents the module started, with their information
};

// The trace with each run of writes shown as one "W": "W D S W D" for two documents.
inline std::string Collapsed(const std::string& trace) {
  std::string out;
  for (std::size_t i = 0; i < trace.size(); i += 2) {
    const char kind = trace[i];
    if (kind == 'W' && out.size() && out.back() == 'W') continue;
    if (!out.empty()) out += ' ';
    out += kind;
  }
  return out;
}

struct PromptRecorder {
  RecordingSpooler* spooler;
  std::vector<TwoPassPlayed::Prompt>* prompts;
  static int Answer(void* context, const char16_t* text, const char16_t* caption, uint32_t flags) {
    auto* self = static_cast<PromptRecorder*>(context);
    self->prompts->push_back(
        {text ? text : u"", caption ? caption : u"", flags, self->spooler->Trace()});
    return msgbox::kIdOk;
  }
};

// Plays the job; `failStartDoc` makes the spooler refuse the second document, `failEndDoc`
// fails the n-th end of a document.
inline TwoPassPlayed PlayTwoPass(const std::string& text, bool failStartDoc = false,
                                 int failEndDoc = 0) {
  tools::JobDescription description;
  std::string failure;
  EXPECT_TRUE(tools::ParseJobDescription(text, "twopass.job", "", description, failure)) << failure;
  RecordingSpooler spooler;
  spooler.failStartDoc = failStartDoc;
  spooler.failEndDocNumber = failEndDoc;
  TwoPassPlayed played;
  PromptRecorder recorder{&spooler, &played.prompts};
  Tarn5SetPromptHandler(&PromptRecorder::Answer, &recorder);
  played.result = tools::PlayJob(description, spooler.Handle(), tools::ModuleEntryPoints(), {});
  Tarn5SetPromptHandler(nullptr, nullptr);
  played.trace = spooler.Trace();
  played.documents.emplace_back();
  for (const SpoolerCall& call : spooler.calls) {
    if (call.kind == SpoolerCall::StartDoc) {
      played.documents.emplace_back();
      played.startDocs.push_back(call);
    }
    if (call.kind == SpoolerCall::Write)
      played.documents.back().append(call.bytes.begin(), call.bytes.end());
  }
  return played;
}

// A plain job under `settings` that delivers the given pages, each a page body (marks or
// nothing), as one job.
inline std::string PlainJob(const std::string& settings, const std::vector<std::string>& pages) {
  std::string out = settings + "start-doc \"plain\"\n";
  for (const std::string& page : pages) out += "start-page\n" + page + "end-page\n";
  return out + "end-doc\n";
}

// The sheets a plain job prints, without its job header and trailer: what the same pages must
// look like on the sides of a two-pass job.
inline std::string SheetsOf(const std::string& settings, const std::vector<std::string>& pages) {
  const PlayedJob plain = PlayDescription(PlainJob(settings, pages));
  const std::string stream(plain.stream.begin(), plain.stream.end());
  const std::string start = "$PJL JOB START\r\n";
  const std::size_t body = stream.find(start);
  EXPECT_NE(body, std::string::npos);
  EXPECT_TRUE(stream.ends_with(kTrailer));
  if (body == std::string::npos || !stream.ends_with(kTrailer)) return {};
  return stream.substr(body + start.size(), stream.size() - kTrailer.size() - body - start.size());
}

// The page that comes out empty behind an odd last side, from the manual feed.
inline const std::string kBlankManualSide =
    "$PJL RESOLUTION = 600\r\n$PJL COPIES = 1\r\n$PJL PAGE A4 MANUAL\r\n$PJL BITMAP START\r\n"
    "$PJL PRINT 4\r\n";

// A two-pass job's pages, 1 .. pages, each with its mark.
inline std::string RecordedJob(const std::string& settings, int pages) {
  std::string out = settings + "start-doc \"two passes\"\n";
  for (int p = 1; p <= pages; ++p)
    out += "start-page\n" + ShiftedMark(p, 0) + "end-page " + std::to_string(p) + "\n";
  return out + "end-doc\n";
}

}  // namespace tarn5::testing
