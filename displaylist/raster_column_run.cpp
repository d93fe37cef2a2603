// A run is drawn in two steps: its columns are gathered (each halftoned, or its bits taken as
// they are, into 32-bit words of dots side by side), then each plane's rows are drawn from the
// words 32 rows at a time. A large run of a job with workers takes both steps on them, in
// rounds of parts: the reading of the commands in groups of columns (each taking its columns'
// samples apart into rooms of their own and clearing the commands), the halftoning of those
// groups (each writing only its own columns' words), then the drawing in groups of 32-row
// blocks (each writing only its own rows). The job's thread sets up everything the parts read
// (the spread, the planes' rows, the raster operation and tiles) before it shares them out, so
// the workers read nothing of the job that changes, and goes on once the reading is done.
#include "displaylist/raster_column_run.h"

#include <atomic>
#include <cstddef>
#include <cstring>
#include <new>

#include "displaylist/column_spread.h"
#include "displaylist/imaging_calls.h"
#include "include/byte_order.h"
#include "include/display_list_ops.h"
#include "include/job_state.h"
#include "page/fill_span.h"
#include "page/plane_gate.h"
#include "platform/heap.h"
#include "platform/worker_threads.h"
#include "raster/bit_transpose.h"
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

// A run worth the workers, the fewest columns a worker gathers at a time, the words of a
// cache line, and the 32-row blocks a worker draws at a time.
constexpr uint64_t kDotsWorthSharing = 1u << 16;
constexpr int kLeastGroupColumns = 4;
constexpr int kLineWords = 16;
constexpr uint32_t kBlocksPerGroup = 8;
constexpr std::size_t kLine = 64;

std::atomic<uint64_t> gRunsOnWorkers{0};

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
// bytes, the rest left as it is). Reads `job` only.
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

// The samples HalftoneColumn resamples for plane b of a command of `length` bytes, as
// ColumnBits hands them to it: n (n / 4 in a colour job, from byte b of each four), never
// more than the data hold.
uint32_t SamplesOf(const ColumnShape& s, bool mono, std::size_t length, int b) {
  const std::size_t dataBytes = length - 7;
  const uint32_t asked = mono ? s.n : uint32_t(s.n / 4);
  const std::size_t stride = mono ? 1 : 4;
  const std::size_t span = mono                         ? dataBytes
                           : dataBytes > std::size_t(b) ? dataBytes - std::size_t(b)
                                                        : 0;
  const std::size_t held = (span + stride - 1) / stride;
  return asked < held ? asked : uint32_t(held);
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

// Where a column's words lie among the words of a run: the columns in groups of
// groupColumns, each group's words starting groupPad words after the last group's, so that
// groups gathered side by side on the workers write no cache line in common (the plain path
// has one group, of every column, and no gaps); rowWords words for each 32 dots.
struct WordLayout {
  std::size_t rowWords;
  int groupColumns;
  int groupPad;
  std::size_t Slot(int i) const {
    return std::size_t(i / groupColumns) * std::size_t(groupPad) + std::size_t(i % groupColumns);
  }
};
WordLayout Packed(int count) { return {std::size_t(count), count, count}; }

// A run's columns and where their words go: dots 32k to 32k + 31 of column i for sample
// byte b in words[b * planeWords + k * layout.rowWords + layout.Slot(i)], dot 32k in bit 31.
struct RunGather {
  const JobState* job;       // read only
  uint8_t* const* commands;  // in the display-list buffer, cleared once gathered
  const std::size_t* lengths;
  const uint16_t* columns;
  ColumnShape shape;
  bool mono;
  uint16_t row;
  int count;
  std::size_t blocks;  // words of each column and plane
  WordLayout layout;
  std::size_t planeWords;
  uint32_t* words;
  bool spread;       // the run's samples spread once over its dots
  uint32_t samples;  // the samples of that spread
};

// Whether column i's data hold every sample of every plane that the run's spread spreads: such
// a column is halftoned through the spread.
bool SpreadsColumn(const RunGather& g, int i) {
  const std::size_t dataBytes = g.lengths[i] - 7;
  return g.spread && SamplesOf(g.shape, g.mono, g.lengths[i], 0) == g.samples &&
         (g.mono || 4 * std::size_t(g.samples) <= dataBytes);
}

// Reads column i's command: a column the spread takes has its samples taken apart into
// `spread`'s room, any other is turned into its words at once; then the command is cleared in
// the buffer, while its bytes are still in this core's cache. Whether the spread takes it.
bool ReadColumn(const RunGather& g, int i, ColumnSpread& spread) {
  const bool spreadHere = SpreadsColumn(g, i);
  if (spreadHere) {
    GatherColumnSamples(spread, g.commands[i] + 7, g.mono);
  } else {
    uint8_t bits[8192 + 4];  // ceil(65535 / 8) bytes and a word past them
    const std::size_t used = (std::size_t(g.shape.dots) + 7) / 8;
    for (int b = 0; b < g.shape.planes; ++b) {
      uint32_t* words = g.words + std::size_t(b) * g.planeWords + g.layout.Slot(i);
      ColumnBits(*g.job, g.commands[i], g.lengths[i], g.shape, g.mono, b, g.row, g.columns[i],
                 bits);
      std::memset(bits + used, 0, 4);
      for (std::size_t k = 0; k < g.blocks; ++k)
        words[k * g.layout.rowWords] = LoadBe32(bits + 4 * k);
    }
  }
  std::memset(g.commands[i], 0, g.lengths[i]);
  return spreadHere;
}

// Halftones column i, whose samples ReadColumn took apart into `spread`'s room, into the words
// of every plane.
void HalftoneSpreadColumn(const RunGather& g, int i, const ColumnSpread& spread) {
  for (int b = 0; b < g.shape.planes; ++b)
    HalftoneColumnWordsOf(*g.job, spread, b, g.row, g.columns[i],
                          g.words + std::size_t(b) * g.planeWords + g.layout.Slot(i),
                          g.layout.rowWords);
}

// Gathers columns `from` to `to` - 1 of the run into the words of every plane, through
// `spread` (its room this caller's own), clearing each column's command; writes nothing else.
void GatherColumns(const RunGather& g, int from, int to, ColumnSpread& spread) {
  for (int i = from; i < to; ++i)
    if (ReadColumn(g, i, spread)) HalftoneSpreadColumn(g, i, spread);
}

// One plane's drawing of a run, set up on the job's thread with the plane's rows open: all a
// group of blocks needs, none of it read from the job.
struct ColumnPass {
  RopMux mux;
  const PatternTile* tile;  // null: the raster operation reads no brush
  unsigned phaseRows;
  const uint16_t* columns;
  int count;
  const uint32_t* words;
  WordLayout layout;
  uint32_t leftWord;
  int spanned;
  uint32_t masks[kMaxWords];
  std::size_t stride;
  uint8_t* leftOfFirst;  // word leftWord of row `first`
  uint32_t startRow, first, kFirst, kLast;
  bool wide;  // the 32 x 32 turns on the processor's vectors
};

// Sets up the drawing of `count` columns, m dots each, from `words` (laid out as RunGather
// lays out one plane's) into `plane`, its rows opened; false when nothing is drawn.
bool PrepareColumnPass(JobState& job, uint16_t startRow, const uint16_t* columns, int count,
                       uint16_t m, const uint32_t* words, const WordLayout& layout, int plane,
                       ColumnPass& pass) {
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
  uint8_t* rows = OpenPlaneRows(job, plane, first, last);
  if (!rows) return false;

  const uint8_t ink = JobRop(job).InkCode;
  const PlaneTile brush = TileOfPlane(job, plane);
  pass.mux = RopMux::For(ink);
  pass.tile = RopUsesPattern(ink) ? brush.tile : nullptr;
  pass.phaseRows = brush.phaseRows;
  pass.columns = columns;
  pass.count = count;
  pass.words = words;
  pass.layout = layout;
  pass.leftWord = leftWord;
  pass.spanned = int(rightWord - leftWord) + 1;
  std::memset(pass.masks, 0, sizeof pass.masks);
  for (int i = 0; i < count; ++i) {
    const uint32_t w = columns[i] / kWordDots - leftWord;
    if (int(w) < pass.spanned) pass.masks[w] |= 0x80000000u >> (columns[i] % kWordDots);
  }
  pass.stride = PlaneStride(job);
  pass.leftOfFirst = rows + 4 * std::size_t(leftWord);
  pass.startRow = startRow;
  pass.first = first;
  // Dot k of the columns lies in row startRow - k.
  pass.kFirst = startRow - last;
  pass.kLast = startRow - first;
  pass.wide = BitTransposeWide();
  return true;
}

// The pass's blocks of 32 dots k (from the 32 that hold its first dot on), and its groups of
// kBlocksPerGroup of them, whose rows are apart.
uint32_t BlocksOf(const ColumnPass& pass) { return pass.kLast / 32 - pass.kFirst / 32 + 1; }
uint32_t GroupsOf(const ColumnPass& pass) {
  return (BlocksOf(pass) + kBlocksPerGroup - 1) / kBlocksPerGroup;
}

// Draws `blocks` blocks of the pass from block `from` on. 32 dots of the columns at a time
// are turned into the 32 rows' words of the columns' bits, and each row's words are drawn side
// by side; only the rows of those blocks are written.
void DrawColumnBlocks(const ColumnPass& c, uint32_t from, uint32_t blocks) {
  // The pass's values in locals: the plane's bytes written below could otherwise be taken to
  // change them, and every one would be read again for every word.
  const uint32_t kFirst = c.kFirst, kLast = c.kLast, startRow = c.startRow, first = c.first;
  const uint32_t leftWord = c.leftWord;
  const int spanned = c.spanned, count = c.count, groupColumns = c.layout.groupColumns;
  const std::size_t stride = c.stride, rowWords = c.layout.rowWords;
  const PatternTile* const tile = c.tile;
  const unsigned phaseRows = c.phaseRows;
  const RopMux mux = c.mux;
  uint8_t* const leftOfFirst = c.leftOfFirst;
  uint32_t masks[kMaxWords];
  std::memcpy(masks, c.masks, sizeof masks);

  const uint32_t firstK = (kFirst & ~31u) + 32 * from;
  for (uint32_t k0 = firstK, b = 0; b < blocks && k0 <= kLast; ++b, k0 += 32) {
    // Every word between the run's first and last holds 32 of its columns; only those two
    // may have dots of no column.
    uint32_t block[kMaxWords][32];
    std::memset(block[0], 0, sizeof block[0]);
    std::memset(block[spanned - 1], 0, sizeof block[0]);
    const uint32_t* dotsOfBlock = c.words + std::size_t(k0 / 32) * rowWords;
    // Group by group, so that no column's slot takes a division.
    for (int g0 = 0; g0 < count; g0 += groupColumns) {
      const int to = g0 + groupColumns < count ? g0 + groupColumns : count;
      // Column i's word is dotsOfGroup[i]: a group's slots start no earlier than its columns.
      const uint32_t* dotsOfGroup = dotsOfBlock + (c.layout.Slot(g0) - std::size_t(g0));
      for (int i = g0; i < to; ++i) {
        const uint32_t w = c.columns[i] / kWordDots - leftWord;
        if (int(w) < spanned) block[w][c.columns[i] % kWordDots] = dotsOfGroup[i];
      }
    }
    if (c.wide)
      for (int w = 0; w < spanned; ++w) Transpose32Wide(block[w]);
    else
      for (int w = 0; w < spanned; ++w) Transpose32(block[w]);
    for (uint32_t j = 0; j < 32; ++j) {
      const uint32_t k = k0 + j;
      if (k < kFirst) continue;
      if (k > kLast) break;
      const uint32_t row = startRow - k;
      uint8_t* dest = leftOfFirst + std::size_t(row - first) * stride;
      // The walk goes up the page a plane row at a time: ask for the rows ahead early.
      if (row >= first + kFetchAhead) __builtin_prefetch(dest - kFetchAhead * stride, 1);
      const unsigned tileRow = tile ? row % phaseRows : 0;
      for (int w = 0; w < spanned; ++w, dest += 4) {
        const uint32_t d = LoadBe32(dest);
        const uint32_t p = tile ? TileWord(*tile, tileRow, (leftWord + uint32_t(w)) % 3) : 0u;
        const uint32_t result = mux.Eval<uint32_t>(block[w][j], p, d);
        StoreBe32(dest, (d & ~masks[w]) | (result & masks[w]));
      }
    }
  }
}

std::size_t LineUp(std::size_t bytes) { return (bytes + kLine - 1) & ~(kLine - 1); }

// What the workers read of a run, in their memory. The run goes in three rounds of parts:
// reading (each group's commands read, their samples taken apart into rooms of their own, and
// cleared), halftoning (each group's words made from those rooms), drawing. Only the reading
// touches the display-list buffer, and only it reads the job's thread's own record of the run's
// commands: the job's thread waits for that round alone, the rest may run past the return to
// the interpreter.
struct SharedRun {
  RunGather gather;  // its commands and lengths are read in the reading round only
  ColumnSpread spread;
  uint8_t* rooms;  // one for each column
  std::size_t roomBytes;
  uint32_t groups;                 // parts of each of the first two rounds, a group of columns each
  std::atomic<uint32_t> read;      // groups read
  std::atomic<uint32_t> gathered;  // groups halftoned
  std::atomic<uint32_t> sleepers;  // threads asleep, or about to be, on one of the two
  uint8_t spreadHere[kMaxRun];     // the reading's word for the halftoning: the spread takes it
  uint16_t columns[kMaxRun];
  ColumnPass passes[kPlaneCount];
  uint32_t firstPart[kPlaneCount + 1];  // each plane's first part of the drawing
};

// Waits until `count` holds every group of the run: the parts of a round are all taken before
// any later part, by threads that run them through. A short spin, as a round's parts end
// close together; then sleep, so that a waiter does not keep a core from the part it waits for
// when the system has fewer cores free than the job has threads.
constexpr uint32_t kRoundSpinPauses = 1024;
void AwaitGroups(SharedRun& s, const std::atomic<uint32_t>& count) {
  for (uint32_t i = 0; i < kRoundSpinPauses; ++i) {
    if (count.load(std::memory_order_acquire) >= s.groups) return;
    platform::CpuPause();
  }
  // Counted as a sleeper before the last look, so that the round's last part, which counts
  // its group before it looks for sleepers, either finds it or is seen by that look.
  s.sleepers.fetch_add(1, std::memory_order_seq_cst);
  for (uint32_t seen; (seen = count.load(std::memory_order_seq_cst)) < s.groups;)
    platform::SleepWhileEqual(count, seen);
  s.sleepers.fetch_sub(1, std::memory_order_relaxed);
}

// Counts a group of a round as done, and wakes the sleepers when it is the round's last.
void GroupDone(SharedRun& s, std::atomic<uint32_t>& count) {
  if (count.fetch_add(1, std::memory_order_seq_cst) + 1 == s.groups &&
      s.sleepers.load(std::memory_order_seq_cst) != 0)
    platform::WakeWaiters(count);
}

void GroupColumns(const SharedRun& s, uint32_t group, int& from, int& to) {
  const int columns = s.gather.layout.groupColumns;
  from = int(group) * columns;
  to = from + columns < s.gather.count ? from + columns : s.gather.count;
}

ColumnSpread ColumnRoom(const SharedRun& s, int i) {
  return s.gather.spread ? SpreadWithRoom(s.spread, s.rooms + std::size_t(i) * s.roomBytes)
                         : ColumnSpread{};
}

// Part `part` of a run on the workers.
void RunPart(void* context, uint32_t part) {
  SharedRun& s = *static_cast<SharedRun*>(context);
  int from = 0, to = 0;
  if (part < s.groups) {
    GroupColumns(s, part, from, to);
    for (int i = from; i < to; ++i) {
      ColumnSpread room = ColumnRoom(s, i);
      s.spreadHere[i] = ReadColumn(s.gather, i, room);
    }
    GroupDone(s, s.read);
    return;
  }
  if (part < 2 * s.groups) {
    AwaitGroups(s, s.read);
    GroupColumns(s, part - s.groups, from, to);
    for (int i = from; i < to; ++i)
      if (s.spreadHere[i]) HalftoneSpreadColumn(s.gather, i, ColumnRoom(s, i));
    GroupDone(s, s.gathered);
    return;
  }
  AwaitGroups(s, s.gathered);
  int b = 0;
  while (part >= s.firstPart[b + 1]) ++b;
  DrawColumnBlocks(s.passes[b], (part - s.firstPart[b]) * kBlocksPerGroup, kBlocksPerGroup);
}

// The run drawn on the job's workers: every plane's columns gathered in groups side by side,
// then every plane's rows drawn in groups side by side (the planes' memory lies apart). One
// task for the whole run, its gathering first, keeps the workers busy from the one to the
// other. The gathering (and with it the clearing of the run's commands) is over when this
// returns, the drawing may still run (AwaitJobWorkers). False, with nothing drawn, when the
// memory for it cannot be had.
bool DrawRunOnWorkers(JobState& job, RunGather& g) {
  // Two groups for each thread that takes them (the workers and the job's thread), so that one
  // that starts late holds up little; each group's words a whole number of cache lines.
  const int threads = int(job.WorkerThreads) + 1;
  int groupColumns = (g.count + 2 * threads - 1) / (2 * threads);
  if (groupColumns < kLeastGroupColumns) groupColumns = kLeastGroupColumns;
  const int groups = (g.count + groupColumns - 1) / groupColumns;
  const int groupPad = (groupColumns + kLineWords - 1) / kLineWords * kLineWords;
  const WordLayout layout{std::size_t(groups) * std::size_t(groupPad), groupColumns, groupPad};
  const std::size_t planeWords = g.blocks * layout.rowWords;
  // The shared part, the words of every plane, the run's spread, a room for each column's
  // samples (a monochrome job's one byte each); every byte that is read is written first, on
  // this thread or by the part that reads it. The rooms hold no more than the commands did in
  // the buffer, and the slack of each.
  const std::size_t sharedBytes = LineUp(sizeof(SharedRun));
  const std::size_t wordBytes = LineUp(planeWords * std::size_t(g.shape.planes) * sizeof(uint32_t));
  const bool halftoned = g.shape.format != 1;
  const std::size_t spreadBytes =
      halftoned ? LineUp(ColumnSpreadBytes(g.samples, g.shape.dots)) : 0;
  const std::size_t roomBytes =
      halftoned ? LineUp(ColumnSampleRoomBytes(g.samples) / (g.mono ? 4 : 1)) : 0;
  uint8_t* scratch = JobWorkerScratch(
      job, kLine + sharedBytes + wordBytes + spreadBytes + std::size_t(g.count) * roomBytes);
  if (!scratch) return false;
  // On a line of its own, so that the groups' lines are whole lines.
  scratch += (kLine - reinterpret_cast<uintptr_t>(scratch) % kLine) % kLine;
  g.layout = layout;
  g.planeWords = planeWords;
  // The spread the last run laid out here, if any: the memory holds what the last task left.
  ColumnSpread last;
  std::memcpy(&last, scratch + offsetof(SharedRun, spread), sizeof last);
  SharedRun& shared = *new (scratch) SharedRun{};
  uint8_t* const wordArea = scratch + sharedBytes;
  g.words = reinterpret_cast<uint32_t*>(wordArea);
  shared.rooms = wordArea + wordBytes + spreadBytes;
  shared.roomBytes = roomBytes;
  shared.groups = uint32_t(groups);
  // A picture's runs alike in their counts and layout find their spread laid out already.
  uint8_t* const spreadArea = wordArea + wordBytes;
  if (halftoned && last.samples == g.samples && last.dots == g.shape.dots &&
      reinterpret_cast<uint8_t*>(last.first) == spreadArea) {
    shared.spread = last;
    g.spread = true;
  } else {
    g.spread = halftoned && PlanColumnSpread(g.samples, g.shape.dots, spreadArea, shared.spread);
  }

  std::memcpy(shared.columns, g.columns, std::size_t(g.count) * sizeof g.columns[0]);
  shared.gather = g;
  shared.gather.columns = shared.columns;

  // The passes read the words only when drawing: they are set up before the words are gathered.
  uint32_t parts = 2 * uint32_t(groups);
  for (int b = 0; b < g.shape.planes; ++b) {
    shared.firstPart[b] = parts;
    if (PrepareColumnPass(job, g.row, shared.columns, g.count, g.shape.dots,
                          g.words + std::size_t(b) * g.planeWords, g.layout,
                          g.mono ? 0 : kPlaneOrder[b], shared.passes[b]))
      parts += GroupsOf(shared.passes[b]);
  }
  shared.firstPart[g.shape.planes] = parts;
  if (HandOutToJobWorkers(job, parts, RunPart, &shared)) {
    // The job's thread reads commands too, and goes on once they are all read and cleared.
    TakeJobTaskParts(job, uint32_t(groups));
    AwaitGroups(shared, shared.read);
  } else {
    for (uint32_t part = 0; part < parts; ++part) RunPart(&shared, part);
  }
  gRunsOnWorkers.fetch_add(1, std::memory_order_relaxed);
  return true;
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

void WriteColumnWords(uint16_t startRow, const uint16_t* columns, int count, uint16_t m,
                      const uint32_t* words, int plane) {
  ColumnPass pass;
  if (!PrepareColumnPass(Job(), startRow, columns, count, m, words, Packed(count), plane, pass))
    return;
  DrawColumnBlocks(pass, 0, BlocksOf(pass));
}

uint64_t ColumnRunsDrawnOnWorkers() { return gRunsOnWorkers.load(std::memory_order_relaxed); }

DrawnColumns DrawRasterColumns(uint16_t row, uint16_t& column, uint8_t* buffer, std::size_t pos,
                               std::size_t end, bool mono) {
  uint8_t* first = buffer + pos;
  const std::size_t firstLength = std::size_t(MeasureCommand({first, end - pos}, mono).length);
  const ColumnShape shape = ShapeOf(first, mono);

  // The columns that follow: each whole, alike, one dot further left in the same word.
  uint8_t* commands[kMaxRun] = {first};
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
  const auto moveLeft = [&] {
    for (int i = 0; i < count; ++i)
      if (column != 0) --column;
  };

  // Each column's dots in 32-bit words, the words of all columns for dots 32b to 32b + 31
  // side by side, so that a pass reads them in order; the words of every plane, then how the
  // run's samples spread over its dots, in one block.
  JobState& job = Job();
  const std::size_t blocks = (std::size_t(shape.dots) + 31) / 32;
  const bool gather = count > 1 && shape.dots;
  const bool halftoned = shape.format != 1;
  RunGather run{&job,
                commands,
                lengths,
                columns,
                shape,
                mono,
                row,
                count,
                blocks,
                Packed(count),
                blocks * std::size_t(count),
                nullptr,
                false,
                SamplesOf(shape, mono, lengths[0], 0)};

  // A large run of a job with workers is drawn on them; the result is the same.
  if (gather && job.WorkerThreads && uint64_t(count) * shape.dots >= kDotsWorthSharing &&
      StartJobWorkers(job) && DrawRunOnWorkers(job, run)) {
    moveLeft();
    return {next, true, true};
  }

  const std::size_t wordCount = run.planeWords;
  const std::size_t spreadBytes = halftoned ? ColumnSpreadBytes(run.samples, shape.dots) : 0;
  // Words are 4 bytes and the spread wants 16-byte alignment: round the words up to 4.
  const std::size_t spreadAt = (std::size_t(shape.planes) * wordCount + 3) & ~std::size_t(3);
  platform::HeapBlock<uint32_t> scratch(gather ? spreadAt + (spreadBytes + 3) / 4 : 0);
  if (!gather || !scratch) {
    // Column by column: a lone column, nothing to draw, or no memory to gather them.
    for (int i = 0; i < count; ++i)
      DrawOneColumn(row, columns[i], commands[i], lengths[i], shape, mono);
    moveLeft();
    return {next, false, false};
  }
  ColumnSpread spread;
  run.words = scratch.get();
  run.spread =
      halftoned && PlanColumnSpread(run.samples, shape.dots,
                                    reinterpret_cast<uint8_t*>(scratch.get() + spreadAt), spread);
  GatherColumns(run, 0, count, spread);
  for (int b = 0; b < shape.planes; ++b)
    WriteColumnWords(row, columns, count, shape.dots, scratch.get() + std::size_t(b) * wordCount,
                     mono ? 0 : kPlaneOrder[b]);
  moveLeft();
  return {next, true, false};
}

}  // namespace tarn5
