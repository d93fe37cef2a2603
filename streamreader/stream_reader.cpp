// The printer stream is text and binary interleaved: PJL lines, and after each
// "$PJL BITMAP START" a run of raster blocks until the next PJL line. A block's length is far
// below 16 MB, so its first byte is always 0 and never '$', '@' or ESC: the first byte tells a
// block from a line. Everything from outside is checked field by field before it is used, and
// each step consumes bytes, so reading is linear in the stream's size.
//
// The stream comes in pieces through a pull function and is held in a window that starts at
// the piece being read: a line, or a block with its payload. What a page's rebuild needs (its
// blocks' payloads) is kept until the page is handed on, and nothing else of the stream.
//
// A second opinion on the writer, on purpose: the PJL text, the page and plane order and the
// block framing are parsed here from the stream's format, with no code of stream/'s writer.
// What it shares with the writer is data: the PJL words (stream/pjl_words.h) and the band
// method table, whose decoders read a payload as the printer does and are written from the
// format, not from the encoders (the round-trip tests hold the two sides against each other).
#include "streamreader/stream_reader.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "include/byte_order.h"
#include "stream/band_codecs.h"
#include "stream/pjl_words.h"
#include "streamreader/page_raster.h"

namespace tarn5::tools {

namespace {

constexpr std::string_view kUel = pjl::kUniversalExit;
constexpr std::string_view kUelText = "<ESC>%-12345X";

std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* fmt, ...) {
  char buf[256];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, args);
  va_end(args);
  return buf;
}

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

// Quotes up to `max` bytes for a message, escaping everything that is not plain text.
std::string Quote(const uint8_t* p, std::size_t n, std::size_t max = 12) {
  std::string out = "\"";
  for (std::size_t i = 0; i < n && i < max; ++i) {
    uint8_t c = p[i];
    if (c == '"' || c == '\\') {
      out += '\\';
      out += char(c);
    } else if (c >= 0x20 && c < 0x7F) {
      out += char(c);
    } else {
      out += Format("\\x%02X", c);
    }
  }
  if (n > max) out += "...";
  return out + "\"";
}

std::string QuoteText(std::string_view s, std::size_t max = 48) {
  return Quote(reinterpret_cast<const uint8_t*>(s.data()), s.size(), max);
}

// Parses a decimal number that fills `s` entirely, with an optional leading '-'.
bool ParseDecimal(std::string_view s, bool allowSign, long& value) {
  bool negative = allowSign && !s.empty() && s[0] == '-';
  if (negative) s.remove_prefix(1);
  if (s.empty() || s.size() > 6) return false;
  long v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  value = negative ? -v : v;
  return true;
}

// A page word without the blank that ends it in the page line.
constexpr std::string_view WithoutBlank(std::string_view word) {
  return word.substr(0, word.size() - 1);
}

// The paper index a page word stands for, 0 for none. Index 0 also prints as LETTER; a
// reader can only say 1.
int PaperIndexOf(std::string_view word) {
  for (std::size_t i = 1; i < pjl::kPaperWords.size(); ++i)
    if (word == WithoutBlank(pjl::kPaperWords[i])) return int(i);
  return word == WithoutBlank(pjl::kCustomPaperWord) ? pjl::kCustomPaperIndex : 0;
}

bool IsSourceWord(std::string_view word) {
  return word == pjl::kFallbackSourceWord ||
         std::find(pjl::kSourceWords.begin(), pjl::kSourceWords.end(), word) !=
             pjl::kSourceWords.end();
}

struct Token {
  enum Kind { End, Uel, Line, Bad } kind = End;
  std::size_t offset = 0;
  std::size_t next = 0;
  std::string text;     // Line: without CR LF; Uel: its display form
  std::string problem;  // Bad: what is wrong
  bool notPjl = false;  // Bad: the bytes do not begin a PJL line at all
};

// The bytes of the stream from the piece being read on, pulled as they are needed.
class Window {
 public:
  explicit Window(const StreamPull& pull) : pull_(pull) {}

  // Makes up to `n` bytes from `at` present (`at` must not lie before the window) and gives
  // how many are: fewer than `n` only where the stream ends.
  std::size_t Ensure(std::size_t at, std::size_t n) {
    while (End() < at + n && !ended_) Fill(at + n - End());
    return End() > at ? std::min(n, End() - at) : 0;
  }
  const uint8_t* At(std::size_t at) const { return buf_.data() + begin_ + (at - base_); }
  // The stream offset just past the bytes read so far: the stream's size once it has ended.
  std::size_t End() const { return base_ + (end_ - begin_); }
  bool Failed() const { return failed_; }
  std::size_t HeldBytes() const { return buf_.capacity(); }

  // Forgets the bytes before `at`.
  void Drop(std::size_t at) {
    if (at <= base_) return;
    const std::size_t n = std::min(at - base_, end_ - begin_);
    begin_ += n;
    base_ += n;
  }
  // Reads the rest of the stream, so that its size is known.
  void Drain() {
    while (!ended_) {
      Drop(End());
      Fill(kPiece);
    }
  }

 private:
  static constexpr std::size_t kPiece = 64u << 10;  // bytes asked of the source at a time
  const StreamPull& pull_;
  std::vector<uint8_t> buf_;
  std::size_t begin_ = 0, end_ = 0;  // the present bytes in buf_
  std::size_t base_ = 0;             // stream offset of buf_[begin_]
  bool ended_ = false, failed_ = false;

  void Fill(std::size_t need) {
    const std::size_t want = std::max(need, kPiece);
    const std::size_t live = end_ - begin_;
    if (buf_.size() - end_ < want) {
      // Move the present bytes to the front; a buffer grown for a large block shrinks back
      // once the block has been read.
      if (buf_.size() > 4 * kPiece && live + want < buf_.size() / 4) {
        std::vector<uint8_t> smaller(live + want);
        std::copy_n(buf_.begin() + std::ptrdiff_t(begin_), live, smaller.begin());
        buf_ = std::move(smaller);
      } else {
        if (begin_ > 0)
          std::copy(buf_.begin() + std::ptrdiff_t(begin_), buf_.begin() + std::ptrdiff_t(end_),
                    buf_.begin());
        if (buf_.size() < live + want) buf_.resize(live + want);
      }
      begin_ = 0;
      end_ = live;
    }
    const int64_t n = pull_ ? pull_(std::span<uint8_t>(buf_).subspan(end_, want)) : 0;
    if (n <= 0) {
      ended_ = true;
      failed_ = n < 0;
      return;
    }
    end_ += std::min(std::size_t(n), want);
  }
};

class Reader {
 public:
  Reader(const StreamPull& pull, const ReadOptions& options, StreamModel& model,
         const PageSink& onPage)
      : s_(pull), options_(options), m_(model), onPage_(onPage) {}

  // False when the stream could not be read to its end.
  bool Run() {
    RunJobs();
    s_.Drain();
    m_.size = s_.End();
    Held();
    return !s_.Failed();
  }

  std::size_t PeakHeldBytes() const { return peakHeld_; }

 private:
  Window s_;
  const ReadOptions& options_;
  StreamModel& m_;
  const PageSink& onPage_;
  PagePayloads payloads_;  // of the page being read
  std::size_t peakHeld_ = 0;

  void Held() {
    peakHeld_ = std::max(peakHeld_, s_.HeldBytes() + payloads_.HeldBytes() + scratch_.capacity());
  }

  void RunJobs() {
    if (s_.Ensure(0, 1) == 0) {
      Error(0, "the stream is empty");
      return;
    }
    while (s_.Ensure(pos_, 1) > 0 && !stopped_) {
      Token t = Scan(pos_);
      if (t.kind != Token::Uel) {
        Unexpected(t, "the exit sequence \"<ESC>%-12345X\" that opens a job");
        return;
      }
      Take(t);
      std::size_t offset = t.offset;
      // A job that a settings change ended without its trailer runs straight into the next.
      JobEnd end;
      while ((end = ReadJob(offset)) == JobEnd::NextJob) offset = nextJobOffset_;
      if (end == JobEnd::Stopped) return;
    }
  }
  std::size_t pos_ = 0;
  bool stopped_ = false;
  std::vector<uint8_t> scratch_;
  // The last usable block of the plane being read.
  struct {
    bool any = false;
    uint16_t band = 0;
    uint8_t sequence = 0;
  } last_;

  void Error(std::size_t offset, std::string reason) {
    if (stopped_) return;
    if (m_.errors.size() >= kMaxErrors) {
      m_.errors.push_back({offset, "too many errors; reading stopped here"});
      stopped_ = true;
      return;
    }
    m_.errors.push_back({offset, std::move(reason)});
  }

  std::string Describe(const Token& t) {
    switch (t.kind) {
      case Token::End: return "the end of the stream";
      case Token::Uel: return "the exit sequence";
      case Token::Line: return QuoteText(t.text);
      case Token::Bad: break;
    }
    // One byte past what is quoted tells whether the quote is cut.
    return Quote(s_.At(t.offset), s_.Ensure(t.offset, 13));
  }

  // Reports that `t` stands where `expected` should be. Always ends the reading.
  bool Unexpected(const Token& t, const char* expected) {
    if (t.kind == Token::Bad && !t.notPjl) {
      Error(t.offset, t.problem);
    } else if (t.kind == Token::End) {
      Error(s_.End(), std::string("the stream ends where ") + expected + " should be");
    } else {
      if (t.kind == Token::Line || t.kind == Token::Uel) Take(t);
      Error(t.offset, std::string("expected ") + expected + ", found " + Describe(t));
    }
    stopped_ = true;
    return false;
  }

  // Reads the text piece at `at` without taking it.
  Token Scan(std::size_t at) {
    Token t;
    t.offset = at;
    s_.Drop(at);
    // Past a line's longest, the stream's remaining length changes nothing below.
    const std::size_t left = s_.Ensure(at, kMaxLineBytes + 2);
    Held();
    if (left == 0) return t;
    const char* p = reinterpret_cast<const char*>(s_.At(at));
    std::string_view rest(p, std::min(left, kMaxLineBytes + 2));
    if (StartsWith(rest, kUel)) {
      t.kind = Token::Uel;
      t.text = kUelText;
      t.next = at + kUel.size();
      // The trailer's exit sequence ends its line; the job header's runs on into "@PJL".
      if (StartsWith(rest.substr(kUel.size()), "\r\n")) {
        t.next += 2;
        t.text += "<CR><LF>";
      }
      return t;
    }
    t.kind = Token::Bad;
    const bool pjl = StartsWith(rest, "@PJL") || StartsWith(rest, "$PJL");
    if (left < kUel.size() && StartsWith(kUel, rest)) {
      t.problem = "the stream ends inside an exit sequence";
      return t;
    }
    if (left < 4 && (StartsWith("@PJL", rest) || StartsWith("$PJL", rest))) {
      t.problem = "the stream ends inside a PJL line";
      return t;
    }
    if (!pjl) {
      t.notPjl = true;
      return t;
    }
    for (std::size_t i = 0; i < rest.size(); ++i) {
      const uint8_t c = uint8_t(rest[i]);
      if (c == '\r') {
        if (i + 1 >= rest.size()) break;
        if (rest[i + 1] != '\n') {
          t.offset = at + i + 1;
          t.problem = Format("byte 0x%02X follows CR in a PJL line, not LF", uint8_t(rest[i + 1]));
          return t;
        }
        t.kind = Token::Line;
        t.text.assign(rest.substr(0, i));
        t.next = at + i + 2;
        return t;
      }
      if (c < 0x20 || c >= 0x7F) {
        t.offset = at + i;
        t.problem = Format("byte 0x%02X inside a PJL line", c);
        return t;
      }
      // CR LF included, a line fits the 512-byte area its piece is assembled in.
      if (i + 2 > kMaxLineBytes) {
        t.problem = Format("PJL line has no CR LF within %zu bytes", kMaxLineBytes);
        return t;
      }
    }
    t.problem = "the stream ends inside a PJL line";
    return t;
  }

  void Take(const Token& t) {
    m_.lines.push_back({t.offset, t.text});
    pos_ = t.next;
  }

  // Takes the next piece if it is the line `text`; otherwise reports it and stops.
  bool Expect(std::string_view text, const char* where) {
    Token t = Scan(pos_);
    if (t.kind == Token::Line && t.text == text) {
      Take(t);
      return true;
    }
    std::string expected = QuoteText(text) + " " + where;
    return Unexpected(t, expected.c_str());
  }

  enum class JobEnd { Stopped, Trailer, NextJob };
  std::size_t nextJobOffset_ = 0;

  JobEnd ReadJob(std::size_t offset) {
    m_.jobs.emplace_back();
    m_.jobs.back().offset = offset;
    bool language = false;
    for (;;) {
      Token t = Scan(pos_);
      if (t.kind == Token::Line && StartsWith(t.text, "@PJL")) {
        Take(t);
        m_.jobs.back().settings.push_back(t.text);
        if (t.text == "@PJL ENTER LANGUAGE = SMART") language = true;
        continue;
      }
      if (t.kind == Token::Line && t.text == "$PJL JOB START") {
        Take(t);
        if (!language) Error(t.offset, "the job starts without \"@PJL ENTER LANGUAGE = SMART\"");
        break;
      }
      Unexpected(t, "an \"@PJL\" setting or \"$PJL JOB START\" in the job header");
      return JobEnd::Stopped;
    }
    Token t = Scan(pos_);
    if (t.kind == Token::Line && t.text == "$PJL MANUAL DUPLEX") {
      Take(t);
      m_.jobs.back().manualDuplex = true;
    }
    for (;;) {
      if (stopped_) return JobEnd::Stopped;
      t = Scan(pos_);
      if (t.kind == Token::Line && StartsWith(t.text, pjl::kResolutionLine)) {
        Take(t);
        if (!ReadPage(t)) return JobEnd::Stopped;
        continue;
      }
      if (t.kind == Token::Line && t.text == "$PJL EOJ") {
        Take(t);
        return ReadTrailer(t.offset) ? JobEnd::Trailer : JobEnd::Stopped;
      }
      // A settings change that lays the job out anew opens a new PJL job with its own header
      // and sends no trailer for the one before: a job header's exit sequence, which runs on
      // into its first "@PJL" line, may follow a page.
      if (t.kind == Token::Uel && t.next == t.offset + kUel.size()) {
        Take(t);
        m_.jobs.back().endedByNextJob = true;
        nextJobOffset_ = t.offset;
        return JobEnd::NextJob;
      }
      Unexpected(t,
                 "a page header (\"$PJL RESOLUTION = \") or the job trailer "
                 "(\"$PJL EOJ\")");
      return JobEnd::Stopped;
    }
  }

  bool ReadTrailer(std::size_t offset) {
    StreamJob& job = m_.jobs.back();
    job.trailerOffset = offset;
    if (!Expect("$PJL SYNC", "in the job trailer") ||
        !Expect("$PJL RELEASE 0 2047", "in the job trailer") ||
        !Expect("$PJL GARBAGE", "in the job trailer"))
      return false;
    Token t = Scan(pos_);
    if (t.kind != Token::Uel) return Unexpected(t, "the exit sequence that ends the job trailer");
    Take(t);
    job.complete = true;
    return true;
  }

  // Takes the next line, which must begin with `prefix`, and gives the rest of it.
  bool ExpectPrefixed(std::string_view prefix, const char* where, Token& line) {
    line = Scan(pos_);
    if (line.kind == Token::Line && StartsWith(line.text, prefix)) {
      Take(line);
      return true;
    }
    std::string expected = QuoteText(prefix) + " " + where;
    return Unexpected(line, expected.c_str());
  }

  // Reads a page and hands it on, however its reading ended.
  bool ReadPage(const Token& first) {
    payloads_ = {};
    const bool ok = ReadPageBody(first);
    if (onPage_) onPage_(m_.jobs.back().pages.back(), payloads_);
    payloads_ = {};
    return ok;
  }

  bool ReadPageBody(const Token& first) {
    StreamJob& job = m_.jobs.back();
    job.pages.emplace_back();
    StreamPage& page = job.pages.back();
    page.offset = first.offset;

    long value = 0;
    std::string_view res = std::string_view(first.text).substr(pjl::kResolutionLine.size());
    if (!ParseDecimal(res, false, value) || (value != 300 && value != 600 && value != 1200))
      Error(first.offset, "resolution " + QuoteText(res) + " is not 300, 600 or 1200");
    else
      page.resolution = int(value);

    Token t;
    if (!ExpectPrefixed(pjl::kCopiesLine, "after the resolution line", t)) return false;
    std::string_view copies = std::string_view(t.text).substr(pjl::kCopiesLine.size());
    if (!ParseDecimal(copies, true, value) || value < -32768 || value > 32767)
      Error(t.offset, "copies " + QuoteText(copies) + " is not a 16-bit number");
    else
      page.copies = int(value);

    if (!ExpectPrefixed(pjl::kPageLine, "after the copies line", t)) return false;
    ReadPaper(t, page);
    if (!Expect(pjl::kBitmapStart, "at the end of the page header")) return false;
    return ReadPageRaster(page);
  }

  void ReadPaper(const Token& t, StreamPage& page) {
    std::string_view rest = std::string_view(t.text).substr(pjl::kPageLine.size());
    std::size_t blank = rest.find(' ');
    std::string_view word = rest.substr(0, blank);
    page.paper.assign(word);
    const int index = PaperIndexOf(word);
    if (index == 0 || blank == std::string_view::npos) {
      Error(t.offset, "unknown paper " + QuoteText(word));
      return;
    }
    page.paperIndex = index;
    rest.remove_prefix(blank + 1);
    if (index == pjl::kCustomPaperIndex) {
      long w = 0, h = 0;
      std::size_t b1 = rest.find(' ');
      std::size_t b2 = b1 == std::string_view::npos ? b1 : rest.find(' ', b1 + 1);
      if (b2 == std::string_view::npos || !ParseDecimal(rest.substr(0, b1), false, w) ||
          !ParseDecimal(rest.substr(b1 + 1, b2 - b1 - 1), false, h) || w > 65535 || h > 65535) {
        Error(t.offset, "custom paper size " + QuoteText(rest) + " is not two 16-bit numbers");
        return;
      }
      page.customWidth = uint16_t(w);
      page.customHeight = uint16_t(h);
      rest.remove_prefix(b2 + 1);
    }
    page.source.assign(rest);
    if (!IsSourceWord(rest)) Error(t.offset, "unknown paper source " + QuoteText(rest));
  }

  struct PageGeometry {
    bool known = false;
    uint16_t rows = 0, widthDots = 0;
  };

  bool ReadPageRaster(StreamPage& page) {
    PageGeometry geometry;
    bool sawPlaneLine = false;
    for (;;) {
      if (stopped_) return false;
      s_.Drop(pos_);
      if (s_.Ensure(pos_, 1) == 0) {
        Error(s_.End(), "the stream ends inside a page (no \"$PJL PRINT 4\")");
        return false;
      }
      const uint8_t lead = *s_.At(pos_);
      if (lead == 0) {
        if (page.planes.empty()) {
          page.planes.emplace_back();
          page.planes.back().offset = pos_;
          page.planes.back().implicit = true;
          last_ = {};
        }
        if (!ReadBlock(page, page.planes.back(), geometry)) return false;
        continue;
      }
      Token t = Scan(pos_);
      if (t.kind == Token::Line && t.text == pjl::kPageEnd) {
        Take(t);
        page.complete = true;
        page.endOffset = t.offset;
        return true;
      }
      if (t.kind == Token::Line && StartsWith(t.text, pjl::kPlaneLine)) {
        Take(t);
        if (!ReadPlaneLine(t, page, sawPlaneLine)) return false;
        sawPlaneLine = true;
        continue;
      }
      return Unexpected(t,
                        "a raster block, a plane line (\"$PJL COLOR \") or the page end "
                        "(\"$PJL PRINT 4\")");
    }
  }

  bool ReadPlaneLine(const Token& t, StreamPage& page, bool sawPlaneLine) {
    std::string_view kind = std::string_view(t.text).substr(pjl::kPlaneLine.size());
    StreamPlane plane;
    plane.offset = t.offset;
    if (kind == pjl::kMonoPlane) {
      plane.mono = true;
    } else if (StartsWith(kind, pjl::kColourPlane) &&
               std::find(pjl::kPlaneLetters.begin(), pjl::kPlaneLetters.end(),
                         kind.substr(pjl::kColourPlane.size())) != pjl::kPlaneLetters.end()) {
      plane.letter = kind.back();
    } else {
      Error(t.offset, "unknown plane line " + QuoteText(t.text));
      stopped_ = true;
      return false;
    }
    if (!page.planes.empty() && page.planes.front().implicit) {
      Error(t.offset, "plane line after raster blocks that had none");
    } else {
      for (const StreamPlane& other : page.planes) {
        if (other.letter == plane.letter) {
          Error(t.offset, Format("plane %c appears twice on the page", plane.letter));
          break;
        }
        if (other.mono != plane.mono) {
          Error(t.offset, "a page has either one \"MONO K\" plane or \"CMYK\" planes");
          break;
        }
      }
    }
    page.planes.push_back(plane);
    last_ = {};
    return Expect(pjl::kBitmapStart, "after the plane line");
  }

  bool ReadBlock(StreamPage& page, StreamPlane& plane, PageGeometry& geometry) {
    const std::size_t offset = pos_;
    s_.Drop(offset);
    const std::size_t left = s_.Ensure(offset, 12);
    if (left < 12) {
      Error(offset, Format("raster block header is cut short (%zu of 12 bytes)", left));
      return false;
    }
    uint8_t h[12];
    std::memcpy(h, s_.At(offset), 12);
    const uint32_t length = LoadBe32(h);
    if (length < 8) {
      Error(offset, Format("raster block length %u is less than its 8 header bytes", length));
      return false;
    }
    RasterBlock b;
    b.offset = offset;
    b.payloadLength = length - 8;
    // A block's length is below 16 MiB (its first byte is 0), so holding one is bounded.
    const std::size_t present = s_.Ensure(offset + 12, b.payloadLength);
    Held();
    if (present < b.payloadLength) {
      Error(offset, "raster block length runs past the end of the stream");
      return false;
    }
    pos_ = offset + 12 + b.payloadLength;
    b.band = LoadBe16(h + 4);
    b.method = h[6];
    b.rows = LoadBe16(h + 8);
    b.widthDots = LoadBe16(h + 10);

    std::string problem = CheckBlock(b, h[7], page, plane, geometry);
    if (!problem.empty()) {
      b.usable = false;
      Error(offset, problem);
    } else {
      if (!geometry.known) geometry = {true, b.rows, b.widthDots};
      last_ = {true, b.band, b.sequence};
      if (options_.keepPayloads) Keep(b);
    }
    plane.blocks.push_back(b);
    return !stopped_;
  }

  // The first fault of a well-framed block, or an empty string.
  void Keep(const RasterBlock& b) {
    if (!payloads_.complete) return;
    if (payloads_.bytes.size() + b.payloadLength > options_.maxPagePayloadBytes) {
      payloads_ = {};
      payloads_.complete = false;
      payloads_.limit = options_.maxPagePayloadBytes;
      return;
    }
    const std::size_t at = payloads_.bytes.size();
    const uint8_t* p = s_.At(b.offset + 12);
    payloads_.bytes.insert(payloads_.bytes.end(), p, p + b.payloadLength);
    payloads_.entries.push_back({b.offset, at, b.payloadLength});
    Held();
  }

  std::string CheckBlock(RasterBlock& b, uint8_t reserved, const StreamPage& page,
                         const StreamPlane& plane, const PageGeometry& geometry) {
    if (b.payloadLength % 4 != 0)
      return Format("raster block payload of %u bytes is not a multiple of 4", b.payloadLength);
    if (reserved != 0) return Format("raster block byte 7 is 0x%02X, not 0", reserved);
    if (!FindBandMethod(b.method)) return Format("unknown band method %u", b.method);
    if (b.rows == 0) return "raster block has no rows";
    if (b.widthDots == 0 || b.widthDots % 32 != 0)
      return Format("band width of %u dots is not a whole number of 32-dot words", b.widthDots);
    const std::size_t bytes = std::size_t(b.rows) * (b.widthDots / 8);
    if (bytes > options_.maxBandBytes)
      return Format("band of %u rows x %u dots is larger than the %zu bytes a band may have",
                    b.rows, b.widthDots, options_.maxBandBytes);
    const uint32_t end = (uint32_t(b.band) + 1) * b.rows;
    if (end > kMaxPageRows)
      return Format("band %u of %u rows ends at row %u, below the %u rows a page can hold", b.band,
                    b.rows, end, kMaxPageRows);
    if (geometry.known && (b.rows != geometry.rows || b.widthDots != geometry.widthDots))
      return Format(
          "band of %u rows x %u dots does not match the page's bands of %u rows x %u "
          "dots",
          b.rows, b.widthDots, geometry.rows, geometry.widthDots);
    if (last_.any) {
      b.sequence = last_.sequence;
      if (b.band <= last_.band) {
        if (!plane.implicit)
          return Format("band %u follows band %u: a plane's bands go in increasing order", b.band,
                        last_.band);
        // Without plane lines, the next plane's blocks start again from a low band.
        if (last_.sequence >= 3)
          return "the band order restarts a fourth time: a page has at most four planes";
        b.sequence = uint8_t(last_.sequence + 1);
      }
    }
    // The printer places a band on the page's paper; one that starts below it or is wider
    // than it has no place there (the previews leave it out with the same words).
    uint32_t paperRows = 0, paperBytes = 0;
    PaperGeometry(page, paperRows, paperBytes);
    const uint32_t firstRow = uint32_t(b.band) * b.rows;
    if (firstRow >= paperRows)
      return Format("band %u (rows %u to %u) lies below the page's paper of %u rows", b.band,
                    firstRow, firstRow + b.rows - 1, paperRows);
    if (b.widthDots / 8u > paperBytes)
      return Format("band %u of %u dots is wider than the page's paper of %u dots", b.band,
                    b.widthDots, paperBytes * 8);
    if (options_.checkPayloads && !DecodesCleanly(b))
      return Format("raster block payload does not decode as method %u (%s)", b.method,
                    MethodName(b.method));
    return {};
  }

  bool DecodesCleanly(const RasterBlock& b) {
    const uint16_t width = uint16_t(b.widthDots / 8);
    scratch_.resize(std::size_t(b.rows) * width);
    Held();
    std::span<const uint8_t> payload(s_.At(b.offset + 12), b.payloadLength);
    const BandMethod* m = FindBandMethod(b.method);
    return m && m->decode(payload, scratch_, b.rows, width);
  }
};

}  // namespace

std::size_t StreamModel::PageCount() const {
  std::size_t n = 0;
  for (const StreamJob& j : jobs) n += j.pages.size();
  return n;
}

std::size_t StreamModel::BlockCount() const {
  std::size_t n = 0;
  for (const StreamJob& j : jobs)
    for (const StreamPage& p : j.pages)
      for (const StreamPlane& pl : p.planes) n += pl.blocks.size();
  return n;
}

bool PagePayloads::Find(const RasterBlock& b, std::span<const uint8_t>& payload) const {
  auto it = std::lower_bound(entries.begin(), entries.end(), b.offset,
                             [](const Entry& e, std::size_t offset) { return e.block < offset; });
  if (it == entries.end() || it->block != b.offset || it->length != b.payloadLength) return false;
  payload = std::span<const uint8_t>(bytes).subspan(it->at, it->length);
  return true;
}

bool ReadStreamFrom(const StreamPull& pull, const ReadOptions& options, StreamModel& model,
                    const PageSink& onPage, std::size_t* peakHeldBytes) {
  model = StreamModel{};
  Reader reader(pull, options, model, onPage);
  const bool ok = reader.Run();
  if (peakHeldBytes) *peakHeldBytes = reader.PeakHeldBytes();
  return ok;
}

StreamModel ReadStream(std::span<const uint8_t> stream, const ReadOptions& options) {
  // The whole stream is one piece.
  std::size_t at = 0;
  const StreamPull pull = [&](std::span<uint8_t> into) {
    const std::size_t n = std::min(into.size(), stream.size() - at);
    if (n) std::memcpy(into.data(), stream.data() + at, n);
    at += n;
    return int64_t(n);
  };
  StreamModel model;
  ReadStreamFrom(pull, options, model);
  return model;
}

const char* MethodName(uint8_t method) {
  // The table's names are literals, so each is zero-terminated.
  const BandMethod* m = FindBandMethod(method);
  return m ? m->name.data() : "unknown";
}

std::string StreamSummary(const StreamModel& model) {
  struct Entry {
    std::size_t offset;
    int order;  // at one offset the piece comes before its error
    std::string text;
  };
  std::vector<Entry> entries;
  entries.reserve(model.lines.size() + model.BlockCount() + model.errors.size());
  for (const StreamLine& line : model.lines) entries.push_back({line.offset, 0, line.text});
  for (const StreamJob& job : model.jobs)
    for (const StreamPage& page : job.pages)
      for (const StreamPlane& plane : page.planes)
        for (const RasterBlock& b : plane.blocks) {
          std::string who = plane.implicit ? (b.sequence ? Format("run %u ", b.sequence + 1) : "")
                                           : Format("%c ", plane.letter);
          entries.push_back(
              {b.offset, 0,
               Format("  block %sband %u method %u: %u rows x %u dots, %u payload bytes",
                      who.c_str(), b.band, b.method, b.rows, b.widthDots, b.payloadLength)});
        }
  for (const StreamError& e : model.errors)
    entries.push_back({e.offset, 1, Format("error at byte %zu: ", e.offset) + e.reason});
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    return a.offset != b.offset ? a.offset < b.offset : a.order < b.order;
  });
  std::string out;
  for (const Entry& e : entries) {
    out += e.text;
    out += '\n';
  }
  return out;
}

std::string StreamSummary(std::span<const uint8_t> stream) {
  return StreamSummary(ReadStream(stream));
}

}  // namespace tarn5::tools
