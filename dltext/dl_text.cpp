/*
 * Turns display lists into editable text and back, and cuts a binary list into blocks of limited
 * size. On the way in, an Assembler takes the text line by line and appends to the caller's
 * DlAssembly; a command that owns image or table data leaves a PendingData balance, which the next
 * lines must pay off before another command is accepted. On the way out, each command is measured,
 * its operands are printed, and its data follows in forms the assembler reads. Both directions
 * need the right mono or colour mode, because the lengths of some commands depend on it.
 */
#include "dltext/dl_text.h"
#include "dltext/number_text.h"

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cstdio>
#include <optional>

#include "include/byte_order.h"
#include "include/display_list_ops.h"

namespace tarn5::tools {
namespace {

// The command table is the module's own (include/display_list_ops.h): the text's mnemonics,
// operands and lengths are the interpreter's.
using Command = CommandEntry;
using Type = OperandType;
using Shape = LengthRule;

// A signed byte comes back as its raw bits, so -3 reads as 253 until the caller casts it to
// int8_t. The operand's bytes must lie inside the span.
uint32_t OperandValue(std::span<const uint8_t> b, const Operand& o) {
  switch (o.type) {
    case Type::U16: return LoadLe16(&b[o.offset]);
    case Type::U32: return LoadLe32(&b[o.offset]);
    default: return b[o.offset];
  }
}

}  // namespace

// Packs whole commands greedily into blocks of at most maxBlock bytes and breaks a command only if
// it is longer than a block by itself. With maxBlock 10, tag 3 and commands of 4, 4 and 25 bytes,
// the blocks are 8 bytes with tag 3, 10 with tag 18 (15 bytes of the command still follow), 10
// with tag 8, and 5 with tag 3. The blocks are offsets into the input, in order and without gaps.
std::vector<DlBlock> SplitDisplayList(std::span<const uint8_t> bytes, bool mono, uint32_t tag,
                                      std::size_t maxBlock) {
  std::vector<DlBlock> blocks;
  // A limit of zero would keep the piece loop below from ever advancing.
  if (maxBlock == 0) maxBlock = 1;
  auto saturatedTag = [tag](uint64_t more) {
    // The sum is taken in 64 bits and capped, so a large remainder cannot wrap round to a small
    // tag.
    return uint32_t(std::min<uint64_t>(uint64_t(tag) + more, UINT32_MAX));
  };
  std::size_t start = 0, pos = 0;
  while (pos < bytes.size()) {
    const CommandSize c = MeasureCommand(bytes.subspan(pos), mono);
    // A last command that claims more bytes than are left is clipped to the end of the input, so
    // the blocks never reach past it.
    const std::size_t end = std::size_t(std::min<uint64_t>(pos + c.length, bytes.size()));
    if (end - start <= maxBlock) {
      pos = end;
      continue;
    }
    if (pos > start) {  // close the block before this command
      blocks.push_back({start, pos - start, tag});
      start = pos;
      if (end - start <= maxBlock) {
        pos = end;
        continue;
      }
    }
    // One command longer than a block: its pieces announce the rest of it.
    while (end - start > maxBlock) {
      blocks.push_back({start, maxBlock, saturatedTag(end - start - maxBlock)});
      start += maxBlock;
    }
    // The last piece, of 1 to maxBlock bytes, stays open with its start unchanged, so following
    // commands can still join it.
    pos = end;
  }
  // Empty input still gives one block, of length zero and with the plain tag.
  if (pos > start || blocks.empty()) blocks.push_back({start, pos - start, tag});
  return blocks;
}

// ---------------------------------------------------------------------------------------------
// Assembler.

namespace {

// The carriage return counts as space, so lines ending in CR LF read like those ending in LF. The
// line feed is absent because lines are already split at it.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

// Tokens of a line up to its comment. A comment starts at a '#' at the start of a token.
std::vector<std::string_view> Tokens(std::string_view line) {
  // The tokens are views into the line and hold no copy, so they last only as long as its text. A
  // '#' inside a token does not end it: "4f#" stays one token.
  std::vector<std::string_view> out;
  out.reserve(8);  // one allocation for the usual line, not one per doubling
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && IsSpace(line[i])) ++i;
    if (i >= line.size() || line[i] == '#') break;
    std::size_t j = i;
    while (j < line.size() && !IsSpace(line[j])) ++j;
    out.push_back(line.substr(i, j - i));
    i = j;
  }
  return out;
}

// An image row: '#' and '.' only, and not a lone '#' (that is an empty comment). A one-dot
// row of ink is written "#." (the dot is padding).
bool IsPictureToken(std::string_view t) {
  if (t.empty() || t == "#") return false;
  return std::all_of(t.begin(), t.end(), [](char c) { return c == '#' || c == '.'; });
}

// Unlike Tokens, this does not stop at '#', so an image row that begins with ink is seen whole.
// The result points into the line even when it is empty; RestIsComment and Text work out their
// position from that pointer.
std::string_view FirstWord(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size() && IsSpace(line[i])) ++i;
  std::size_t j = i;
  while (j < line.size() && !IsSpace(line[j])) ++j;
  return line.substr(i, j - i);
}

// What follows the first word: nothing, or a comment.
bool RestIsComment(std::string_view line, std::string_view first) {
  std::size_t i = std::size_t(first.data() + first.size() - line.data());
  while (i < line.size() && IsSpace(line[i])) ++i;
  return i >= line.size() || line[i] == '#';
}

// Both limits are inclusive. They are 64 bits wide so that the negative bound of S8 and the full
// U32 range fit the same type.
struct Range {
  int64_t min, max;
  const char* text;
};
Range RangeOf(Type t) {
  switch (t) {
    case Type::U8: return {0, 255, "0..255"};
    case Type::S8: return {-128, 127, "-128..127"};
    case Type::U16: return {0, 65535, "0..65535"};
    case Type::U32: return {0, 0xFFFFFFFF, "0..0xFFFFFFFF"};
  }
  return {0, 0, ""};
}

// The value must already have passed its range check, since the narrow types simply keep the low
// byte: -3 arrives as 0xFFFFFFFD and is stored as 0xFD. The vector must already reach past the
// operand.
void PutOperand(std::vector<uint8_t>& out, std::size_t at, uint32_t v, Type type) {
  switch (type) {
    case Type::U16: StoreLe16(&out[at], v); break;
    case Type::U32: StoreLe32(&out[at], v); break;
    default: out[at] = uint8_t(v); break;
  }
}

// Hex bytes: "4f", "0x4f", or several pairs run together ("4f00ff").
bool ParseHexToken(std::string_view t, std::vector<uint8_t>& out) {
  // The prefix is dropped only when digits follow it, so a bare "0x" is kept and then refused at
  // the 'x'.
  if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) t.remove_prefix(2);
  if (t.empty() || t.size() % 2) return false;
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  for (std::size_t i = 0; i < t.size(); i += 2) {
    const int hi = nibble(t[i]), lo = nibble(t[i + 1]);
    // Pairs parsed before a bad digit stay in `out`: "4fzz" leaves 4f behind and returns false.
    // Bytes therefore parses into a vector of its own.
    if (hi < 0 || lo < 0) return false;
    out.push_back(uint8_t(hi << 4 | lo));
  }
  return true;
}

// Data still owed to the last command: its image, pattern, payload or column data.
struct PendingData {
  // Zero means that no command is waiting for data. The difference total - needed is the position
  // reached within the data, which PictureRow uses to find row boundaries.
  uint64_t needed = 0;     // bytes still to come
  uint64_t total = 0;      // bytes of data in all
  uint64_t rowOrigin = 0;  // image rows start this far into the data (after a colour table)
  uint64_t rowBytes = 0;   // bytes per image row; 0 = no image rows, only `bytes`
  int line = 0;
  std::string_view what;
};

// Reads one line per call and is always in one of two states, decided by pending_.needed: between
// commands, or inside the data of the last one. The first failure sets `error` and returns false,
// and the caller must stop there, as `out_` may hold a half-written command.
class Assembler {
 public:
  Assembler(std::string_view file, bool mono, DlAssembly& out) : file_(file), out_(out) {
    out_.mono = mono;
  }

  bool Line(std::string_view line, int number) {
    line_ = number;
    const std::string_view first = FirstWord(line);
    if (pending_.needed > 0) {
      // This comes before Tokens, which would take a row starting with '#' for a comment. Within
      // data "##.." is therefore ink, while a lone '#' or "# note" falls through and is skipped.
      if (IsPictureToken(first)) return PictureRow(line, first);
      const auto tokens = Tokens(line);
      if (tokens.empty()) return true;
      if (tokens[0] == "bytes") return Bytes(tokens);
      return Fail(Describe(pending_) + " (image rows or a `bytes` line), not '" +
                  std::string(tokens[0]) + "'");
    }
    // Outside an image every '#' line is a comment, whatever follows the '#'.
    if (!first.empty() && first.front() == '.' && IsPictureToken(first))
      return Fail("image row outside an image");
    // A string may contain spaces and '#', so `text` has to be read from the raw line before it is
    // cut into tokens.
    if (first == "text") return Text(line, first);
    const auto tokens = Tokens(line);
    if (tokens.empty()) return true;
    // With no data owed, the bytes go into the list as they stand. That is how bytes that belong
    // to no command, and a cut-off tail, come back from the disassembler's text.
    if (tokens[0] == "bytes") return Bytes(tokens);
    if (tokens[0] == "mode") {
      if (tokens.size() == 2 && tokens[1] == "mono")
        out_.mono = true;
      else if (tokens.size() == 2 && (tokens[1] == "colour" || tokens[1] == "color"))
        out_.mono = false;
      else
        return Fail("mode takes 'mono' or 'colour'");
      // The mode applies from here on: commands already assembled keep the data lengths worked out
      // under the earlier mode.
      out_.modeDeclared = true;
      return true;
    }
    const Command* c = FindCommand(tokens[0]);
    if (!c) return Fail("unknown command '" + std::string(tokens[0]) + "' (see 'tarn5 dl --help')");
    return CommandLine(*c, tokens);
  }

  bool Finish() {
    if (pending_.needed == 0) return true;
    // The error is reported at the command that lacks its data, not at the last line read. With
    // the two line numbers equal, Describe leaves out its "on line" part.
    line_ = pending_.line;
    return Fail(Describe(pending_) + " before the end of the text");
  }

  std::string error;

 private:
  std::string Describe(const PendingData& p) {
    std::string where = p.line == line_ ? "" : " on line " + std::to_string(p.line);
    return std::string(p.what) + where + " needs " + std::to_string(p.needed) + " more byte" +
           (p.needed == 1 ? "" : "s") + " of data";
  }

  bool Fail(const std::string& message) {
    error = std::string(file_) + ":" + std::to_string(line_) + ": " + message;
    return false;
  }

  bool Bytes(const std::vector<std::string_view>& tokens) {
    // The whole line is parsed and checked against the balance before anything is appended. A line
    // may give less than is owed, and further lines then carry on, but it may not run past the end
    // of the data.
    std::vector<uint8_t> bytes;
    for (std::size_t i = 1; i < tokens.size(); ++i)
      if (!ParseHexToken(tokens[i], bytes))
        return Fail("'" + std::string(tokens[i]) + "' is not hex bytes (e.g. 4f or 0x4f)");
    if (pending_.needed > 0) {
      if (bytes.size() > pending_.needed)
        return Fail(Describe(pending_) + ", this line gives " + std::to_string(bytes.size()));
      pending_.needed -= bytes.size();
    }
    out_.bytes.insert(out_.bytes.end(), bytes.begin(), bytes.end());
    return true;
  }

  // text "STRING" ADVANCE: one glyph per character, the glyph slot being its code: the first
  // drawn at the position, each further one ADVANCE dots to the right of the one before.
  bool Text(std::string_view line, std::string_view first) {
    // `first` must be a view into `line`, as the offset comes from subtracting their pointers.
    std::size_t i = std::size_t(first.data() + first.size() - line.data());
    while (i < line.size() && IsSpace(line[i])) ++i;
    if (i >= line.size() || line[i] != '"') return Fail("text takes \"STRING\" ADVANCE");
    std::string chars;
    for (++i;; ++i) {
      if (i >= line.size()) return Fail("text without its closing '\"'");
      if (line[i] == '"') break;
      // A backslash escapes only a quote or another backslash; before any other character it
      // stands for itself, so \n gives two glyphs, the backslash and the n.
      if (line[i] == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\'))
        ++i;
      if (uint8_t(line[i]) < 0x20 || uint8_t(line[i]) > 0x7E)
        return Fail("text takes printable ASCII characters only (their codes are the glyph slots)");
      chars += line[i];
    }
    const auto tokens = Tokens(line.substr(i + 1));
    if (tokens.size() != 1) return Fail("text takes \"STRING\" ADVANCE");
    const auto advance = ParseNumber(tokens[0]);
    if (!advance) return Fail("'" + std::string(tokens[0]) + "' is not a number");
    // The advance is checked even when the string has one character or none and it goes unused. An
    // empty string adds no bytes.
    if (*advance < -128 || *advance > 127)
      return Fail("value " + std::string(tokens[0]) + " out of range for text ADVANCE (-128..127)");
    // The string "AB" with advance -3 becomes GlyphDraw, 0x41, 0 and then GlyphStepDraw, 0, 0,
    // 0x42, 0, 0, 0xFD.
    for (std::size_t k = 0; k < chars.size(); ++k) {
      const uint8_t code = uint8_t(chars[k]);
      if (k == 0)
        out_.bytes.insert(out_.bytes.end(), {op::GlyphDraw, code, 0});
      else
        out_.bytes.insert(out_.bytes.end(),
                          {op::GlyphStepDraw, 0, 0, code, 0, 0, uint8_t(*advance)});
    }
    return true;
  }

  bool PictureRow(std::string_view line, std::string_view row) {
    if (!RestIsComment(line, row))
      return Fail("text after an image row (a comment starts with '# ')");
    const uint64_t done = pending_.total - pending_.needed;
    const uint64_t r = pending_.rowBytes;
    if (r == 0) return Fail(std::string(pending_.what) + " takes its data as `bytes` lines only");
    // The first test is needed because the subtraction is unsigned. With a table of 8 bytes, rows
    // of 4 and only 4 bytes given, 4 - 8 wraps to a multiple of 4 and would pass as a row boundary
    // inside the table.
    if (done < pending_.rowOrigin || (done - pending_.rowOrigin) % r != 0)
      return Fail("an image row must start at a row boundary of " + std::string(pending_.what) +
                  " (" + std::to_string(r) + " bytes per row)");
    if (row.size() > r * 8)
      return Fail("image row of " + std::to_string(row.size()) + " dots is wider than the " +
                  std::to_string(r * 8) + " dots of a row");
    const std::size_t at = out_.bytes.size();
    // The new row starts as zeros, so dots left off at the right are blank and only '#' needs a
    // write. The leftmost dot is the top bit: "#.#" sets the first byte to 0xA0.
    out_.bytes.resize(at + r, 0);
    for (std::size_t i = 0; i < row.size(); ++i)
      if (row[i] == '#') out_.bytes[at + i / 8] |= uint8_t(0x80 >> (i % 8));
    // A row pays for its full width in bytes, however few dots were written.
    pending_.needed -= r;
    return true;
  }

  // Writes the header of one command and works out how much data the following lines owe it. The
  // optional res= operand must come last; it is taken off first so that it does not count among
  // the named operands.
  bool CommandLine(const Command& c, const std::vector<std::string_view>& tokens) {
    std::vector<std::string_view> args(tokens.begin() + 1, tokens.end());
    std::optional<int64_t> res;
    if (!args.empty() && args.back().substr(0, 4) == "res=") {
      if (!c.reserved) return Fail(std::string(c.mnemonic) + " has no reserved operand");
      res = ParseNumber(args.back().substr(4));
      if (!res) return Fail("'" + std::string(args.back()) + "' is not a number");
      args.pop_back();
    }
    if (c.rule == Shape::Run) {
      if (args.size() != 1) return Fail(std::string(c.mnemonic) + " takes N");
      const auto n = ParseNumber(args[0]);
      if (!n) return Fail("'" + std::string(args[0]) + "' is not a number");
      if (*n < 1 || *n > 65535) return Fail(std::string(c.mnemonic) + " N out of range (1..65535)");
      // A run has no count field in the bytes: N is written as N copies of the opcode.
      out_.bytes.insert(out_.bytes.end(), std::size_t(*n), c.opcode);
      return true;
    }
    if (args.size() != c.operandCount) {
      std::string usage = std::string(c.mnemonic);
      for (uint8_t i = 0; i < c.operandCount; ++i) usage += " " + std::string(c.operands[i].name);
      return Fail(std::string(c.mnemonic) + " takes " + std::to_string(c.operandCount) +
                  " operand" + (c.operandCount == 1 ? "" : "s") + ": " + usage);
    }
    const std::size_t at = out_.bytes.size();
    // The header is zero-filled before the operands go in, so a reserved operand that is not given
    // reads as 0. Operands are placed by offset from `at`, not by pointer, and their order in the
    // text need not be their order in the header.
    out_.bytes.resize(at + c.header, 0);
    out_.bytes[at] = c.opcode;
    auto put = [&](const Operand& o, std::string_view text) {
      const auto v = ParseNumber(text);
      if (!v) return Fail("'" + std::string(text) + "' is not a number");
      const Range r = RangeOf(o.type);
      if (*v < r.min || *v > r.max)
        return Fail("value " + std::string(text) + " out of range for " + std::string(c.mnemonic) +
                    " " + std::string(o.name) + " (" + r.text + ")");
      PutOperand(out_.bytes, at + o.offset, uint32_t(*v), o.type);
      return true;
    };
    for (uint8_t i = 0; i < c.operandCount; ++i)
      if (!put(c.operands[i], args[i])) return false;
    // The value goes back through text so that it gets the same range check and message as a named
    // operand.
    if (res && !put(*c.reserved, std::to_string(*res))) return false;

    // This views the output vector itself and is valid only until bytes are next appended, so the
    // lengths are taken from it at once.
    const std::span<const uint8_t> header(out_.bytes.data() + at, c.header);
    PendingData p;
    p.line = line_;
    p.what = c.mnemonic;
    switch (c.rule) {
      case Shape::GlyphImage:
        p.total = GlyphImageBytes(LoadLe16(&header[4]), LoadLe16(&header[6]));
        // Rows are padded to whole 32-bit words: a width of 33 dots gives 8 bytes, and up to 64
        // dots are accepted in the text.
        p.rowBytes = 4 * ((LoadLe16(&header[6]) + 31) / 32);
        break;
      case Shape::BrushPattern:
        p.total = BrushPatternBytes(header[1]);
        // Kinds 0 and 1 are drawn as rows of 32 dots, kind 1 after 8 bytes of colour table. Higher
        // kinds get a row size of 0, which makes PictureRow refuse image rows.
        p.rowBytes = header[1] <= 1 ? 4 : 0;
        p.rowOrigin = header[1] == 1 ? 8 : 0;
        break;
      case Shape::BitmapRecord: {
        const BitmapLayout l = LayoutBitmap(header.data(), out_.mono);
        p.total = l.Payload();
        // Only one-bit bitmaps can be written as dots. Other depths keep a row size of 0 and take
        // `bytes` lines, and the table in front of the rows is given as `bytes` too.
        if (header[2] == 1) {
          p.rowBytes = l.rowBytes;
          p.rowOrigin = l.table;
        }
        break;
      }
      case Shape::ColumnData:
        p.total = ColumnDataBytes(header[2], LoadLe16(&header[3]), out_.mono);
        // One-bit column data counts as a single row, so one image row covers all of it.
        p.rowBytes = header[2] == 1 ? p.total : 0;
        break;
      default: break;
    }
    p.needed = p.total;
    // Replacing the old balance even when the total is 0 returns the assembler to the state
    // between commands.
    pending_ = p;
    return true;
  }

  std::string_view file_;
  DlAssembly& out_;
  PendingData pending_;
  int line_ = 0;
};

}  // namespace

// Clears `out` first and takes `mono` as the starting mode, which a `mode` line can override.
// `firstLine` is the number given to the first line in messages. On failure `error` is set and
// `out` keeps what was assembled up to that point.
bool AssembleDisplayList(std::string_view text, std::string_view fileName, int firstLine, bool mono,
                         DlAssembly& out, std::string& error) {
  out = DlAssembly{};
  Assembler a(fileName, mono, out);
  int number = firstLine;
  std::size_t pos = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;  // a UTF-8 byte-order mark
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    // A last line without a line feed is still read, while a line feed at the very end adds no
    // extra empty line.
    if (end == std::string_view::npos) end = text.size();
    if (!a.Line(text.substr(pos, end - pos), number)) {
      error = a.error;
      return false;
    }
    pos = end + 1;
    ++number;
  }
  if (!a.Finish()) {
    error = a.error;
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Disassembler.

namespace {

constexpr std::size_t kPictureLimit = 256;  // wider rows are shown as hex

// A single call adds at most 127 characters and cuts off the rest, so text of open length, such as
// notes and command effects, is added with += instead.
void Append(std::string& out, const char* fmt, auto... args) {
  char buf[128];
  std::snprintf(buf, sizeof buf, fmt, args...);
  out += buf;
}

void HexLine(std::string& out, std::span<const uint8_t> bytes, const char* indent,
             const char* comment = nullptr) {
  out += indent;
  out += "bytes";
  for (uint8_t b : bytes) Append(out, " %02x", unsigned(b));
  if (comment) {
    out += "  # ";
    out += comment;
  }
  out += '\n';
}

void HexLines(std::string& out, std::span<const uint8_t> bytes, std::size_t perLine,
              const char* indent) {
  for (std::size_t i = 0; i < bytes.size(); i += perLine)
    HexLine(out, bytes.subspan(i, std::min(perLine, bytes.size() - i)), indent);
}

// The top bit of each byte is the leftmost dot, the same order in which PictureRow sets them.
bool Bit(std::span<const uint8_t> row, std::size_t i) { return row[i / 8] & (0x80 >> (i % 8)); }

// One image row: as '#'/'.' when the bits past `dots` are clear, else as hex.
void ImageRow(std::string& out, std::span<const uint8_t> row, std::size_t dots) {
  // Dots are used only if they lose nothing. The assembler fills padding with zeros, so a row with
  // a set bit past its width must be shown as hex to come back unchanged.
  bool clearPadding = dots <= kPictureLimit;
  for (std::size_t i = dots; clearPadding && i < row.size() * 8; ++i)
    if (Bit(row, i)) clearPadding = false;
  if (!clearPadding) {
    HexLines(out, row, 32, "  ");
    return;
  }
  // A lone '#' would read as a comment, so rows are at least two dots (padding is clear).
  const std::size_t shown = std::min(std::max<std::size_t>(dots, 2), row.size() * 8);
  out += "  ";
  for (std::size_t i = 0; i < shown; ++i) out += Bit(row, i) ? '#' : '.';
  out += '\n';
}

void ImageRows(std::string& out, std::span<const uint8_t> data, std::size_t rowBytes,
               std::size_t dots) {
  // A row size of 0 would leave the loop below stuck at the same place.
  if (rowBytes == 0) return;
  for (std::size_t i = 0; i + rowBytes <= data.size(); i += rowBytes)
    ImageRow(out, data.subspan(i, rowBytes), dots);
}

void Operands(std::string& out, const Command& c, std::span<const uint8_t> b) {
  out += c.mnemonic;
  for (uint8_t i = 0; i < c.operandCount; ++i) {
    const Operand& o = c.operands[i];
    const uint32_t v = OperandValue(b, o);
    // OperandValue returns the raw byte, so the cast is what turns 253 back into -3, the form the
    // assembler's range check accepts.
    if (o.type == Type::S8)
      Append(out, " %d", int(int8_t(v)));
    else if (o.hex && o.type == Type::U32)
      Append(out, " 0x%08" PRIX32, v);
    else if (o.hex)
      Append(out, " 0x%02" PRIX32, v);
    else
      Append(out, " %" PRIu32, v);
  }
  if (c.reserved) {
    const uint32_t v = OperandValue(b, *c.reserved);
    // A zero is not printed because the assembler fills in zero when res= is absent; any other
    // value has to be shown or it would be lost.
    if (v) Append(out, " res=0x%" PRIX32, v);
  }
}

}  // namespace

// Walks the list from command to command by measured length. `mono` must match the mode the list
// was made for, or the lengths of mode-dependent commands come out wrong and the walk loses its
// place.
std::string DisassembleDisplayList(std::span<const uint8_t> bytes,
                                   const DisassembleOptions& options) {
  std::string out;
  const bool mono = options.mono;
  Append(out, "# display list of %zu bytes\n", bytes.size());
  // The mode goes into the text itself, so that assembling it again measures the data in the same
  // way.
  out += mono ? "mode mono\n" : "mode colour\n";
  std::size_t pos = 0;
  auto offsetComment = [&](std::size_t at) {
    if (options.offsets) Append(out, "  # @%zu", at);
    out += '\n';
  };
  while (pos < bytes.size()) {
    const std::span<const uint8_t> rest = bytes.subspan(pos);
    const uint8_t opcode = rest[0];
    const Command* c = FindCommand(opcode);
    if (!c) {  // bytes that are no command are skipped one by one; show them together
      std::size_t n = 1;
      while (n < rest.size() && n < 16 && !FindCommand(rest[n])) ++n;
      std::string note = "no command";
      if (options.offsets) note += " @" + std::to_string(pos);
      HexLine(out, rest.first(n), "", note.c_str());
      pos += n;
      continue;
    }
    const CommandSize size = MeasureCommand(rest, mono);
    // The check comes before any operand is read, since even the header may be incomplete. The
    // remaining bytes are printed as plain `bytes` lines under a comment, not as a command whose
    // data would never be complete.
    if (size.length > rest.size()) {
      Append(out, "# cut off: %s needs %" PRIu64 " bytes, %zu left\n",
             std::string(c->mnemonic).c_str(), size.length, rest.size());
      HexLines(out, rest, 16, "");
      break;
    }
    // Kept for the offset comment, because pos moves on before the command is printed.
    const std::size_t at = pos;
    pos += std::size_t(size.length);
    if (c->rule == Shape::Run) {
      for (std::size_t left = std::size_t(size.length); left > 0;) {
        // The assembler takes N only up to 65535, so a run of 70000 is printed as 65535 and 4465.
        // Both lines show the offset of the run's start.
        const std::size_t n = std::min<std::size_t>(left, 65535);
        Append(out, "%s %zu", std::string(c->mnemonic).c_str(), n);
        offsetComment(at);
        left -= n;
      }
      continue;
    }
    Operands(out, *c, rest);
    // Without a measurable depth the start of the next command is unknown, so the bytes after pos
    // are shown as hex and the walk ends.
    if (c->rule == Shape::BitmapRecord && (size.fit == CommandFit::Unmeasurable)) {
      Append(out, "  # depth %u cannot be measured: the interpreter drops the rest\n",
             unsigned(rest[2]));
      HexLines(out, bytes.subspan(pos), 16, "");
      break;
    }
    offsetComment(at);
    // The length was checked against the remaining bytes above, so this cannot reach past the end
    // of the list.
    const std::span<const uint8_t> data =
        rest.subspan(c->header, std::size_t(size.length) - c->header);
    switch (c->rule) {
      case Shape::GlyphImage: {
        const uint32_t width = LoadLe16(&rest[6]);
        ImageRows(out, data, 4 * ((width + 31) / 32), width);
        break;
      }
      case Shape::BrushPattern:
        if (rest[1] <= 1) {
          // The table has a line of its own so that the dots after it begin at byte 8, where the
          // assembler expects the first row.
          if (rest[1] == 1) HexLine(out, data.first(8), "  ", "colour table");
          ImageRows(out, data.subspan(rest[1] == 1 ? 8 : 0), 4, 32);
        } else {
          HexLines(out, data, 32, "  ");
        }
        break;
      case Shape::BitmapRecord: {
        const BitmapLayout l = LayoutBitmap(rest.data(), mono);
        const std::size_t table = std::size_t(l.table);
        if (table) HexLines(out, data.first(table), 16, "  ");
        const std::span<const uint8_t> rows = data.subspan(table);
        if (rest[2] == 1)
          ImageRows(out, rows, std::size_t(l.rowBytes), rest[1] + LoadLe16(&rest[7]));
        else if (l.rowBytes) {
          // Each record row starts on a new line, even if the row before did not fill its last 32
          // bytes.
          for (std::size_t i = 0; i < rows.size(); i += std::size_t(l.rowBytes))
            HexLines(out, rows.subspan(i, std::size_t(l.rowBytes)), 32, "  ");
        }
        break;
      }
      case Shape::ColumnData:
        if (rest[2] == 1 && !data.empty())
          ImageRow(out, data, LoadLe16(&rest[3]));
        else
          HexLines(out, data, 16, "  ");
        break;
      default: break;
    }
  }
  return out;
}

std::string DisplayListSyntaxHelp() {
  std::string out;
  for (const CommandEntry& c : kDisplayListCommands) {
    std::string usage(c.mnemonic);
    if (c.rule == Shape::Run) usage += " N";
    for (uint8_t i = 0; i < c.operandCount; ++i) usage += " " + std::string(c.operands[i].name);
    if (c.reserved) usage += " [res=N]";
    // A usage longer than the column gets its own line, and the opcode and effect go on the next
    // one behind 36 blanks. This keeps the columns aligned and the formatted part well within
    // Append's buffer.
    if (usage.size() > 36) {
      out += "  " + usage + "\n";
      usage.clear();
    }
    Append(out, "  %-36s %3u  ", usage.c_str(), unsigned(c.opcode));
    out += c.effect;
    out += '\n';
  }
  return out;
}

}  // namespace tarn5::tools
