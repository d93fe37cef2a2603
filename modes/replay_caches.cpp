// Downloads are found by walking each recorded page's display list as the accumulator would
// hold it (records joined until the buffer would overflow) and measuring every command; only
// the download commands are executed, decoded as the interpreter decodes them.
//
// The first time the replay leaves recording order, every page is walked once in recording
// order and every download executed: the caches then hold the last download of every slot.
// When no slot was downloaded on more than one page, that serves every page. Otherwise, for
// each slot downloaded on several pages, the pages that download it are kept, and before page
// k each such slot gets its last download from a page before k, taken again from that page.
#include "modes/replay_caches.h"

#include <algorithm>
#include <cstring>

#include "displaylist/accumulator.h"
#include "displaylist/glyph_brush_cache.h"
#include "include/byte_order.h"
#include "include/display_list_ops.h"
#include "include/job_state.h"
#include "modes/page_chain.h"
#include "modes/record_reader.h"
#include "platform/files.h"
#include "platform/heap.h"

namespace tarn5 {
namespace {

// Glyph slots 0 .. 4095, then brush slots.
constexpr uint32_t kSlotIds = kGlyphSlots + kBrushSlots;
constexpr uint32_t kNone = UINT32_MAX;

// A growable array of 32-bit values on the job's heap.
struct Values {
  uint32_t* at = nullptr;
  uint32_t count = 0, room = 0;
  bool Push(uint32_t v) {
    if (count == room) {
      const uint32_t grown = room ? room * 2 : 1024;
      if (grown <= room) return false;
      auto* block = static_cast<uint32_t*>(platform::AllocZeroed(std::size_t(grown) * 4));
      if (!block) return false;
      if (at) std::memcpy(block, at, std::size_t(count) * 4);
      platform::FreeBlock(at);
      at = block;
      room = grown;
    }
    at[count++] = v;
    return true;
  }
  void Release() {
    platform::FreeBlock(at);
    *this = {};
  }
};

}  // namespace

struct ReplayCaches {
  uint32_t nextInOrder;  // the page that recording order replays next
  bool walked;           // every page's downloads have been executed once
  bool failed;           // the memory for the walk was not there: pages replay as they are
  // The slots downloaded on several pages: for each, its pages in recording order
  // (pages[start[i]] .. pages[start[i + 1] - 1]) and the page whose download the cache holds.
  uint32_t multiCount;
  uint32_t* multiSlots;
  uint32_t* start;
  uint32_t* pages;
  uint32_t* current;
  uint8_t wanted[kSlotIds];  // scratch: the slots a walk of one page executes
};

namespace {

// The first walk's notes: per slot the last page (+ 1) that downloaded it and the count of
// pages that did.
struct Walk {
  uint32_t lastPage[kSlotIds];
  uint32_t pageCount[kSlotIds];
  Values pairs;      // the slot of each (slot, page) pair, in recording order
  Values pairPages;  // and its page
};

// Executes one download command, as the interpreter does.
uint32_t SlotOf(const uint8_t* p) {
  return p[0] == op::GlyphDownload ? uint32_t(LoadLe16(p + 2)) : kGlyphSlots + p[2];
}
void Execute(const uint8_t* p, std::size_t length) {
  if (p[0] == op::GlyphDownload) {
    const uint16_t slot = LoadLe16(p + 2);
    if (slot < kGlyphSlots) StoreGlyph(slot, LoadLe16(p + 4), LoadLe16(p + 6), {p + 8, length - 8});
  } else {
    StoreBrush(p[2], p[1], {p + 6, length - 6});
  }
}

// Walks [0, end) of the buffer; for each download, `visit(slot)` says whether to execute it.
template <typename Visit>
void WalkBuffer(const uint8_t* buffer, std::size_t end, bool mono, Visit&& visit) {
  std::size_t pos = 0;
  while (pos < end) {
    const uint8_t* p = buffer + pos;
    const CommandSize size = MeasureCommand({p, end - pos}, mono);
    if (size.fit != CommandFit::Whole) return;
    const std::size_t length = std::size_t(size.length);
    // A glyph slot past the cache is no slot: the interpreter passes over it too.
    const bool download =
        p[0] == op::BrushDownload || (p[0] == op::GlyphDownload && LoadLe16(p + 2) < kGlyphSlots);
    if (download && visit(SlotOf(p))) Execute(p, length);
    pos += length;
  }
}

// Walks recorded page k's display list through the job's buffer, which is empty between
// pages, and leaves it empty again. False when the page could not be walked.
template <typename Visit>
bool WalkPage(PageFile file, const BlockOffsets& table, uint32_t k, Visit&& visit) {
  JobState& job = Job();
  if (!job.DisplayList || job.FillCount != 0 || k >= table.count) return false;
  const PageFileOf parts = PageFileParts(job, file);
  uint8_t lengthField[4];
  uint32_t read = 0;
  const uint64_t at = table.offsets[k];
  if (!platform::ReadFileAt(parts.handle, at, lengthField, &read) || read != 4) return false;
  const uint32_t length = LoadLe32(lengthField);
  if (length < 4 || at + length > table.fileEnd) return false;
  RecordReader reader(parts.handle, at + 4, at + length);
  if (!reader.Valid()) return false;
  const bool mono = IsMono(job);
  uint8_t* const buffer = job.DisplayList;
  uint32_t fill = 0;
  SideRecord record;
  RecordRead outcome;
  while ((outcome = reader.Next(record)) == RecordRead::Record) {
    // The accumulator's rule for interpreting early: what it holds then is one pass.
    if (uint64_t(fill) + record.data.size() + record.tag >= kEarlyInterpretLimit && fill) {
      WalkBuffer(buffer, fill, mono, visit);
      std::memset(buffer, 0, fill);
      fill = 0;
    }
    if (record.data.size() > kDisplayListBytes - fill) break;
    std::memcpy(buffer + fill, record.data.data(), record.data.size());
    fill += uint32_t(record.data.size());
  }
  WalkBuffer(buffer, fill, mono, visit);
  std::memset(buffer, 0, fill);
  return true;
}

// The first walk: every download of every page, in recording order; the slots downloaded on
// several pages keep their pages.
bool WalkAll(ReplayCaches& caches, PageFile file, const BlockOffsets& table) {
  auto* walk = static_cast<Walk*>(platform::AllocZeroed(sizeof(Walk)));
  if (!walk) return false;
  bool ok = true;
  for (uint32_t k = 0; k < table.count && ok; ++k) {
    WalkPage(file, table, k, [&](uint32_t slot) {
      if (walk->lastPage[slot] != k + 1) {
        walk->lastPage[slot] = k + 1;
        ++walk->pageCount[slot];
        ok = ok && walk->pairs.Push(slot) && walk->pairPages.Push(k);
      }
      return true;
    });
  }
  uint32_t multi = 0, entries = 0;
  for (uint32_t s = 0; s < kSlotIds; ++s)
    if (walk->pageCount[s] > 1) ++multi, entries += walk->pageCount[s];
  if (ok && multi) {
    caches.multiSlots = static_cast<uint32_t*>(platform::AllocZeroed(std::size_t(multi) * 4));
    caches.start = static_cast<uint32_t*>(platform::AllocZeroed(std::size_t(multi + 1) * 4));
    caches.pages = static_cast<uint32_t*>(platform::AllocZeroed(std::size_t(entries) * 4));
    caches.current = static_cast<uint32_t*>(platform::AllocZeroed(std::size_t(multi) * 4));
    ok = caches.multiSlots && caches.start && caches.pages && caches.current;
  }
  if (ok && multi) {
    // lastPage becomes each slot's index among the several-page slots (kNone for the
    // others), pageCount the next free entry of its pages.
    uint32_t index = 0, next = 0;
    for (uint32_t s = 0; s < kSlotIds; ++s) {
      if (walk->pageCount[s] < 2) {
        walk->lastPage[s] = kNone;
        continue;
      }
      caches.multiSlots[index] = s;
      caches.start[index] = next;
      next += walk->pageCount[s];
      walk->lastPage[s] = index;
      walk->pageCount[s] = caches.start[index];
      ++index;
    }
    caches.start[multi] = next;
    for (uint32_t i = 0; i < walk->pairs.count; ++i) {
      const uint32_t s = walk->pairs.at[i];
      if (walk->lastPage[s] != kNone) caches.pages[walk->pageCount[s]++] = walk->pairPages.at[i];
    }
    for (uint32_t i = 0; i < multi; ++i) caches.current[i] = caches.pages[caches.start[i + 1] - 1];
    caches.multiCount = multi;
  }
  walk->pairs.Release();
  walk->pairPages.Release();
  platform::FreeBlock(walk);
  return ok;
}

// The last page before k that downloads several-page slot i, or kNone.
uint32_t LastBefore(const ReplayCaches& caches, uint32_t i, uint32_t k) {
  const uint32_t* first = caches.pages + caches.start[i];
  const uint32_t* last = caches.pages + caches.start[i + 1];
  const uint32_t* found = std::lower_bound(first, last, k);
  return found == first ? kNone : *(found - 1);
}

}  // namespace

ReplayCaches* MakeReplayCaches() {
  return static_cast<ReplayCaches*>(platform::AllocZeroed(sizeof(ReplayCaches)));
}

void ReleaseReplayCaches(ReplayCaches* caches) {
  if (!caches) return;
  platform::FreeBlock(caches->multiSlots);
  platform::FreeBlock(caches->start);
  platform::FreeBlock(caches->pages);
  platform::FreeBlock(caches->current);
  platform::FreeBlock(caches);
}

void PrepareCachesForPage(ReplayCaches* caches, PageFile file, const BlockOffsets& table,
                          uint32_t k) {
  if (!caches || caches->failed) return;
  if (!caches->walked) {
    if (k == caches->nextInOrder) return;
    caches->walked = true;
    if (!WalkAll(*caches, file, table)) {
      caches->failed = true;
      return;
    }
  }
  if (caches->multiCount == 0) return;
  // Each slot whose download in the cache is not the one page k saw: the pages to take them
  // from, each walked once for all of its slots. A slot first downloaded after page k keeps
  // what it holds (a page that draws a slot before any page downloads it draws nothing
  // defined).
  for (;;) {
    uint32_t fromPage = kNone;
    std::memset(caches->wanted, 0, sizeof caches->wanted);
    for (uint32_t i = 0; i < caches->multiCount; ++i) {
      const uint32_t want = LastBefore(*caches, i, k);
      if (want == kNone || want == caches->current[i]) continue;
      if (fromPage == kNone) fromPage = want;
      if (want != fromPage) continue;
      caches->wanted[caches->multiSlots[i]] = 1;
      caches->current[i] = want;
    }
    if (fromPage == kNone) return;
    if (!WalkPage(file, table, fromPage, [&](uint32_t slot) { return caches->wanted[slot] != 0; }))
      return;
  }
}

void NoteCachesAfterPage(ReplayCaches* caches, uint32_t k) {
  if (!caches || caches->failed) return;
  if (!caches->walked) {
    caches->nextInOrder = k + 1;
    return;
  }
  for (uint32_t i = 0; i < caches->multiCount; ++i) {
    const uint32_t* first = caches->pages + caches->start[i];
    const uint32_t* last = caches->pages + caches->start[i + 1];
    if (std::binary_search(first, last, k)) caches->current[i] = k;
  }
}

}  // namespace tarn5
