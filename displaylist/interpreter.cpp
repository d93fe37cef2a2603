// The display-list interpreter: executes the buffer from its start to the fill count.
#include <cstring>

#include "displaylist/accumulator.h"
#include "displaylist/drawing_state.h"
#include "displaylist/glyph_brush_cache.h"
#include "displaylist/imaging_calls.h"
#include "displaylist/raster_column_run.h"
#include "include/byte_order.h"
#include "include/colour_words.h"
#include "include/display_list_ops.h"
#include "include/job_state.h"
#include "page/fill_span.h"
#include "stream/band_sink.h"

namespace tarn5 {
namespace {

// Operands are little-endian and unaligned.
inline uint16_t U16(const uint8_t* p) { return LoadLe16(p); }
inline uint32_t U32(const uint8_t* p) { return LoadLe32(p); }
inline int8_t S8(const uint8_t* p) { return int8_t(*p); }

// Commands done with are cleared in stretches of this many bytes, which the cache still holds.
constexpr std::size_t kClearStretch = std::size_t(1) << 17;

// Position and colour of the interpretation; kept in the job between passes of one page.
// All coordinates are 16-bit and wrap around.
struct Cursor {
  uint16_t row;
  uint16_t column;
  uint16_t rightEdge;
  uint16_t runHeight;
  uint16_t glyph;
  uint32_t colour;
  bool drawn;  // something may already be on the page
};

void Fill(uint16_t y, uint16_t x0, uint16_t x1, uint16_t height, const uint8_t* source) {
  SpanRecord span{};
  span.y = y;
  span.x0 = x0;
  span.x1 = x1;
  span.height = height;
  span.source = source;
  span.skew = 0;
  FillSpan(span);  // a span off the page or past the row's end is the fill's to drop or clip
}

void DrawGlyph(JobState& job, uint16_t slot, uint16_t row, uint16_t column) {
  const GlyphView glyph = GlyphInSlot(job, slot);
  if (!glyph.image) return;
  SpanRecord span{};
  span.y = row;
  span.x0 = column;
  span.x1 = uint16_t(column + glyph.width);
  span.height = glyph.rows;
  span.source = glyph.image;
  FillSpan(job, span);  // as Fill's
}

// The line may end outside the row; the position it leaves follows the column rule of 98 and
// 99 (a column not below the row width is 0), so that nothing drawn there reaches the next row.
void DrawLineTo(Cursor& at, uint16_t row, uint16_t column, uint8_t opcode) {
  LineRecord line{};
  line.x0 = at.column;
  line.y0 = at.row;
  line.x1 = column;
  line.y1 = row;
  DrawLine(line, at.colour, opcode);
}

void KeepStop(JobState& job, InterpretEnd end, std::size_t offset, uint8_t opcode) {
  job.LastStopEnd = uint8_t(end);
  job.LastStopOffset = uint32_t(offset);
  job.LastStopOpcode = opcode;
}

void ChooseColour(uint32_t colour) {
  SetColour(colour);
  SetRop(Job().CurrentRop, colour);
}

// `leaveDrawing`: the last run of raster columns may still be drawing on the job's workers
// when this returns.
void Interpret(int16_t rowOrigin, int16_t columnOrigin, bool leaveDrawing) {
  JobState& job = Job();
  uint8_t* const buffer = job.DisplayList;
  // What an earlier interpretation left drawing is finished before this one changes anything.
  AwaitJobWorkers(job);
  if (!buffer) return;

  const uint16_t originRow = uint16_t(rowOrigin);
  const uint16_t originColumn = uint16_t(columnOrigin);
  Cursor at;
  if (job.ResumePending) {
    // The brush tiles and the raster operation chosen in the earlier pass are still in force.
    at = {job.ResumeRow,
          job.ResumeColumn,
          job.ResumeRightEdge,
          job.ResumeRunHeight,
          job.ResumeGlyph,
          job.ResumeColour,
          true};
    job.ResumePending = 0;
  } else {
    at = {originRow, originColumn, originColumn, originRow, 0, kColourBlack, false};
    job.PenStyle = 0;
    SetColour(kColourBlack);
    SetRop(0x88, kColourBlack);
  }

  // Columns are 16-bit; a row wider than that has every column inside it.
  const uint32_t rowWidth = uint32_t(job.BytesPerRow) * 8;
  const bool mono = IsMono(job);
  const std::size_t end = job.FillCount < kDisplayListBytes ? job.FillCount : kDisplayListBytes;

  KeepStop(job, InterpretEnd::Complete, 0, 0);
  std::size_t pos = 0;
  // The buffer is cleared as the commands are done with, a stretch at a time just behind the
  // read position, while those bytes are still in the cache; runs of raster columns clear their
  // own bytes as they gather them.
  std::size_t cleared = 0;
  bool drawing = false;  // a run of raster columns is being drawn on the workers
  while (pos < end) {
    if (drawing) {
      AwaitJobWorkers(job);
      drawing = false;
    }
    if (pos - cleared >= kClearStretch) {
      std::memset(buffer + cleared, 0, pos - cleared);
      cleared = pos;
    }
    uint8_t* const p = buffer + pos;
    const CommandSize size = MeasureCommand({p, end - pos}, mono);
    // A command cut off by the end of the data is dropped; a bitmap that cannot be measured
    // leaves no way to find the next command. Either way the rest of the buffer goes.
    if (size.fit != CommandFit::Whole) {
      KeepStop(job,
               size.fit == CommandFit::CutOff ? InterpretEnd::CommandCutOff
                                              : InterpretEnd::BitmapUnmeasurable,
               pos, p[0]);
      break;
    }
    const std::size_t length = std::size_t(size.length);
    pos += length;

    switch (p[0]) {
      case op::GlyphDownload: {
        const uint16_t slot = U16(p + 2);
        if (slot >= kGlyphSlots) break;
        StoreGlyph(slot, U16(p + 4), U16(p + 6), {p + 8, length - 8});
        at.glyph = slot;
        break;
      }
      case op::BrushDownload: StoreBrush(p[2], p[1], {p + 6, length - 6}); break;
      case op::Bitmap:
        // The bitmap drawing finds its position where a later pass would resume.
        job.ResumeRow = at.row;
        job.ResumeColumn = at.column;
        at.drawn = true;
        DrawBitmapRecord({p, length});
        break;
      case op::RasterColumn: {
        // Columns sent side by side are drawn together, a word of dots at a time.
        const std::size_t start = pos - length;
        const DrawnColumns run = DrawRasterColumns(at.row, at.column, buffer, start, end, mono);
        if (run.cleared) {
          std::memset(buffer + cleared, 0, start - cleared);
          cleared = run.next;
        }
        pos = run.next;
        drawing = run.drawing;
        break;
      }

      case op::GlyphDraw: {
        const uint16_t slot = U16(p + 1);
        if (slot >= kGlyphSlots) break;
        at.drawn = true;
        DrawGlyph(job, slot, at.row, at.column);
        at.glyph = slot;
        break;
      }
      case op::GlyphStepDraw: {
        const uint16_t slot = U16(p + 3);
        if (slot >= kGlyphSlots) break;
        at.row = uint16_t(at.row + S8(p + 5));
        at.column = uint16_t(at.column + S8(p + 6));
        at.drawn = true;
        DrawGlyph(job, slot, at.row, at.column);
        at.glyph = slot;
        break;
      }
      case op::GlyphDrawStep:
        at.drawn = true;
        DrawGlyph(job, at.glyph, at.row, at.column);
        at.row = uint16_t(at.row + S8(p + 2));
        at.column = uint16_t(at.column + S8(p + 3));
        break;

      case op::LineTo: {
        const uint16_t row = uint16_t(originRow + U16(p + 1));
        const uint16_t column = uint16_t(originColumn + U16(p + 3));
        at.drawn = true;
        DrawLineTo(at, row, column, op::LineTo);
        at.row = row;
        at.column = column < rowWidth ? column : 0;
        break;
      }
      case op::LineBy: {
        const uint16_t row = uint16_t(at.row + S8(p + 1));
        const uint16_t column = uint16_t(at.column + S8(p + 2));
        at.drawn = true;
        DrawLineTo(at, row, column, op::LineBy);
        at.row = row;
        at.column = column < rowWidth ? column : 0;
        break;
      }
      case op::LineToStay: {
        const uint16_t column = uint16_t(originColumn + U16(p + 1));
        const uint16_t row = uint16_t(originRow + U16(p + 3));
        at.drawn = true;
        DrawLineTo(at, row, column, op::LineToStay);
        break;
      }

      case op::FillSmall:
        at.drawn = true;
        Fill(at.row, at.column, uint16_t(at.column + p[2]), p[1], nullptr);
        break;
      case op::FillRect:
        // A white rectangle before anything is drawn is the front end clearing a page that
        // is blank already: drawing it would only commit memory and send blank bands.
        if (job.CurrentRop == 0xF0 && at.colour == kColourWhite && !at.drawn) break;
        at.drawn = true;
        Fill(at.row, at.column, uint16_t(at.column + U16(p + 3)), U16(p + 1), nullptr);
        break;
      case op::FillRows:
        at.drawn = true;
        Fill(at.row, at.column, at.rightEdge, uint16_t(length), nullptr);
        at.row = uint16_t(at.row + length);
        break;
      case op::FillRowStep:
        at.column = uint16_t(at.column + S8(p + 1));
        at.rightEdge = uint16_t(at.rightEdge + S8(p + 2));
        at.drawn = true;
        Fill(at.row, at.column, at.rightEdge, 1, nullptr);
        at.row = uint16_t(at.row + 1);
        break;
      case op::FillRun:
        at.drawn = true;
        Fill(at.row, at.column, uint16_t(at.column + length), at.runHeight, nullptr);
        at.column = uint16_t(at.column + length);
        break;

      case op::SetRow: at.row = uint16_t(originRow + U16(p + 1)); break;
      case op::MoveRow: at.row = uint16_t(at.row + S8(p + 1)); break;
      case op::SetColumn:
        at.column = uint16_t(originColumn + U16(p + 1));
        if (at.column >= rowWidth) at.column = 0;
        break;
      case op::MoveColumn:
        at.column = uint16_t(at.column + S8(p + 1));
        if (at.column >= rowWidth) at.column = 0;
        break;
      case op::SetRightEdge:
        at.rightEdge = uint16_t(originColumn + U16(p + 1));
        if (at.rightEdge >= rowWidth) at.rightEdge = 0;
        break;
      case op::MoveRightEdge:
        at.rightEdge = uint16_t(at.rightEdge + S8(p + 1));
        if (at.rightEdge >= rowWidth) at.rightEdge = 0;
        break;
      case op::SetRunHeight: at.runHeight = U16(p + 1); break;
      case op::MoveRunHeight: at.runHeight = uint16_t(at.runHeight + S8(p + 1)); break;

      case op::SetColour:
      case op::SetColourAlt:
        at.colour = U32(p + 1);
        ChooseColour(at.colour);
        break;
      case op::SetRop: SetRop(p[1], at.colour); break;
      case op::SetPenStyle: job.PenStyle = p[1]; break;
      case op::SetRopColour:
        job.CurrentRop = p[1];
        at.colour = U32(p + 2);
        ChooseColour(at.colour);
        break;
      case op::SetDashPhase: job.DashPhase = U16(p + 1); break;

      default:  // 88, 112 and the bytes that are no command
        break;
    }
  }

  job.ResumeRow = at.row;
  job.ResumeColumn = at.column;
  job.ResumeRightEdge = at.rightEdge;
  job.ResumeRunHeight = at.runHeight;
  job.ResumeGlyph = at.glyph;
  job.ResumeColour = at.colour;
  // Only the part that was filled is cleared, so the buffer never needs clearing whole; what
  // the loop did not reach (after a command that ended it) goes too.
  std::memset(buffer + cleared, 0, end - cleared);
  if (drawing && !leaveDrawing) AwaitJobWorkers(job);
}

}  // namespace

void InterpretDisplayList(int16_t rowOrigin, int16_t columnOrigin) {
  Interpret(rowOrigin, columnOrigin, false);
}

void InterpretBeforeNextBlock(int16_t rowOrigin, int16_t columnOrigin) {
  Interpret(rowOrigin, columnOrigin, true);
}

InterpretStop LastInterpretStop() {
  const JobState& job = Job();
  return {InterpretEnd(job.LastStopEnd), job.LastStopOffset, job.LastStopOpcode};
}

}  // namespace tarn5
