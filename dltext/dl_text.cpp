#include "dltext/dl_text.h"
#include "dltext/number_text.h"

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cstdio>
#include <optional>

#include "include/display_list_ops.h"

namespace tarn5::tools {
namespace {

// ---------------------------------------------------------------------------------------------
// The command table: every opcode with its mnemonic and where its operands sit.

enum class Type : uint8_t { U8, S8, U16, U32 };

struct Operand {
  std::string_view name;
  Type type;
  uint8_t offset;    // from the opcode byte
  bool hex = false;  // shown in hex by the disassembler
};

enum class Shape : uint8_t {
  Fixed,         // opcode and operands only
  Run,           // a run of the same opcode byte: fill-rows, fill-run
  GlyphImage,    // 1
  BrushPattern,  // 2
  BitmapRecord,  // 3
  ColumnData,    // 4
};

struct Command {
  uint8_t opcode;
  std::string_view mnemonic;
  Shape shape;
  uint8_t header;  // bytes before any data (the whole length of a fixed command)
  std::array<Operand, 8> operands;
  uint8_t operandCount;
  std::optional<Operand> reserved;  // ignored bytes, written as res=N when nonzero
  std::string_view help;
};

constexpr Operand kRes8{"res", Type::U8, 1};

// Text operand order is the order a reader thinks in (row before column); the offsets say
// where each operand goes, so line-to-stay, which the front end encodes column first, still
// reads ROW COL.
// clang-format off
const Command kCommands[] = {
    {op::GlyphDownload, "glyph-def", Shape::GlyphImage, 8,
     {{{"SLOT", Type::U16, 2}, {"ROWS", Type::U16, 4}, {"WIDTH", Type::U16, 6}}}, 3, kRes8,
     "download a glyph; ROWS image rows follow"},
    {op::BrushDownload, "brush-def", Shape::BrushPattern, 6,
     {{{"SLOT", Type::U32, 2}, {"FORMAT", Type::U8, 1}}}, 2, std::nullopt,
     "download a 32 x 32 brush; its pattern follows"},
    {op::Bitmap, "bitmap", Shape::BitmapRecord, 13,
     {{{"FIRSTBIT", Type::U8, 1}, {"DEPTH", Type::U8, 2}, {"TABLE", Type::U8, 3},
       {"FLAGS", Type::U8, 4}, {"SRCROWS", Type::U16, 5}, {"SRCWIDTH", Type::U16, 7},
       {"DSTROWS", Type::U16, 9}, {"DSTWIDTH", Type::U16, 11}}}, 8, std::nullopt,
     "bitmap record; its payload follows"},
    {op::RasterColumn, "raster-column", Shape::ColumnData, 7,
     {{{"FORMAT", Type::U8, 2}, {"N", Type::U16, 3}, {"M", Type::U16, 5}}}, 3, kRes8,
     "column of M dots upwards; its data follow"},
    {op::GlyphDraw, "glyph", Shape::Fixed, 3, {{{"SLOT", Type::U16, 1}}}, 1, std::nullopt,
     "draw glyph SLOT at the position"},
    {op::GlyphStepDraw, "step-glyph", Shape::Fixed, 7,
     {{{"SLOT", Type::U16, 3}, {"DROW", Type::S8, 5}, {"DCOL", Type::S8, 6}}}, 3,
     Operand{"res", Type::U16, 1}, "move by DROW, DCOL, then draw glyph SLOT"},
    {op::GlyphDrawStep, "glyph-step", Shape::Fixed, 4,
     {{{"DROW", Type::S8, 2}, {"DCOL", Type::S8, 3}}}, 2, kRes8,
     "draw the current glyph, then move by DROW, DCOL"},
    {op::LineTo, "line-to", Shape::Fixed, 5, {{{"ROW", Type::U16, 1}, {"COL", Type::U16, 3}}}, 2,
     std::nullopt, "line to ROW, COL of the page; the position moves there"},
    {op::LineBy, "line-by", Shape::Fixed, 3, {{{"DROW", Type::S8, 1}, {"DCOL", Type::S8, 2}}}, 2,
     std::nullopt, "line by DROW, DCOL; the position moves there"},
    {op::LineToStay, "line-to-stay", Shape::Fixed, 5,
     {{{"ROW", Type::U16, 3}, {"COL", Type::U16, 1}}}, 2, std::nullopt,
     "as line-to, but the position stays (encoded COL ROW)"},
    {op::FillSmall, "rect8", Shape::Fixed, 3, {{{"ROWS", Type::U8, 1}, {"WIDTH", Type::U8, 2}}}, 2,
     std::nullopt, "fill ROWS x WIDTH at the position (8-bit operands)"},
    {op::FillRect, "rect", Shape::Fixed, 5, {{{"ROWS", Type::U16, 1}, {"WIDTH", Type::U16, 3}}}, 2,
     std::nullopt, "fill ROWS x WIDTH at the position"},
    {op::FillRows, "fill-rows", Shape::Run, 1, {}, 0, std::nullopt,
     "fill N rows from the column to the right edge; row += N"},
    {op::FillRowStep, "span-step", Shape::Fixed, 3,
     {{{"DLEFT", Type::S8, 1}, {"DRIGHT", Type::S8, 2}}}, 2, std::nullopt,
     "column += DLEFT, right edge += DRIGHT, fill one row; row += 1"},
    {op::FillRun, "fill-run", Shape::Run, 1, {}, 0, std::nullopt,
     "fill run-height rows, N dots wide; column += N"},
    {op::Skip88, "skip88", Shape::Fixed, 2, {{{"BYTE", Type::U8, 1, true}}}, 1, std::nullopt,
     "no effect"},
    {op::SetRow, "row", Shape::Fixed, 3, {{{"N", Type::U16, 1}}}, 1, std::nullopt,
     "row = page row N"},
    {op::MoveRow, "row-by", Shape::Fixed, 2, {{{"D", Type::S8, 1}}}, 1, std::nullopt, "row += D"},
    {op::SetColumn, "col", Shape::Fixed, 3, {{{"N", Type::U16, 1}}}, 1, std::nullopt,
     "column = page column N"},
    {op::MoveColumn, "col-by", Shape::Fixed, 2, {{{"D", Type::S8, 1}}}, 1, std::nullopt,
     "column += D"},
    {op::SetRightEdge, "right", Shape::Fixed, 3, {{{"N", Type::U16, 1}}}, 1, std::nullopt,
     "right edge = page column N"},
    {op::MoveRightEdge, "right-by", Shape::Fixed, 2, {{{"D", Type::S8, 1}}}, 1, std::nullopt,
     "right edge += D"},
    {op::SetRunHeight, "height", Shape::Fixed, 3, {{{"N", Type::U16, 1}}}, 1, std::nullopt,
     "run height = N"},
    {op::MoveRunHeight, "height-by", Shape::Fixed, 2, {{{"D", Type::S8, 1}}}, 1, std::nullopt,
     "run height += D"},
    {op::Skip112, "skip112", Shape::Fixed, 2, {{{"BYTE", Type::U8, 1, true}}}, 1, std::nullopt,
     "no effect"},
    {op::SetColour, "colour", Shape::Fixed, 5, {{{"WORD", Type::U32, 1, true}}}, 1, std::nullopt,
     "colour word: 0x81LL0000 grey, 0x87YYMMCC, 0x850000SS hatch,\n"
     "                                            0x86000000 hollow, 0x910000NN brush"},
    {op::SetColourAlt, "colour-alt", Shape::Fixed, 5, {{{"WORD", Type::U32, 1, true}}}, 1,
     std::nullopt, "as colour (opcode 114)"},
    {op::SetRop, "rop", Shape::Fixed, 2, {{{"ROP", Type::U8, 1, true}}}, 1, std::nullopt,
     "raster operation (ROP3)"},
    {op::SetPenStyle, "pen", Shape::Fixed, 2, {{{"STYLE", Type::U8, 1}}}, 1, std::nullopt,
     "pen style of lines"},
    {op::SetRopColour, "rop-colour", Shape::Fixed, 6,
     {{{"ROP", Type::U8, 1, true}, {"WORD", Type::U32, 2, true}}}, 2, std::nullopt,
     "raster operation, then colour"},
    {op::SetDashPhase, "dash-phase", Shape::Fixed, 3, {{{"N", Type::U16, 1}}}, 1, std::nullopt,
     "dash phase of lines"},
};
// clang-format on

const Command* ByOpcode(uint8_t opcode) {
  for (const auto& c : kCommands)
    if (c.opcode == opcode) return &c;
  return nullptr;
}

const Command* ByMnemonic(std::string_view name) {
  for (const auto& c : kCommands)
    if (c.mnemonic == name) return &c;
  return nullptr;
}

uint32_t Le(std::span<const uint8_t> b, std::size_t offset, std::size_t width) {
  uint32_t v = 0;
  for (std::size_t i = 0; i < width; ++i) v |= uint32_t(b[offset + i]) << (8 * i);
  return v;
}

std::size_t Width(Type t) {
  switch (t) {
    case Type::U8:
    case Type::S8: return 1;
    case Type::U16: return 2;
    case Type::U32: return 4;
  }
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Measures. Sizes are 64-bit: a glyph header can announce half a gigabyte.

uint64_t GlyphImageBytes(uint32_t rows, uint32_t width) {
  return uint64_t(rows) * 4 * ((width + 31) / 32);
}

uint64_t BrushDataBytes(uint8_t format) { return format == 0 ? 128 : format == 1 ? 136 : 1024; }

uint64_t ColumnDataBytes(uint8_t format, uint32_t n, bool mono) {
  if (format == 1) return (n + 7) / 8;
  return mono ? n : 4 * uint64_t(n);
}

struct BitmapLayout {
  bool measurable = true;
  uint64_t table = 0;     // colour-table bytes at the start of the payload
  uint64_t rowBytes = 0;  // bytes per pixel row (0 for depth 24)
  uint64_t rows = 0;
  uint64_t Payload() const { return table + rows * rowBytes; }
};

BitmapLayout LayoutBitmap(std::span<const uint8_t> h, bool mono) {
  const uint8_t firstBit = h[1], depth = h[2], tableFlag = h[3];
  const uint32_t srcRows = Le(h, 5, 2), srcWidth = Le(h, 7, 2);
  BitmapLayout l;
  l.rows = srcRows;
  switch (depth) {
    case 1:
      l.table = tableFlag ? 8 : 0;
      l.rowBytes = 4 * ((uint64_t(firstBit) + srcWidth + 31) / 32);
      break;
    case 4:
      l.table = 64;
      l.rowBytes = 4 * ((uint64_t(srcWidth) + 7) / 8);
      break;
    case 8:
      l.table = mono ? 0 : 1024;
      l.rowBytes = (uint64_t(srcWidth) + 3) & ~uint64_t(3);
      break;
    case 24: l.rows = 0; break;
    default:
      l.measurable = false;
      l.rows = 0;
      break;
  }
  return l;
}

}  // namespace

CommandSize MeasureCommand(std::span<const uint8_t> rest, bool mono) {
  CommandSize size;
  if (rest.empty()) return size;
  const uint8_t opcode = rest[0];
  const Command* c = ByOpcode(opcode);
  if (!c) {
    size.length = 1;
    return size;
  }
  if (c->shape == Shape::Run) {
    std::size_t n = 1;
    while (n < rest.size() && rest[n] == opcode) ++n;
    size.length = n;
    return size;
  }
  size.length = c->header;
  if (c->shape == Shape::Fixed) return size;
  if (c->shape == Shape::BrushPattern) {
    // Without its format byte a cut brush is as short as a brush can be.
    size.length += BrushDataBytes(rest.size() > 1 ? rest[1] : 0);
    return size;
  }
  if (rest.size() < c->header) return size;  // cut inside the header
  switch (c->shape) {
    case Shape::GlyphImage: size.length += GlyphImageBytes(Le(rest, 4, 2), Le(rest, 6, 2)); break;
    case Shape::ColumnData: size.length += ColumnDataBytes(rest[2], Le(rest, 3, 2), mono); break;
    case Shape::BitmapRecord: {
      const BitmapLayout l = LayoutBitmap(rest, mono);
      size.stops = !l.measurable;
      size.length += l.Payload();
      break;
    }
    default: break;
  }
  return size;
}

std::vector<DlBlock> SplitDisplayList(std::span<const uint8_t> bytes, bool mono, uint32_t tag,
                                      std::size_t maxBlock) {
  std::vector<DlBlock> blocks;
  if (maxBlock == 0) maxBlock = 1;
  auto saturatedTag = [tag](uint64_t more) {
    return uint32_t(std::min<uint64_t>(uint64_t(tag) + more, UINT32_MAX));
  };
  std::size_t start = 0, pos = 0;
  while (pos < bytes.size()) {
    const CommandSize c = MeasureCommand(bytes.subspan(pos), mono);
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
    pos = end;
  }
  if (pos > start || blocks.empty()) blocks.push_back({start, pos - start, tag});
  return blocks;
}

// ---------------------------------------------------------------------------------------------
// Assembler.

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

// Tokens of a line up to its comment. A comment starts at a '#' at the start of a token.
std::vector<std::string_view> Tokens(std::string_view line) {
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

void PutLe(std::vector<uint8_t>& out, std::size_t at, uint32_t v, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i) out[at + i] = uint8_t(v >> (8 * i));
}

// Hex bytes: "4f", "0x4f", or several pairs run together ("4f00ff").
bool ParseHexToken(std::string_view t, std::vector<uint8_t>& out) {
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
    if (hi < 0 || lo < 0) return false;
    out.push_back(uint8_t(hi << 4 | lo));
  }
  return true;
}

// Data still owed to the last command: its image, pattern, payload or column data.
struct PendingData {
  uint64_t needed = 0;     // bytes still to come
  uint64_t total = 0;      // bytes of data in all
  uint64_t rowOrigin = 0;  // image rows start this far into the data (after a colour table)
  uint64_t rowBytes = 0;   // bytes per image row; 0 = no image rows, only `bytes`
  int line = 0;
  std::string_view what;
};

class Assembler {
 public:
  Assembler(std::string_view file, bool mono, DlAssembly& out) : file_(file), out_(out) {
    out_.mono = mono;
  }

  bool Line(std::string_view line, int number) {
    line_ = number;
    const std::string_view first = FirstWord(line);
    if (pending_.needed > 0) {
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
    if (first == "text") return Text(line, first);
    const auto tokens = Tokens(line);
    if (tokens.empty()) return true;
    if (tokens[0] == "bytes") return Bytes(tokens);
    if (tokens[0] == "mode") {
      if (tokens.size() == 2 && tokens[1] == "mono")
        out_.mono = true;
      else if (tokens.size() == 2 && (tokens[1] == "colour" || tokens[1] == "color"))
        out_.mono = false;
      else
        return Fail("mode takes 'mono' or 'colour'");
      out_.modeDeclared = true;
      return true;
    }
    const Command* c = ByMnemonic(tokens[0]);
    if (!c) return Fail("unknown command '" + std::string(tokens[0]) + "' (see 'tarn5 dl --help')");
    return CommandLine(*c, tokens);
  }

  bool Finish() {
    if (pending_.needed == 0) return true;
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
    std::size_t i = std::size_t(first.data() + first.size() - line.data());
    while (i < line.size() && IsSpace(line[i])) ++i;
    if (i >= line.size() || line[i] != '"') return Fail("text takes \"STRING\" ADVANCE");
    std::string chars;
    for (++i;; ++i) {
      if (i >= line.size()) return Fail("text without its closing '\"'");
      if (line[i] == '"') break;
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
    if (*advance < -128 || *advance > 127)
      return Fail("value " + std::string(tokens[0]) + " out of range for text ADVANCE (-128..127)");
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
    if (done < pending_.rowOrigin || (done - pending_.rowOrigin) % r != 0)
      return Fail("an image row must start at a row boundary of " + std::string(pending_.what) +
                  " (" + std::to_string(r) + " bytes per row)");
    if (row.size() > r * 8)
      return Fail("image row of " + std::to_string(row.size()) + " dots is wider than the " +
                  std::to_string(r * 8) + " dots of a row");
    const std::size_t at = out_.bytes.size();
    out_.bytes.resize(at + r, 0);
    for (std::size_t i = 0; i < row.size(); ++i)
      if (row[i] == '#') out_.bytes[at + i / 8] |= uint8_t(0x80 >> (i % 8));
    pending_.needed -= r;
    return true;
  }

  bool CommandLine(const Command& c, const std::vector<std::string_view>& tokens) {
    std::vector<std::string_view> args(tokens.begin() + 1, tokens.end());
    std::optional<int64_t> res;
    if (!args.empty() && args.back().substr(0, 4) == "res=") {
      if (!c.reserved) return Fail(std::string(c.mnemonic) + " has no reserved operand");
      res = ParseNumber(args.back().substr(4));
      if (!res) return Fail("'" + std::string(args.back()) + "' is not a number");
      args.pop_back();
    }
    if (c.shape == Shape::Run) {
      if (args.size() != 1) return Fail(std::string(c.mnemonic) + " takes N");
      const auto n = ParseNumber(args[0]);
      if (!n) return Fail("'" + std::string(args[0]) + "' is not a number");
      if (*n < 1 || *n > 65535) return Fail(std::string(c.mnemonic) + " N out of range (1..65535)");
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
    out_.bytes.resize(at + c.header, 0);
    out_.bytes[at] = c.opcode;
    auto put = [&](const Operand& o, std::string_view text) {
      const auto v = ParseNumber(text);
      if (!v) return Fail("'" + std::string(text) + "' is not a number");
      const Range r = RangeOf(o.type);
      if (*v < r.min || *v > r.max)
        return Fail("value " + std::string(text) + " out of range for " + std::string(c.mnemonic) +
                    " " + std::string(o.name) + " (" + r.text + ")");
      PutLe(out_.bytes, at + o.offset, uint32_t(*v), Width(o.type));
      return true;
    };
    for (uint8_t i = 0; i < c.operandCount; ++i)
      if (!put(c.operands[i], args[i])) return false;
    if (res && !put(*c.reserved, std::to_string(*res))) return false;

    const std::span<const uint8_t> header(out_.bytes.data() + at, c.header);
    PendingData p;
    p.line = line_;
    p.what = c.mnemonic;
    switch (c.shape) {
      case Shape::GlyphImage:
        p.total = GlyphImageBytes(Le(header, 4, 2), Le(header, 6, 2));
        p.rowBytes = 4 * ((Le(header, 6, 2) + 31) / 32);
        break;
      case Shape::BrushPattern:
        p.total = BrushDataBytes(header[1]);
        p.rowBytes = header[1] <= 1 ? 4 : 0;
        p.rowOrigin = header[1] == 1 ? 8 : 0;
        break;
      case Shape::BitmapRecord: {
        const BitmapLayout l = LayoutBitmap(header, out_.mono);
        p.total = l.Payload();
        if (header[2] == 1) {
          p.rowBytes = l.rowBytes;
          p.rowOrigin = l.table;
        }
        break;
      }
      case Shape::ColumnData:
        p.total = ColumnDataBytes(header[2], Le(header, 3, 2), out_.mono);
        p.rowBytes = header[2] == 1 ? p.total : 0;
        break;
      default: break;
    }
    p.needed = p.total;
    pending_ = p;
    return true;
  }

  std::string_view file_;
  DlAssembly& out_;
  PendingData pending_;
  int line_ = 0;
};

}  // namespace

bool AssembleDisplayList(std::string_view text, std::string_view fileName, int firstLine, bool mono,
                         DlAssembly& out, std::string& error) {
  out = DlAssembly{};
  Assembler a(fileName, mono, out);
  int number = firstLine;
  std::size_t pos = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;  // a UTF-8 byte-order mark
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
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

bool Bit(std::span<const uint8_t> row, std::size_t i) { return row[i / 8] & (0x80 >> (i % 8)); }

// One image row: as '#'/'.' when the bits past `dots` are clear, else as hex.
void ImageRow(std::string& out, std::span<const uint8_t> row, std::size_t dots) {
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
  if (rowBytes == 0) return;
  for (std::size_t i = 0; i + rowBytes <= data.size(); i += rowBytes)
    ImageRow(out, data.subspan(i, rowBytes), dots);
}

void Operands(std::string& out, const Command& c, std::span<const uint8_t> b) {
  out += c.mnemonic;
  for (uint8_t i = 0; i < c.operandCount; ++i) {
    const Operand& o = c.operands[i];
    const uint32_t v = Le(b, o.offset, Width(o.type));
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
    const uint32_t v = Le(b, c.reserved->offset, Width(c.reserved->type));
    if (v) Append(out, " res=0x%" PRIX32, v);
  }
}

}  // namespace

std::string DisassembleDisplayList(std::span<const uint8_t> bytes,
                                   const DisassembleOptions& options) {
  std::string out;
  const bool mono = options.mono;
  Append(out, "# display list of %zu bytes\n", bytes.size());
  out += mono ? "mode mono\n" : "mode colour\n";
  std::size_t pos = 0;
  auto offsetComment = [&](std::size_t at) {
    if (options.offsets) Append(out, "  # @%zu", at);
    out += '\n';
  };
  while (pos < bytes.size()) {
    const std::span<const uint8_t> rest = bytes.subspan(pos);
    const uint8_t opcode = rest[0];
    const Command* c = ByOpcode(opcode);
    if (!c) {  // bytes that are no command are skipped one by one; show them together
      std::size_t n = 1;
      while (n < rest.size() && n < 16 && !ByOpcode(rest[n])) ++n;
      std::string note = "no command";
      if (options.offsets) note += " @" + std::to_string(pos);
      HexLine(out, rest.first(n), "", note.c_str());
      pos += n;
      continue;
    }
    const CommandSize size = MeasureCommand(rest, mono);
    if (size.length > rest.size()) {
      Append(out, "# cut off: %s needs %" PRIu64 " bytes, %zu left\n",
             std::string(c->mnemonic).c_str(), size.length, rest.size());
      HexLines(out, rest, 16, "");
      break;
    }
    const std::size_t at = pos;
    pos += std::size_t(size.length);
    if (c->shape == Shape::Run) {
      for (std::size_t left = std::size_t(size.length); left > 0;) {
        const std::size_t n = std::min<std::size_t>(left, 65535);
        Append(out, "%s %zu", std::string(c->mnemonic).c_str(), n);
        offsetComment(at);
        left -= n;
      }
      continue;
    }
    Operands(out, *c, rest);
    if (c->shape == Shape::BitmapRecord && size.stops) {
      Append(out, "  # depth %u cannot be measured: the interpreter drops the rest\n",
             unsigned(rest[2]));
      HexLines(out, bytes.subspan(pos), 16, "");
      break;
    }
    offsetComment(at);
    const std::span<const uint8_t> data =
        rest.subspan(c->header, std::size_t(size.length) - c->header);
    switch (c->shape) {
      case Shape::GlyphImage: {
        const uint32_t width = Le(rest, 6, 2);
        ImageRows(out, data, 4 * ((width + 31) / 32), width);
        break;
      }
      case Shape::BrushPattern:
        if (rest[1] <= 1) {
          if (rest[1] == 1) HexLine(out, data.first(8), "  ", "colour table");
          ImageRows(out, data.subspan(rest[1] == 1 ? 8 : 0), 4, 32);
        } else {
          HexLines(out, data, 32, "  ");
        }
        break;
      case Shape::BitmapRecord: {
        const BitmapLayout l = LayoutBitmap(rest, mono);
        const std::size_t table = std::size_t(l.table);
        if (table) HexLines(out, data.first(table), 16, "  ");
        const std::span<const uint8_t> rows = data.subspan(table);
        if (rest[2] == 1)
          ImageRows(out, rows, std::size_t(l.rowBytes), rest[1] + Le(rest, 7, 2));
        else if (l.rowBytes) {
          for (std::size_t i = 0; i < rows.size(); i += std::size_t(l.rowBytes))
            HexLines(out, rows.subspan(i, std::size_t(l.rowBytes)), 32, "  ");
        }
        break;
      }
      case Shape::ColumnData:
        if (rest[2] == 1 && !data.empty())
          ImageRow(out, data, Le(rest, 3, 2));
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
  for (const auto& c : kCommands) {
    std::string usage(c.mnemonic);
    if (c.shape == Shape::Run) usage += " N";
    for (uint8_t i = 0; i < c.operandCount; ++i) usage += " " + std::string(c.operands[i].name);
    if (c.reserved) usage += " [res=N]";
    if (usage.size() > 36) {
      out += "  " + usage + "\n";
      usage.clear();
    }
    Append(out, "  %-36s %3u  ", usage.c_str(), unsigned(c.opcode));
    out += c.help;
    out += '\n';
  }
  return out;
}

}  // namespace tarn5::tools
