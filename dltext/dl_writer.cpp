/*
 * Builds a display list in one growing byte vector, beside an ascending list of the offsets at
 * which its commands start. Commands of fixed size go through Begin and the little-endian operand
 * helpers, repeated one-byte fills through Run, and commands with data through WithData, which
 * measures before it appends. Take hands finished blocks out from the front and shifts the
 * remaining offsets. Each path that appends has to keep the bytes, the offsets and the open run in
 * step, because Take searches the offsets to find where it may cut.
 */
#include "dltext/dl_writer.h"

#include <algorithm>

#include "displaylist/accumulator.h"
#include "include/display_list_ops.h"

namespace tarn5::tools {

namespace {
constexpr uint16_t kGlyphSlots = 4096;
}  // namespace

// The kind of job is kept. The open run has to end here, or a following run of the same opcode
// would add bytes without recording a start.
void DisplayListWriter::Clear() {
  bytes_.clear();
  starts_.clear();
  openRun_ = 0;
}

// The blocks hold offsets into the current bytes, so they go stale once a Take call removes bytes
// from the front.
std::vector<DlBlock> DisplayListWriter::Blocks(uint32_t tag, std::size_t maxBlock) const {
  return SplitDisplayList(bytes_, mono_, tag, maxBlock);
}

std::vector<DisplayListWriter::OwnedBlock> DisplayListWriter::TakeFullBlocks(uint32_t tag,
                                                                             std::size_t maxBlock) {
  return Take(false, tag, maxBlock);
}

std::vector<DisplayListWriter::OwnedBlock> DisplayListWriter::TakeAllBlocks(uint32_t tag,
                                                                            std::size_t maxBlock) {
  return Take(true, tag, maxBlock);
}

// The cutting is greedy from the start of the list, so cutting again from a block boundary
// gives the same blocks; a cut is only made where a command starts, so that what stays
// measures from its first byte.
std::vector<DisplayListWriter::OwnedBlock> DisplayListWriter::Take(bool all, uint32_t tag,
                                                                   std::size_t maxBlock) {
  std::vector<OwnedBlock> taken;
  // An empty list gives no blocks here, although the splitter would give one empty block. Unless
  // everything is wanted, a list that fits in one block stays, since later commands may still join
  // that block.
  if (bytes_.empty() || (!all && bytes_.size() <= maxBlock)) return taken;
  const std::vector<DlBlock> blocks = Blocks(tag, maxBlock);
  std::size_t count = all ? blocks.size() : 0, cut = all ? bytes_.size() : 0;
  // The last block is left out because it can still grow, and the furthest block end that is also
  // a command start wins. If blocks end at 60000, 125535 and 160000 and one command fills 60000 to
  // 160000, only 60000 is a start: one block is taken and both pieces of the long command stay
  // together.
  for (std::size_t i = 0; !all && i + 1 < blocks.size(); ++i) {
    const std::size_t end = blocks[i].offset + blocks[i].length;
    if (std::binary_search(starts_.begin(), starts_.end(), end)) {
      count = i + 1;
      cut = end;
    }
  }
  for (std::size_t i = 0; i < count; ++i) {
    // The bytes are copied because BlockBytes is a view into the vector that the erase below
    // shortens.
    const auto piece = BlockBytes(blocks[i]);
    taken.push_back({std::vector<uint8_t>(piece.begin(), piece.end()), blocks[i].tag});
  }
  bytes_.erase(bytes_.begin(), bytes_.begin() + std::ptrdiff_t(cut));
  // Starts before the cut leave with their bytes and the others move down by it: starts 0, 40 and
  // 100 with a cut at 40 become 0 and 60.
  const auto kept = std::lower_bound(starts_.begin(), starts_.end(), cut);
  starts_.erase(starts_.begin(), kept);
  for (std::size_t& start : starts_) start -= cut;
  // With nothing left, the next run must record its own start. Otherwise the last command is still
  // here with its start, so an open run may go on growing.
  if (bytes_.empty()) openRun_ = 0;
  return taken;
}

// The start is recorded before the opcode is appended, so that it points at the opcode. The caller
// must append all the operands before it begins another command.
void DisplayListWriter::Begin(uint8_t opcode) {
  starts_.push_back(bytes_.size());
  bytes_.push_back(opcode);
  openRun_ = 0;
}

void DisplayListWriter::U16(uint16_t v) {
  bytes_.push_back(uint8_t(v));
  bytes_.push_back(uint8_t(v >> 8));
}

void DisplayListWriter::U32(uint32_t v) {
  for (int i = 0; i < 4; ++i) bytes_.push_back(uint8_t(v >> (8 * i)));
}

// Consecutive bytes of 85 (or of 87) are one command, so a run right after a run of the same
// opcode extends it rather than starting a command of its own.
void DisplayListWriter::Run(uint8_t opcode, uint16_t count) {
  // A zero count must not record a start: there would be no bytes behind it, and the next command
  // would record the same offset again.
  if (count == 0) return;
  // FillRows(3) followed by FillRows(2) leaves five opcode bytes and one start.
  if (openRun_ != opcode) starts_.push_back(bytes_.size());
  bytes_.insert(bytes_.end(), count, opcode);
  openRun_ = opcode;
}

// The members are touched only after both checks pass, so a refused call leaves the list as it
// was, including a run that can still be extended.
bool DisplayListWriter::WithData(std::span<const uint8_t> header, std::span<const uint8_t> data) {
  // The interpreter's own measure decides what the command owes; the writer only agrees.
  std::vector<uint8_t> probe(header.begin(), header.end());
  probe.insert(probe.end(), data.begin(), data.end());
  const ::tarn5::CommandSize size = ::tarn5::MeasureCommand(probe, mono_);
  // Data that is too short fails the fit, and data that is too long fails the length comparison;
  // surplus bytes would otherwise be read as further commands.
  if (size.fit != CommandFit::Whole || size.length != probe.size()) return false;
  // The pieces of a longer command would each find the buffer too full and have it
  // interpreted, cutting the command in two.
  if (probe.size() >= kEarlyInterpretLimit) return false;
  starts_.push_back(bytes_.size());
  bytes_.insert(bytes_.end(), probe.begin(), probe.end());
  openRun_ = 0;
  return true;
}

void DisplayListWriter::SetRow(uint16_t row) {
  Begin(op::SetRow);
  U16(row);
}
// A negative step is stored as its two's complement byte, so -1 becomes 0xFF.
void DisplayListWriter::MoveRow(int8_t step) {
  Begin(op::MoveRow);
  S8(step);
}
void DisplayListWriter::SetColumn(uint16_t column) {
  Begin(op::SetColumn);
  U16(column);
}
void DisplayListWriter::MoveColumn(int8_t step) {
  Begin(op::MoveColumn);
  S8(step);
}
void DisplayListWriter::SetRightEdge(uint16_t column) {
  Begin(op::SetRightEdge);
  U16(column);
}
void DisplayListWriter::MoveRightEdge(int8_t step) {
  Begin(op::MoveRightEdge);
  S8(step);
}
void DisplayListWriter::SetRunHeight(uint16_t rows) {
  Begin(op::SetRunHeight);
  U16(rows);
}
void DisplayListWriter::MoveRunHeight(int8_t step) {
  Begin(op::MoveRunHeight);
  S8(step);
}

void DisplayListWriter::FillRect(uint16_t rows, uint16_t width) {
  Begin(op::FillRect);
  U16(rows);
  U16(width);
}
void DisplayListWriter::FillSmall(uint8_t rows, uint8_t width) {
  Begin(op::FillSmall);
  U8(rows);
  U8(width);
}
// The count is not an operand: it is the number of times the opcode byte is repeated, so each row
// costs one byte.
void DisplayListWriter::FillRows(uint16_t count) { Run(op::FillRows, count); }
void DisplayListWriter::FillRowStep(int8_t leftStep, int8_t rightStep) {
  Begin(op::FillRowStep);
  S8(leftStep);
  S8(rightStep);
}
void DisplayListWriter::FillRun(uint16_t width) { Run(op::FillRun, width); }

bool DisplayListWriter::GlyphDownload(uint16_t slot, uint16_t rows, uint16_t width,
                                      std::span<const uint8_t> image) {
  // The slot is checked here, while the image size is left to WithData. A glyph of 10 rows and 33
  // dots needs two words a row, so 80 bytes of image after the 8 of the header.
  if (slot >= kGlyphSlots) return false;
  const uint8_t header[8] = {op::GlyphDownload, 0,
                             uint8_t(slot),     uint8_t(slot >> 8),
                             uint8_t(rows),     uint8_t(rows >> 8),
                             uint8_t(width),    uint8_t(width >> 8)};
  return WithData(header, image);
}
bool DisplayListWriter::GlyphDraw(uint16_t slot) {
  if (slot >= kGlyphSlots) return false;
  Begin(op::GlyphDraw);
  U16(slot);
  return true;
}
bool DisplayListWriter::GlyphStepDraw(uint16_t slot, int8_t rowStep, int8_t columnStep) {
  // The check comes before Begin, so a refused slot leaves no half-written command behind.
  if (slot >= kGlyphSlots) return false;
  Begin(op::GlyphStepDraw);
  U16(0);
  U16(slot);
  S8(rowStep);
  S8(columnStep);
  return true;
}
void DisplayListWriter::GlyphDrawStep(int8_t rowStep, int8_t columnStep) {
  Begin(op::GlyphDrawStep);
  U8(0);
  S8(rowStep);
  S8(columnStep);
}

void DisplayListWriter::SetColour(uint32_t colourWord) {
  Begin(op::SetColour);
  U32(colourWord);
}
void DisplayListWriter::SetColourAlt(uint32_t colourWord) {
  Begin(op::SetColourAlt);
  U32(colourWord);
}
void DisplayListWriter::SetRop(uint8_t rop) {
  Begin(op::SetRop);
  U8(rop);
}
void DisplayListWriter::SetRopColour(uint8_t rop, uint32_t colourWord) {
  Begin(op::SetRopColour);
  U8(rop);
  U32(colourWord);
}
bool DisplayListWriter::BrushDownload(uint8_t slot, uint8_t format,
                                      std::span<const uint8_t> pattern) {
  // The format goes before the slot in the bytes, the reverse of the parameter order.
  const uint8_t header[6] = {op::BrushDownload, format, slot, 0, 0, 0};
  return WithData(header, pattern);
}

void DisplayListWriter::LineTo(uint16_t row, uint16_t column) {
  Begin(op::LineTo);
  U16(row);
  U16(column);
}
void DisplayListWriter::LineBy(int8_t rowStep, int8_t columnStep) {
  Begin(op::LineBy);
  S8(rowStep);
  S8(columnStep);
}
// The front end encodes this one column first.
void DisplayListWriter::LineToStay(uint16_t row, uint16_t column) {
  Begin(op::LineToStay);
  U16(column);
  U16(row);
}
void DisplayListWriter::SetPenStyle(uint8_t style) {
  Begin(op::SetPenStyle);
  U8(style);
}
void DisplayListWriter::SetDashPhase(uint16_t phase) {
  Begin(op::SetDashPhase);
  U16(phase);
}

bool DisplayListWriter::RasterColumn(uint8_t format, uint16_t n, uint16_t m,
                                     std::span<const uint8_t> data) {
  const uint8_t header[7] = {op::RasterColumn, 0,          format,         uint8_t(n),
                             uint8_t(n >> 8),  uint8_t(m), uint8_t(m >> 8)};
  return WithData(header, data);
}

bool DisplayListWriter::RasterColumnSamples(uint16_t m, std::span<const uint8_t> samples) {
  if (mono_) {
    // The limit is checked before the cast to 16 bits, which would turn 65536 samples into 0.
    if (samples.size() > 0xFFFF) return false;
    return RasterColumn(2, uint16_t(samples.size()), m, samples);
  }
  if (samples.size() % 4 != 0 || samples.size() > 0xFFFF) return false;
  // In a colour job the span's byte count is already four times the number of dots, so it serves
  // as n. For 100 dots the span has 400 bytes, n is 400, and the data is 1600 bytes, of which the
  // last 1200 stay zero.
  std::vector<uint8_t> data(4 * samples.size(), 0);
  std::copy(samples.begin(), samples.end(), data.begin());
  return RasterColumn(2, uint16_t(samples.size()), m, data);
}

bool DisplayListWriter::Bitmap(const BitmapHeader& h, std::span<const uint8_t> payload) {
  // The fields are written byte by byte, so neither the padding of the struct nor the byte order
  // of the host reaches the list.
  const uint8_t header[kBitmapHeaderBytes] = {op::Bitmap,
                                              h.firstBit,
                                              h.depth,
                                              h.colourTable,
                                              h.flags,
                                              uint8_t(h.sourceRows),
                                              uint8_t(h.sourceRows >> 8),
                                              uint8_t(h.sourceWidth),
                                              uint8_t(h.sourceWidth >> 8),
                                              uint8_t(h.targetRows),
                                              uint8_t(h.targetRows >> 8),
                                              uint8_t(h.targetWidth),
                                              uint8_t(h.targetWidth >> 8)};
  return WithData(header, payload);
}

void DisplayListWriter::Skip88(uint8_t ignored) {
  // The ignored byte still has to be written, or the next command's opcode would be taken for it.
  Begin(op::Skip88);
  U8(ignored);
}
void DisplayListWriter::Skip112(uint8_t ignored) {
  Begin(op::Skip112);
  U8(ignored);
}

}  // namespace tarn5::tools
