/*
 * Turns job description text into an ordered list of steps (settings and entry-point calls), or
 * into one error that names a file and line. Lines pass one at a time through a word splitter and
 * a dispatcher to a handler, which checks the operands, asks Expect whether the call may come now,
 * and appends its step through Push, which moves the job state on. A setting becomes a step and is
 * also copied into a private settings record, so that a later write is assembled and split for the
 * kind of job in force at that point. The first error stops the parse, while warnings gather in
 * the result. Loading from disk adds a size cap and the directory that relative paths start from.
 */
#include "jobfiles/job_description.h"
#include "dltext/number_text.h"

#include <cstdio>
#include <optional>

#include "include/byte_order.h"
#include "jobfiles/file_bytes.h"
#include "jobfiles/settings_fields.h"
#include "jobfiles/wide_text.h"

namespace tarn5::tools {

// Expect and Simple build their messages from these names, so the call names must stay the same as
// the verbs Line compares. There is no default case, which lets a compiler point out a new kind
// that has no name yet.
const char* StepName(JobStep::Kind kind) {
  switch (kind) {
    case JobStep::Kind::Assign: return "setting";
    case JobStep::Kind::StartDoc: return "start-doc";
    case JobStep::Kind::StartPage: return "start-page";
    case JobStep::Kind::Write: return "write";
    case JobStep::Kind::EndPage: return "end-page";
    case JobStep::Kind::UpdateSettings: return "update-settings";
    case JobStep::Kind::EndDoc: return "end-doc";
    case JobStep::Kind::Abort: return "abort";
  }
  return "?";
}

// Empty for Assign, which only changes the settings and calls no entry point.
const char* EntryPointName(JobStep::Kind kind) {
  switch (kind) {
    case JobStep::Kind::StartDoc: return "DrvFBStartDoc";
    case JobStep::Kind::StartPage: return "DrvFBStartPage";
    case JobStep::Kind::Write: return "DrvFBWritePrinter";
    case JobStep::Kind::EndPage: return "DrvFBEndPage";
    case JobStep::Kind::UpdateSettings: return "DrvFBUpdatePInfo";
    case JobStep::Kind::EndDoc: return "DrvFBEndDoc";
    case JobStep::Kind::Abort: return "DrvFBAbort";
    default: return "";
  }
}

namespace {

// The carriage return counts as space, so files with CRLF line ends parse the same. The line feed
// is left out because NextLine has already cut the text there.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

// A line split into words; quoted strings are one word with their escapes resolved.
struct Word {
  std::string text;
  // Set for text that stood in quotes. Such a word is never taken as syntax: a quoted "=" or "tag"
  // is plain text, and a quoted "5" is not a number.
  bool quoted = false;
};

class Parser {
 public:
  // The text is only viewed and must outlive the parser; the two names are copied. The settings
  // record starts as the plain job, so a file that sets nothing still has a defined MonoMode.
  Parser(std::string_view text, const std::string& fileName, const std::string& baseDir,
         JobDescription& out)
      : text_(text), file_(fileName), baseDir_(baseDir), out_(out), record_(PlainJobSettings()) {}

  // On failure the steps parsed so far stay in the result, so a caller must go by the return value
  // and not by whether steps exist.
  bool Run(std::string& error) {
    out_.fileName = file_;
    while (NextLine()) {
      if (!Line()) {
        error = error_;
        return false;
      }
    }
    // The text ran out inside a job. The line is moved back to the start-doc, since the end of the
    // file would tell the user nothing about which job is open.
    if (state_ != State::NoJob) {
      line_ = jobLine_;
      Fail(state_ == State::InPage ? "the page started on line " + std::to_string(pageLine_) +
                                         " and its job are never ended (end-page, end-doc)"
                                   : "the job started here is never ended (end-doc or abort)");
      error = error_;
      return false;
    }
    // Settings alone do not make a job. The flag is needed because the state is NoJob both before
    // the first job and after the last.
    if (!sawJob_) {
      line_ = lineNumber_;
      Fail("no start-doc: the file describes no job");
      error = error_;
      return false;
    }
    return true;
  }

 private:
  enum class State { NoJob, BetweenPages, InPage };

  // A last line without its line feed counts; the empty rest after a final one does not.
  bool NextLine() {
    if (pos_ >= text_.size()) return false;
    std::size_t end = text_.find('\n', pos_);
    if (end == std::string_view::npos) end = text_.size();
    current_ = text_.substr(pos_, end - pos_);
    // For a last line without a line feed this goes one past the end, which the >= test above
    // allows for: with "ab\ncd" (5 bytes) the positions are 0, 3 and 6, giving two lines.
    pos_ = end + 1;
    line_ = ++lineNumber_;
    return true;
  }

  // Returns false so that a handler can report and leave in one statement. The message takes its
  // line from line_, so that must name the right line before the call.
  bool Fail(const std::string& message) {
    error_ = file_ + ":" + std::to_string(line_) + ": " + message;
    return false;
  }
  // Unlike Fail, this leaves the parse running; the caller finds the text in the result's
  // warnings.
  void Warn(const std::string& message) {
    out_.warnings.push_back(file_ + ":" + std::to_string(line_) + ": " + message);
  }

  // Splits at spaces and around "=", so "Copies=2" and "Copies = 2" both give three words. "#"
  // starts a comment only where a word would start; inside a word, as in "a#b", it is an ordinary
  // character. An unquoted word is never empty, which lets Line and Assignment look at its first
  // character.
  bool Words(std::string_view line, std::vector<Word>& words) {
    words.clear();
    std::size_t i = 0;
    while (i < line.size()) {
      while (i < line.size() && IsSpace(line[i])) ++i;
      if (i >= line.size() || line[i] == '#') break;
      Word w;
      if (line[i] == '"') {
        w.quoted = true;
        ++i;
        bool closed = false;
        while (i < line.size()) {
          const char c = line[i++];
          if (c == '"') {
            closed = true;
            break;
          }
          if (c != '\\') {
            w.text += c;
            continue;
          }
          // A backslash as the line's last character has nothing to escape; leaving the loop here
          // reports it as an unclosed string. Strings cannot run on to the next line.
          if (i >= line.size()) break;
          const char e = line[i++];
          switch (e) {
            case '"': w.text += '"'; break;
            case '\\': w.text += '\\'; break;
            case 'n': w.text += '\n'; break;
            case 't': w.text += '\t'; break;
            default: return Fail(std::string("unknown escape '\\") + e + "' in a string");
          }
        }
        if (!closed) return Fail("string without its closing '\"'");
        if (i < line.size() && !IsSpace(line[i]))
          return Fail("a space must follow the closing '\"'");
      } else if (line[i] == '=') {
        w.text = "=";
        ++i;
      } else {
        const std::size_t j = i;
        while (i < line.size() && !IsSpace(line[i]) && line[i] != '=') ++i;
        w.text = std::string(line.substr(j, i - j));
      }
      words.push_back(std::move(w));
    }
    return true;
  }

  static std::optional<int64_t> Number(const Word& w) {
    if (w.quoted) return std::nullopt;
    return ParseNumber(w.text);
  }

  // Blank and comment lines succeed without a step. The "=" test comes before the verbs, so "write
  // = 3" is reported as an unknown field and not as a bad write.
  bool Line() {
    std::vector<Word> w;
    if (!Words(current_, w)) return false;
    if (w.empty()) return true;
    if (w.size() >= 2 && !w[0].quoted && w[1].text == "=" && !w[1].quoted) return Assignment(w);
    const std::string& verb = w[0].text;
    if (w[0].quoted) return Fail("a line starts with a command or a field name, not a string");
    if (verb == "start-doc") return StartDoc(w);
    if (verb == "start-page") return Simple(w, JobStep::Kind::StartPage);
    if (verb == "write") return Write(w);
    if (verb == "end-page") return EndPage(w);
    if (verb == "update-settings") return Simple(w, JobStep::Kind::UpdateSettings);
    if (verb == "end-doc") return Simple(w, JobStep::Kind::EndDoc);
    if (verb == "abort") return Abort(w);
    // A known field or an offset without its "=" gets a message of its own; otherwise the user
    // would be told that a valid name is unknown.
    if (FindSettingsField(verb) || verb[0] == '@') return Fail("'" + verb + "' needs '= VALUE'");
    const std::string_view hint = SuggestSettingsField(verb);
    return Fail("unknown command or field '" + verb + "'" +
                (hint.empty() ? std::string(" (see 'tarn5 run --help')")
                              : " (did you mean " + std::string(hint) + " = VALUE?)"));
  }

  // --- Settings ---------------------------------------------------------------------------

  bool Assignment(const std::vector<Word>& w) {
    // Exactly three words: text with spaces must be quoted to count as one value.
    if (w.size() != 3) return Fail("a setting is NAME = VALUE");
    const std::string& name = w[0].text;
    JobStep step;
    step.kind = JobStep::Kind::Assign;
    step.line = line_;
    step.field = name;
    if (name[0] == '@') {
      if (!ByOffset(name, w[2], step)) return false;
    } else {
      const SettingsField* f = FindSettingsField(name);
      if (!f) {
        const std::string_view hint = SuggestSettingsField(name);
        return Fail("unknown field '" + name + "'" +
                    (hint.empty() ? std::string() : " (did you mean " + std::string(hint) + "?)"));
      }
      step.offset = f->offset;
      if (f->WideUnits()) {
        if (!w[2].quoted) return Fail(name + " takes text in double quotes");
        if (!WideValue(*f, w[2].text, step.value)) return false;
      } else if (!NumberValue(name, w[2], f->bytes, step.value)) {
        return false;
      }
    }
    // Keeps the private record in step with the settings list. Both ways of naming a field end
    // here, so MonoMode set by name or by offset has the same effect on later writes. The record
    // is not reset at start-doc: settings carry over from one job in the file to the next.
    std::copy(step.value.begin(), step.value.end(), record_.begin() + step.offset);
    out_.steps.push_back(std::move(step));
    return true;
  }

  // Accepts the signed and the unsigned range of the width together: one byte takes -128 to 255,
  // so -1 and 255 both store FF. The width must stay below 8 bytes, or the shifts for the limits
  // would overflow.
  bool NumberValue(const std::string& name, const Word& w, std::size_t bytes,
                   std::vector<uint8_t>& out) {
    if (w.quoted) return Fail(name + " takes a number, not text");
    const auto v = Number(w);
    if (!v) return Fail("'" + w.text + "' is not a number");
    const int64_t max = (int64_t(1) << (8 * bytes)) - 1;
    const int64_t min = -(int64_t(1) << (8 * bytes - 1));
    if (*v < min || *v > max)
      return Fail("value " + w.text + " does not fit the " + std::to_string(8 * bytes) + "-bit " +
                  name);
    out.resize(bytes);
    // Low byte first: 600 is 0x258, so a four-byte field gets 58 02 00 00. Going through uint64_t
    // makes a negative value's two's complement bytes come out directly.
    for (std::size_t i = 0; i < bytes; ++i) out[i] = uint8_t(uint64_t(*v) >> (8 * i));
    return true;
  }

  // Lengths are counted in UTF-16 units, so a character outside the basic plane takes two. One
  // unit is kept for the closing zero: a field of 32 units takes at most 31. A zero inside the
  // text is refused because a reader of zero-terminated text would stop there.
  bool WideValue(const SettingsField& f, const std::string& text, std::vector<uint8_t>& out) {
    std::u16string wide;
    if (!Utf8ToUtf16(text, wide))
      return Fail(std::string(f.name) + ": the text is not valid UTF-8");
    if (wide.find(u'\0') != std::u16string::npos)
      return Fail(std::string(f.name) + ": the text holds a zero");
    if (wide.size() + 1 > f.WideUnits())
      return Fail(std::string(f.name) + " holds at most " + std::to_string(f.WideUnits() - 1) +
                  " characters, this text has " + std::to_string(wide.size()));
    // The whole field is written, so a shorter text leaves no tail of an older one.
    out.assign(f.bytes, 0);
    for (std::size_t i = 0; i < wide.size(); ++i) StoreLe16(&out[2 * i], wide[i]);
    return true;
  }

  // "@1300", "@1300:u8", "@0x514:u16".
  bool ByOffset(const std::string& name, const Word& value, JobStep& step) {
    // With no colon the whole rest is the offset and the width stays four bytes. For "@0x514:u16"
    // the split gives "0x514" and "u16", that is offset 1300 and two bytes.
    std::string where = name.substr(1), width = "u32";
    if (const std::size_t colon = where.find(':'); colon != std::string::npos) {
      width = where.substr(colon + 1);
      where = where.substr(0, colon);
    }
    std::size_t bytes;
    if (width == "u8")
      bytes = 1;
    else if (width == "u16")
      bytes = 2;
    else if (width == "u32")
      bytes = 4;
    else
      return Fail("'" + width + "' is no width (u8, u16 or u32)");
    const auto offset = Number(Word{where});
    if (!offset || *offset < 0) return Fail("'" + where + "' is not an offset");
    // The last byte must lie inside the record, not just the first: in a record of 3340 bytes a
    // u32 may start at 3336 but not at 3337. Assignment copies into the record without a check of
    // its own and relies on this one.
    if (uint64_t(*offset) + bytes > kSettingsSize)
      return Fail("offset " + where + " with " + std::to_string(bytes) +
                  " bytes is past the end of the " + std::to_string(kSettingsSize) +
                  "-byte record");
    step.offset = std::size_t(*offset);
    return NumberValue(name, value, bytes, step.value);
  }

  // Read anew from the private record at each use, so a write sees the assignments above it and
  // none below.
  bool Mono() const {
    return TakeSetting<settings::MonoMode, SettingsMoment::JobStart>(record_.data()) != 0;
  }

  // --- Calls ------------------------------------------------------------------------------

  bool Expect(JobStep::Kind kind) {
    // Only tests the state; Push changes it. Handlers call this first, so a step out of order
    // never reaches the list. An abort is allowed inside an open page, whereas end-doc and
    // update-settings need the page ended first.
    const std::string what = StepName(kind);
    switch (kind) {
      case JobStep::Kind::StartDoc:
        if (state_ != State::NoJob)
          return Fail("start-doc inside the job started on line " + std::to_string(jobLine_) +
                      " (end it first)");
        return true;
      case JobStep::Kind::StartPage:
        if (state_ == State::NoJob) return Fail("start-page before start-doc");
        if (state_ == State::InPage)
          return Fail("start-page inside the page started on line " + std::to_string(pageLine_) +
                      " (end-page first)");
        return true;
      case JobStep::Kind::Write:
        if (state_ != State::InPage) return Fail("write outside a page (start-page first)");
        return true;
      case JobStep::Kind::EndPage:
        if (state_ != State::InPage) return Fail("end-page without start-page");
        return true;
      case JobStep::Kind::UpdateSettings:
      case JobStep::Kind::EndDoc:
        if (state_ == State::NoJob) return Fail(what + " before start-doc");
        if (state_ == State::InPage)
          return Fail(what + " inside the page started on line " + std::to_string(pageLine_) +
                      " (end-page first)");
        return true;
      case JobStep::Kind::Abort:
        if (state_ == State::NoJob) return Fail("abort before start-doc");
        return true;
      default: return true;
    }
  }

  // Expects a step that Expect has let through. For start-doc and start-page it also records
  // line_, which later messages use to point back at the open job or page.
  void Push(JobStep step) {
    switch (step.kind) {
      case JobStep::Kind::StartDoc:
        state_ = State::BetweenPages;
        jobLine_ = line_;
        pages_ = 0;
        sawJob_ = true;
        break;
      case JobStep::Kind::StartPage:
        state_ = State::InPage;
        pageLine_ = line_;
        break;
      case JobStep::Kind::EndPage:
        state_ = State::BetweenPages;
        ++pages_;
        break;
      case JobStep::Kind::EndDoc:
      case JobStep::Kind::Abort: state_ = State::NoJob; break;
      default: break;
    }
    out_.steps.push_back(std::move(step));
  }

  // The line is taken now, so a write dl step keeps the line of its write command even though
  // reading its text moves line_ on.
  JobStep Step(JobStep::Kind kind) {
    JobStep s;
    s.kind = kind;
    s.line = line_;
    return s;
  }

  bool Simple(const std::vector<Word>& w, JobStep::Kind kind) {
    if (w.size() != 1) return Fail(std::string(StepName(kind)) + " takes no operands");
    if (!Expect(kind)) return false;
    Push(Step(kind));
    return true;
  }

  // The name is optional, but when given it must be quoted, so a stray bare word is an error and
  // not a name. The zero check keeps the whole name visible to a reader of zero-terminated text.
  bool StartDoc(const std::vector<Word>& w) {
    if (w.size() > 2 || (w.size() == 2 && !w[1].quoted))
      return Fail("start-doc takes the document name in double quotes");
    if (!Expect(JobStep::Kind::StartDoc)) return false;
    JobStep s = Step(JobStep::Kind::StartDoc);
    const std::string name = w.size() == 2 ? w[1].text : "tarn5 job";
    if (!Utf8ToUtf16(name, s.documentName)) return Fail("the document name is not valid UTF-8");
    if (s.documentName.find(u'\0') != std::u16string::npos)
      return Fail("the document name holds a zero");
    Push(std::move(s));
    return true;
  }

  // Reads the one optional number of end-page and abort. The full unsigned 32-bit range is
  // allowed, zero included; a missing operand gives the fallback.
  bool CountOperand(const std::vector<Word>& w, const char* what, uint32_t fallback,
                    uint32_t& out) {
    if (w.size() > 2) return Fail(std::string(w[0].text) + " takes one " + what);
    if (w.size() == 1) {
      out = fallback;
      return true;
    }
    const auto v = Number(w[1]);
    if (!v || *v < 0 || *v > 0xFFFFFFFF)
      return Fail("'" + w[1].text + "' is not a " + what + " (0..4294967295)");
    out = uint32_t(*v);
    return true;
  }

  bool EndPage(const std::vector<Word>& w) {
    JobStep s = Step(JobStep::Kind::EndPage);
    // The default comes from the count of pages ended in this job, not from the last number given:
    // after a first page ended with "end-page 7", a bare end-page means 2.
    if (!CountOperand(w, "page number", pages_ + 1, s.number)) return false;
    if (!Expect(JobStep::Kind::EndPage)) return false;
    Push(std::move(s));
    return true;
  }

  bool Abort(const std::vector<Word>& w) {
    JobStep s = Step(JobStep::Kind::Abort);
    if (!CountOperand(w, "count", 0, s.number)) return false;
    if (!Expect(JobStep::Kind::Abort)) return false;
    Push(std::move(s));
    return true;
  }

  // `tag N` at the end of a write line.
  bool TagSuffix(std::vector<Word>& w, uint32_t& tag) {
    // Zero stands when no tag is given, so the caller's variable is set on each successful return.
    // The pair is cut off the word list, which lets Write count and read its operands as if the
    // tag had never been there: "write hex 4f tag 8" goes on as "write hex 4f".
    tag = 0;
    if (w.size() >= 2 && !w[w.size() - 2].quoted && w[w.size() - 2].text == "tag") {
      const auto v = Number(w.back());
      if (!v || *v < 0 || *v > 0xFFFFFFFF)
        return Fail("tag takes a number 0..4294967295, not '" + w.back().text + "'");
      tag = uint32_t(*v);
      w.resize(w.size() - 2);
    }
    return true;
  }

  std::string Resolve(const std::string& path) const {
    // Absolute paths pass unchanged. An empty base directory leaves the path relative to the
    // working directory.
    if (path.empty() || path[0] == '/' || baseDir_.empty()) return path;
    return baseDir_ + "/" + path;
  }

  // The name and first line go to the assembler so that its errors can point into the display-list
  // text itself.
  bool AssembleText(std::string_view text, const std::string& name, int firstLine,
                    std::vector<uint8_t>& bytes) {
    DlAssembly a;
    std::string error;
    const bool mono = Mono();
    if (!AssembleDisplayList(text, name, firstLine, mono, a, error)) {
      // Stored as it stands and not through Fail, which would put the job file's name and line in
      // front of the assembler's message.
      error_ = error;
      return false;
    }
    // A mode line that disagrees with the job is only a warning; the assembler was given the job's
    // own mode.
    if (a.modeDeclared && a.mono != mono)
      Warn(std::string("the display list says 'mode ") + (a.mono ? "mono" : "colour") +
           "' but the job is " + (mono ? "monochrome" : "colour") + " (MonoMode)");
    bytes = std::move(a.bytes);
    return true;
  }

  // Takes the words by value because the tag suffix is cut from them. Each source ends up as plain
  // bytes in the step, and the split into blocks at the end is common to them all.
  bool Write(std::vector<Word> w) {
    JobStep s = Step(JobStep::Kind::Write);
    uint32_t tag;
    if (!TagSuffix(w, tag)) return false;
    if (w.size() < 2) return Fail("write takes dl, dl-file PATH, file PATH or hex BYTES");
    if (!Expect(JobStep::Kind::Write)) return false;
    const std::string& source = w[1].text;
    if (source == "dl" && !w[1].quoted) {
      if (w.size() != 2) return Fail("write dl takes its text on the following lines, up to 'end'");
      const int first = line_ + 1;
      const std::size_t start = pos_;
      std::size_t stop = std::string_view::npos;
      while (NextLine()) {
        // The current line is a view into the whole text, so the pointer difference is the line's
        // offset there.
        const std::size_t here = std::size_t(current_.data() - text_.data());
        // Only the first word matters here: display-list text is not split like job lines.
        std::size_t i = 0;
        while (i < current_.size() && IsSpace(current_[i])) ++i;
        std::size_t j = i;
        while (j < current_.size() && !IsSpace(current_[j])) ++j;
        // The word must stand alone: "end # done" closes the text, "end#done" does not, and "end
        // 5" is an error.
        if (current_.substr(i, j - i) == "end") {
          std::size_t k = j;
          while (k < current_.size() && IsSpace(current_[k])) ++k;
          if (k < current_.size() && current_[k] != '#')
            return Fail("'end' takes nothing after it");
          stop = here;
          break;
        }
      }
      if (stop == std::string_view::npos) {
        // The search has run to the end of the file; the message should name the write line that
        // was left open.
        line_ = first - 1;
        return Fail("write dl without its 'end'");
      }
      const int endLine = line_;
      line_ = first - 1;  // warnings name the write line
      // The slice stops where the end line starts, so the assembler never sees that line.
      if (!AssembleText(text_.substr(start, stop - start), file_, first, s.data)) return false;
      line_ = endLine;
    } else if ((source == "dl-file" || source == "file") && !w[1].quoted) {
      if (w.size() != 3) return Fail("write " + source + " takes one PATH");
      const std::string path = Resolve(w[2].text);
      std::vector<uint8_t> bytes;
      std::string error;
      // The kind sets the size cap for the read: binary lists have a smaller one than text, which
      // spends several characters on a byte.
      const InputKind kind = source == "file" ? InputKind::DisplayList : InputKind::DisplayListText;
      if (!LoadFileBytes(path, kind, bytes, error)) return Fail(error);
      if (source == "file") {
        // A binary file is taken as it is, without the assembler, so the check of its mode against
        // the job does not apply.
        s.data = std::move(bytes);
      } else if (!AssembleText({reinterpret_cast<const char*>(bytes.data()), bytes.size()}, path, 1,
                               s.data)) {
        return false;
      }
    } else if (source == "hex" && !w[1].quoted) {
      // The words are put back together as one display-list line, so "write hex 4f 1b" is
      // assembled as "bytes 4f 1b". The assembler's message is replaced because it would speak of
      // a line the user did not write.
      std::string text = "bytes";
      for (std::size_t i = 2; i < w.size(); ++i) text += " " + w[i].text;
      DlAssembly a;
      std::string error;
      if (!AssembleDisplayList(text, file_, line_, Mono(), a, error))
        return Fail("write hex takes hex bytes (4f or 0x4f)");
      s.data = std::move(a.bytes);
    } else {
      return Fail("write takes dl, dl-file PATH, file PATH or hex BYTES, not '" + source + "'");
    }
    // Uses the same MonoMode as the assembly above, since no assignment can come between them. The
    // data must be complete before this call.
    s.blocks = SplitDisplayList(s.data, Mono(), tag);
    Push(std::move(s));
    return true;
  }

  std::string_view text_;
  std::string file_, baseDir_;
  JobDescription& out_;
  SettingsRecord record_;  // as the calls will see it, for the kind of job
  // Always a slice of text_, never a copy; Write relies on that to turn a line into an offset.
  std::string_view current_;
  std::size_t pos_ = 0;
  // lineNumber_ counts the lines read and only goes up. line_ is the line that messages name; it
  // may be set back for a while, and NextLine sets it right again.
  int lineNumber_ = 0, line_ = 0;
  std::string error_;
  State state_ = State::NoJob;
  int jobLine_ = 0, pageLine_ = 0;
  // Pages ended in the current job; start-doc sets it back to zero.
  uint32_t pages_ = 0;
  bool sawJob_ = false;
};

}  // namespace

// The result is cleared first, so nothing of an earlier parse survives, even on failure. Without
// the removal of the byte-order mark, the first word of the file would carry three extra bytes and
// match no command.
bool ParseJobDescription(std::string_view text, const std::string& fileName,
                         const std::string& baseDir, JobDescription& out, std::string& error) {
  out = JobDescription{};
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);  // a UTF-8 byte-order mark
  Parser p(text, fileName, baseDir, out);
  return p.Run(error);
}

bool LoadJobDescription(const std::string& path, JobDescription& out, std::string& error) {
  std::vector<uint8_t> bytes;
  if (!LoadFileBytes(path, InputKind::JobDescription, bytes, error)) return false;
  // "jobs/a.txt" gives "jobs" and a bare "a.txt" gives an empty directory. A file directly under
  // the root needs its own case: cutting before the slash would leave an empty string, which
  // Resolve takes as the working directory.
  std::string dir;
  if (const std::size_t slash = path.rfind('/'); slash != std::string::npos)
    dir = slash == 0 ? "/" : path.substr(0, slash);
  return ParseJobDescription({reinterpret_cast<const char*>(bytes.data()), bytes.size()}, path, dir,
                             out, error);
}

std::string JobDescriptionHelp() {
  // This text states the parser's verbs, escapes, defaults and order of calls in words, so a
  // change to any of them has to be made here too.
  std::string out =
      "A job description is a text file, one line per entry-point call:\n"
      "\n"
      "  NAME = VALUE              set a settings field for the calls that follow\n"
      "  @OFFSET[:u8|:u16|:u32] = VALUE   set other bytes of the record (u32 by default)\n"
      "  start-doc [\"NAME\"]        DrvFBStartDoc with this document name\n"
      "  start-page                DrvFBStartPage\n"
      "  write dl [tag N]          DrvFBWritePrinter: display-list text (see 'tarn5 dl --help')\n"
      "    ...                     on the following lines, up to a line 'end'\n"
      "  end\n"
      "  write dl-file PATH [tag N]  display-list text from a file\n"
      "  write file PATH [tag N]   a binary display list from a file\n"
      "  write hex BYTES [tag N]   bytes given inline (4f or 0x4f)\n"
      "  end-page [N]              DrvFBEndPage; N is the page number (default: the next)\n"
      "  update-settings           DrvFBUpdatePInfo with the settings as they are now\n"
      "  end-doc                   DrvFBEndDoc\n"
      "  abort [COUNT]             DrvFBAbort (a trailer is written when COUNT is above 1)\n"
      "\n"
      "'#' begins a comment. Text is in double quotes (\\\" \\\\ \\n \\t). Numbers are decimal\n"
      "or 0x hex; negative values are stored as two's complement. PATHs are relative to the\n"
      "job file. The display list is measured for the job's MonoMode at the write. A block\n"
      "over 65535 bytes is cut into several writes, between commands where possible; the\n"
      "pieces of a longer command carry the rest of it in their tag word, so that the command\n"
      "stays in one buffer. The tag N is the number of bytes that must still fit in the\n"
      "module's buffer after the block. Calls must come in the order of a job: start-doc;\n"
      "per page start-page, writes, end-page; update-settings between pages; end-doc or\n"
      "abort. One file may hold several jobs one after another.\n"
      "\n"
      "The record starts as a plain job: Resolution 600, PaperIndex 5 (A4), MonoMode 0\n"
      "(colour), Copies 1, PaperSource 4 (automatic), PaperType 1, PagesPerSheet 1; all other\n"
      "bytes 0. The fields (32-bit slots unless text):\n"
      "\n";
  // The field rows come from the same table the parser can look names up in, so a new field
  // appears here by itself.
  for (const auto& f : AllSettingsFields()) {
    char line[160];
    // The views are copied into strings because %s needs a closing zero. The columns before the
    // meaning take 34 characters, so with a name of up to 24 characters the buffer holds a meaning
    // of up to 124 and its line feed; a longer row would be cut.
    std::snprintf(line, sizeof line, "  %-24s @%-5zu %s\n", std::string(f.name).c_str(), f.offset,
                  std::string(f.meaning).c_str());
    out += line;
  }
  return out;
}

}  // namespace tarn5::tools
