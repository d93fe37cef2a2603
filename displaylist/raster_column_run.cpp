#include "displaylist/raster_column_run.h"

#include <cstring>

#include "displaylist/imaging_calls.h"
#include "include/byte_order.h"
#include "include/display_list_ops.h"
#include "include/job_state.h"
#include "page/fill_span.h"
#include "page/plane_gate.h"
#include "platform/heap.h"
#include "raster/rop_eval.h"
#include "raster/rop_tables.h"
#include "stream/band_sink.h"

namespace tarn5 {
namespace {

constexpr int kWordDots = 32;
// The colour planes read their tone tiles at the 16-row phase, as a fill does.
constexpr unsigned kTonePhase = 16;
// Columns gathered into one pass, and the words they can span.
constexpr int kMaxRun = 512;
constexpr uint32_t kFetchAhead = 16;
constexpr int kMaxWords = kMaxRun / kWordDots + 1;

// a[r] bit 31 - c becomes a[c] bit 31 - r.
void Transpose32(uint32_t (&a)[32]) {
  uint32_t m = 0x0000FFFFu;
  for (int j = 16; j != 0; j >>= 1, m ^= m << j)
    for (int k = 0; k < 32; k = ((k | j) + 1) & ~j) {
      const uint32_t t = (a[k] ^ (a[k | j] >> j)) & m;
      a[k] ^= t;
      a[k | j] ^= t << j;
    }
}

// What one column command draws: the planes, in drawing order, and the dots of each.
struct ColumnShape {
  uint8_t format;
  uint16_t n, m;
  uint16_t dots;  // dots drawn per plane; 0: nothing
  int planes;     // how many of kPlaneOrder
};
constexpr int kPlaneOrder[4] = {0, 3, 2, 1};  // sample bytes 0 to 3

ColumnShape ShapeOf(const uint8_t* p, bool mono) {
  ColumnShape s{p[2], LoadLe16(p + 3), LoadLe16(p + 5), 0, 1};
  if (s.format == 1) {
    // The data carry n dots; a column asking for more draws only those.
    s.dots = s.m < s.n ? s.m : s.n;
  } else if (mono) {
    s.dots = s.n ? s.m : 0;
  } else {
    // Four-byte samples, n / 4 of them for each plane: without one there is nothing to draw.
    s.dots = s.n / 4 ? s.m : 0;
    s.planes = 4;
  }
  return s;
}

// The bits plane kPlaneOrder[b] receives from the command at p, into `bits` (ceil(dots / 8)
// bytes, the rest left as it is).
void ColumnBits(const JobState& job, const uint8_t* p, std::size_t length, const ColumnShape& s,
                bool mono, int b, uint16_t row, uint16_t column, uint8_t* bits) {
  const uint8_t* data = p + 7;
  const std::size_t dataBytes = length - 7;
  if (s.format == 1) {
    std::memcpy(bits, data, (std::size_t(s.dots) + 7) / 8);
    return;
  }
  if (mono) {
    HalftoneColumnOf(job, row, column, s.n, s.m, {data, dataBytes}, bits);
    return;
  }
  HalftoneColumnOf(job, row, column, uint16_t(s.n / 4), s.m, {data + b, dataBytes - std::size_t(b)},
                   bits);
}

void DrawOneColumn(uint16_t row, uint16_t column, const uint8_t* p, std::size_t length,
                   const ColumnShape& s, bool mono) {
  if (!s.dots) return;
  if (s.format == 1) {
    WriteColumn(row, column, s.dots, p + 7, 0);
    return;
  }
  uint8_t bits[8192];  // ceil(65535 / 8) bytes: any m fits
  for (int b = 0; b < s.planes; ++b) {
    ColumnBits(Job(), p, length, s, mono, b, row, column, bits);
    WriteColumn(row, column, s.dots, bits, mono ? 0 : kPlaneOrder[b]);
  }
}

// A run's pass over one plane, as WriteColumnWords sets it up: what each group of 32-row
// blocks needs, none of it the job's.
struct ColumnPass {
  RopMux mux;
  const PatternTile* tile;  // null: the code reads no brush
  unsigned phaseRows;
  const uint16_t* columns;
  int count;
  const uint32_t* words;
  uint32_t leftWord;
  int spanned;
  uint32_t masks[kMaxWords];
  std::size_t stride;
  uint8_t* leftOfFirst;  // the first row's word leftWord
  uint32_t startRow, first, kFirst, kLast;
  uint32_t blocksPerGroup;
};

// Blocks of a run drawn on one thread, and how many dots a run must have to be shared out.
constexpr uint32_t kBlocksPerGroup = 8;
constexpr uint64_t kDotsWorthSharing = 1u << 16;

// Dot k of the columns lies in row startRow - k; 32 of them at a time are turned into the
// 32 rows' words of the columns' bits, and each row's words are drawn side by side. Group g
// draws blocksPerGroup blocks from block g * blocksPerGroup on.
void DrawColumnGroups(void* context, uint32_t group) {
  const ColumnPass& c = *static_cast<const ColumnPass*>(context);
  const uint32_t from = (c.kFirst & ~31u) + 32 * c.blocksPerGroup * group;
  for (uint32_t k0 = from; k0 <= c.kLast && k0 < from + 32 * c.blocksPerGroup; k0 += 32) {
    // Every word between the run's first and last holds 32 of its columns; only those two
    // may have dots of no column.
    uint32_t block[kMaxWords][32];
    std::memset(block[0], 0, sizeof block[0]);
    std::memset(block[c.spanned - 1], 0, sizeof block[0]);
    const uint32_t* dotsOfBlock = c.words + std::size_t(k0 / 32) * std::size_t(c.count);
    for (int i = 0; i < c.count; ++i) {
      const uint32_t w = c.columns[i] / kWordDots - c.leftWord;
      if (int(w) < c.spanned) block[w][c.columns[i] % kWordDots] = dotsOfBlock[i];
    }
    for (int w = 0; w < c.spanned; ++w) Transpose32(block[w]);
    for (uint32_t j = 0; j < 32; ++j) {
      const uint32_t k = k0 + j;
      if (k < c.kFirst) continue;
      if (k > c.kLast) break;
      const uint32_t row = c.startRow - k;
      uint8_t* dest = c.leftOfFirst + std::size_t(row - c.first) * c.stride;
      // The walk goes up the page a plane row at a time: ask for the rows ahead early.
      if (row >= c.first + kFetchAhead) __builtin_prefetch(dest - kFetchAhead * c.stride, 1);
      for (int w = 0; w < c.spanned; ++w, dest += 4) {
        const uint32_t d = LoadBe32(dest);
        const uint32_t p =
            c.tile ? TileWord(*c.tile, row % c.phaseRows, (c.leftWord + uint32_t(w)) % 3) : 0u;
        const uint32_t result = c.mux.Eval<uint32_t>(block[w][j], p, d);
        StoreBe32(dest, (d & ~c.masks[w]) | (result & c.masks[w]));
      }
    }
  }
}

// The bits of column i of a run for one plane, gathered into the run's words.
struct ColumnGather {
  const JobState* job;
  const uint8_t* const* commands;
  const std::size_t* lengths;
  const uint16_t* columns;
  const ColumnShape* shape;
  bool mono;
  int plane;  // b: kPlaneOrder[b] is the plane
  uint16_t row;
  int count;
  std::size_t blocks;
  uint32_t* words;
};

// Columns gathered on one thread: a cache line of words, so that the words each thread writes of a
// block's row of words are its own cache lines.
constexpr uint32_t kColumnsPerGroup = 16;

// Gathers columns group * kColumnsPerGroup onwards.
void GatherColumns(void* context, uint32_t group) {
  const ColumnGather& g = *static_cast<const ColumnGather*>(context);
  uint8_t bits[8192 + 4];  // ceil(65535 / 8) bytes and a word past them
  const std::size_t used = (std::size_t(g.shape->dots) + 7) / 8;
  const uint32_t end = (group + 1) * kColumnsPerGroup < uint32_t(g.count)
                           ? (group + 1) * kColumnsPerGroup
                           : uint32_t(g.count);
  for (uint32_t i = group * kColumnsPerGroup; i < end; ++i) {
    ColumnBits(*g.job, g.commands[i], g.lengths[i], *g.shape, g.mono, g.plane, g.row, g.columns[i],
               bits);
    std::memset(bits + used, 0, 4);
    for (std::size_t k = 0; k < g.blocks; ++k)
      g.words[k * std::size_t(g.count) + i] = LoadBe32(bits + 4 * k);
  }
}

}  // namespace

PlaneTile TileOfPlane(const JobState& job, int plane) {
  static constexpr PatternTile kNoInk{};
  if (IsMono(job)) return {job.KTile, kTileSize};
  const PatternTile* noInk = job.ToneTiles[0] ? job.ToneTiles[0] : &kNoInk;
  if (plane == 0) {
    if (job.KTile) return {job.KTile, kTileSize};
    if (job.SpecialTile) return {job.SpecialTile, kTileSize};
    return {noInk, kTonePhase};
  }
  if (job.KTile) return {noInk, kTonePhase};
  return {plane == 1 ? job.CTile : plane == 2 ? job.MTile : job.YTile, kTonePhase};
}

namespace {

// Sets up the pass of WriteColumnWords over the plane, its rows opened; false when it draws
// nothing. `share`: in groups of a few blocks, to be shared out.
bool PrepareColumnPass(JobState& job, uint16_t startRow, const uint16_t* columns, int count,
                       uint16_t m, const uint32_t* words, int plane, bool share, ColumnPass& pass) {
  if (m == 0 || count <= 0 || count > kMaxRun || job.RowsPerChunk == 0 || job.RowsPerPage == 0)
    return false;
  if (plane < 0 || plane >= PlaneCount(job)) return false;
  const int32_t lowest = int32_t(startRow) - int32_t(m) + 1;
  const uint32_t first = lowest < 0 ? 0u : uint32_t(lowest);
  const uint32_t last = startRow < job.RowsPerPage ? startRow : job.RowsPerPage - 1u;
  if (first > last) return false;

  // The words the columns lie in, from the left; words at or past the row's end are left out.
  const uint32_t rowWords = job.BytesPerRow / 4u;
  const uint32_t leftWord = columns[count - 1] / kWordDots;
  if (leftWord >= rowWords) return false;
  const uint32_t rightWord =
      columns[0] / kWordDots < rowWords ? columns[0] / kWordDots : rowWords - 1;
  const int spanned = int(rightWord - leftWord) + 1;
  uint32_t masks[kMaxWords] = {};
  for (int i = 0; i < count; ++i) {
    const uint32_t w = columns[i] / kWordDots - leftWord;
    if (int(w) < spanned) masks[w] |= 0x80000000u >> (columns[i] % kWordDots);
  }
  uint8_t* rows = OpenPlaneRows(job, plane, first, last);
  if (!rows) return false;

  const uint8_t ink = JobRop(job).InkCode;
  const PlaneTile brush = TileOfPlane(job, plane);
  pass = {RopMux::For(ink),
          RopUsesPattern(ink) ? brush.tile : nullptr,
          brush.phaseRows,
          columns,
          count,
          words,
          leftWord,
          spanned,
          {},
          PlaneStride(job),
          rows + 4 * std::size_t(leftWord),
          startRow,
          first,
          startRow - last,
          startRow - first,
          0};
  std::memcpy(pass.masks, masks, sizeof masks);
  // Groups of blocks of 32 rows each, to be drawn side by side; the groups' rows are disjoint.
  const uint32_t blocks = pass.kLast / 32 - pass.kFirst / 32 + 1;
  pass.blocksPerGroup = share ? kBlocksPerGroup : blocks;
  return true;
}

uint32_t GroupsOf(const ColumnPass& pass) {
  const uint32_t blocks = pass.kLast / 32 - pass.kFirst / 32 + 1;
  return (blocks + pass.blocksPerGroup - 1) / pass.blocksPerGroup;
}

}  // namespace

void WriteColumnWords(uint16_t startRow, const uint16_t* columns, int count, uint16_t m,
                      const uint32_t* words, int plane) {
  ColumnPass pass;
  if (!PrepareColumnPass(Job(), startRow, columns, count, m, words, plane, false, pass)) return;
  DrawColumnGroups(&pass, 0);
}

namespace {

// A run of columns in all its planes at once on the job's workers: every plane's columns
// halftoned side by side, then every plane's rows drawn side by side (the planes' memory is
// apart). Two rounds of parts for the run, rather than two for each plane, keep the workers
// busy. False, with nothing drawn, when the memory for all planes' words cannot be had.
bool DrawRunOnWorkers(JobState& job, uint16_t row, const uint8_t* const* commands,
                      const std::size_t* lengths, const uint16_t* columns, int count,
                      const ColumnShape& shape, bool mono) {
  const std::size_t blocks = (std::size_t(shape.dots) + 31) / 32;
  const std::size_t planeWords = blocks * std::size_t(count);
  // Every word of it is written before it is read.
  auto* words = reinterpret_cast<uint32_t*>(
      JobWorkerScratch(job, planeWords * std::size_t(shape.planes) * sizeof(uint32_t)));
  if (!words) return false;
  struct AllPlanes {
    ColumnGather gathers[kPlaneCount];
    ColumnPass passes[kPlaneCount];
    uint32_t gatherGroups;            // parts of each plane's gathering
    uint32_t first[kPlaneCount + 1];  // each plane's first part of the drawing
  } all{};
  const uint32_t groups = (uint32_t(count) + kColumnsPerGroup - 1) / kColumnsPerGroup;
  all.gatherGroups = groups;
  for (int b = 0; b < shape.planes; ++b)
    all.gathers[b] = {&job,
                      commands,
                      lengths,
                      columns,
                      &shape,
                      mono,
                      b,
                      row,
                      count,
                      blocks,
                      words + planeWords * std::size_t(b)};
  RunOnJobWorkers(
      job, groups * uint32_t(shape.planes),
      [](void* context, uint32_t part) {
        auto& a = *static_cast<AllPlanes*>(context);
        GatherColumns(&a.gathers[part / a.gatherGroups], part % a.gatherGroups);
      },
      &all);
  uint32_t parts = 0;
  for (int b = 0; b < shape.planes; ++b) {
    all.first[b] = parts;
    if (PrepareColumnPass(job, row, columns, count, shape.dots, all.gathers[b].words,
                          mono ? 0 : kPlaneOrder[b], true, all.passes[b]))
      parts += GroupsOf(all.passes[b]);
  }
  all.first[shape.planes] = parts;
  RunOnJobWorkers(
      job, parts,
      [](void* context, uint32_t part) {
        auto& a = *static_cast<AllPlanes*>(context);
        int b = 0;
        while (part >= a.first[b + 1]) ++b;
        DrawColumnGroups(&a.passes[b], part - a.first[b]);
      },
      &all);
  return true;
}

}  // namespace

std::size_t DrawRasterColumns(uint16_t row, uint16_t& column, const uint8_t* buffer,
                              std::size_t pos, std::size_t end, bool mono) {
  const uint8_t* first = buffer + pos;
  const std::size_t firstLength = std::size_t(MeasureCommand({first, end - pos}, mono).length);
  const ColumnShape shape = ShapeOf(first, mono);

  // The columns that follow: each whole, alike, one dot further left in the same word.
  const uint8_t* commands[kMaxRun] = {first};
  std::size_t lengths[kMaxRun] = {firstLength};
  uint16_t columns[kMaxRun] = {column};
  int count = 1;
  std::size_t next = pos + firstLength;
  // Column 0 is drawn again by the column after it: a run stops there.
  while (count < kMaxRun && next < end && buffer[next] == op::RasterColumn &&
         columns[count - 1] != 0) {
    const CommandSize size = MeasureCommand({buffer + next, end - next}, mono);
    if (size.fit != CommandFit::Whole) break;
    const ColumnShape s = ShapeOf(buffer + next, mono);
    if (s.format != shape.format || s.n != shape.n || s.m != shape.m) break;
    commands[count] = buffer + next;
    lengths[count] = std::size_t(size.length);
    columns[count] = uint16_t(columns[count - 1] - 1);
    ++count;
    next += std::size_t(size.length);
  }

  // Each column's dots in 32-bit words, the words of all columns for dots 32b to 32b + 31
  // side by side, so that a pass reads them in order.
  const std::size_t blocks = (std::size_t(shape.dots) + 31) / 32;
  const bool gather = count > 1 && shape.dots;
  // A large run of a job with workers is drawn on them; the result is the same.
  JobState& job = Job();
  const bool share = gather && job.WorkerThreads &&
                     uint64_t(count) * shape.dots >= kDotsWorthSharing && StartJobWorkers(job);
  if (share && DrawRunOnWorkers(job, row, commands, lengths, columns, count, shape, mono)) {
    for (int i = 0; i < count; ++i)
      if (column != 0) --column;
    return next;
  }
  platform::HeapBlock<uint32_t> scratch(gather ? blocks * std::size_t(count) : 0);
  if (!gather || !scratch) {
    // Column by column: a lone column, nothing to draw, or no memory to gather them.
    for (int i = 0; i < count; ++i) {
      DrawOneColumn(row, columns[i], commands[i], lengths[i], shape, mono);
      if (column != 0) --column;
    }
    return next;
  }
  const uint32_t groups = (uint32_t(count) + kColumnsPerGroup - 1) / kColumnsPerGroup;
  for (int b = 0; b < shape.planes; ++b) {
    ColumnGather gathering{&job, commands, lengths, columns, &shape,       mono,
                           b,    row,      count,   blocks,  scratch.get()};
    for (uint32_t g = 0; g < groups; ++g) GatherColumns(&gathering, g);
    WriteColumnWords(row, columns, count, shape.dots, scratch.get(), mono ? 0 : kPlaneOrder[b]);
  }
  for (int i = 0; i < count; ++i)
    if (column != 0) --column;
  return next;
}

}  // namespace tarn5
