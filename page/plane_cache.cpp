#include "page/plane_cache.h"

#include <atomic>
#include <cstring>
#include <thread>

#include "page/plane_gate.h"
#include "page/plane_store.h"
#include "platform/mutex.h"
#include "platform/virtual_memory.h"

namespace tarn5 {
namespace {

// One job's planes, parked. `order` says which entry was parked first (0: the slot is free).
struct ParkedEntry {
  uint64_t order;
  uint32_t chunkSize;
  uint32_t reservedSize;
  int planes;
  std::size_t bytes;  // committed memory the entry holds
  uint8_t* regions[kPlaneCount];
  uint8_t cleared[kPlaneCount][kMaxChunks];  // kStaleClear for a chunk that holds memory
};

// The slots are zero until used, so the table costs memory only for the entries parked.
constexpr int kMaxEntries = 256;
// Entries released to make room, at most, by one job's parking: past that it releases its own.
constexpr int kMaxEvictions = 8;

platform::Mutex gMutex;
ParkedEntry gEntries[kMaxEntries];
uint64_t gNextOrder = 1;
std::size_t gParkedBytes = 0;
std::size_t gParkedEntries = 0;
std::atomic<bool> gAllowed{true};

int EntryLimit() {
  static const int limit = [] {
    const unsigned threads = std::thread::hardware_concurrency();
    const unsigned wanted = 2 * (threads ? threads : 1);
    return wanted < unsigned(kMaxEntries) ? int(wanted) : kMaxEntries;
  }();
  return limit;
}

struct Evicted {
  uint8_t* regions[kPlaneCount];
  uint32_t reservedSize;
};

// Frees a used slot, its regions now someone else's. Called with the mutex held.
void FreeEntry(ParkedEntry& e) {
  gParkedBytes -= e.bytes;
  --gParkedEntries;
  e.order = 0;
}

// Empties the oldest used slot into `out`. Called with the mutex held.
void EvictOldest(Evicted& out) {
  ParkedEntry* oldest = nullptr;
  for (ParkedEntry& e : gEntries)
    if (e.order && (!oldest || e.order < oldest->order)) oldest = &e;
  std::memcpy(out.regions, oldest->regions, sizeof out.regions);
  out.reservedSize = oldest->reservedSize;
  FreeEntry(*oldest);
}

void ReleaseEvicted(const Evicted* evicted, int count) {
  for (int i = 0; i < count; ++i)
    for (uint8_t* region : evicted[i].regions)
      if (region) (void)platform::ReleaseHugeRegion(region, evicted[i].reservedSize);
}

// A host that unloads the module gets the parked memory back with it.
struct ReleaseAtUnload {
  ~ReleaseAtUnload();
} gReleaseAtUnload;

}  // namespace

bool ParkPlanes(JobState& job) {
  if (!gAllowed.load(std::memory_order_relaxed)) return false;
  const uint32_t chunkSize = job.Planes[0].ChunkSize;
  const uint32_t reservedSize = job.ReservedSize;
  const uint32_t chunks = ChunksOfRegion(chunkSize, reservedSize);
  if (!chunks) return false;
  // The planes with regions must be 0 to n - 1: a job's, monochrome or colour.
  int planes = 0;
  while (planes < kPlaneCount && job.Planes[planes].Region) ++planes;
  if (!planes) return false;
  for (int p = planes; p < kPlaneCount; ++p)
    if (job.Planes[p].Region) return false;
  std::size_t bytes = 0;
  for (uint32_t k = 0; k < chunks; ++k) {
    if (job.MirroredChunks[k]) return false;
    for (int p = 0; p < planes; ++p) {
      // A chunk still in the sheet, or one whose dots were not cleared, may hold anything.
      if (job.Planes[p].Committed[k] || job.Planes[p].ChunkAddress[k]) return false;
      if (job.StaleChunks[p][k] == kStaleDirty) return false;
    }
  }
  for (int p = 0; p < planes; ++p) bytes += PlaneMemoryBytes(job, p);
  if (bytes > kParkedBytesLimit) return false;

  Evicted evicted[kMaxEvictions];
  int evictions = 0;
  bool parked = false;
  {
    platform::MutexLock lock(gMutex);
    while (
        gParkedEntries && evictions < kMaxEvictions &&
        (gParkedEntries >= std::size_t(EntryLimit()) || gParkedBytes + bytes > kParkedBytesLimit))
      EvictOldest(evicted[evictions++]);
    if (gParkedEntries < std::size_t(EntryLimit()) && gParkedBytes + bytes <= kParkedBytesLimit) {
      for (ParkedEntry& e : gEntries) {
        if (e.order) continue;
        e.order = gNextOrder++;
        e.chunkSize = chunkSize;
        e.reservedSize = reservedSize;
        e.planes = planes;
        e.bytes = bytes;
        for (int p = 0; p < kPlaneCount; ++p) {
          e.regions[p] = p < planes ? job.Planes[p].Region : nullptr;
          if (p < planes) std::memcpy(e.cleared[p], job.StaleChunks[p], chunks);
        }
        gParkedBytes += bytes;
        ++gParkedEntries;
        parked = true;
        break;
      }
    }
  }
  ReleaseEvicted(evicted, evictions);
  if (!parked) return false;
  for (int p = 0; p < planes; ++p) {
    job.Planes[p].Region = nullptr;
    std::memset(job.StaleChunks[p], 0, chunks);
  }
  return true;
}

bool TakeParkedPlanes(JobState& job, uint32_t chunkSize, uint32_t reservedSize, int planes) {
  const uint32_t chunks = ChunksOfRegion(chunkSize, reservedSize);
  if (!chunks || planes < 1 || planes > kPlaneCount) return false;
  for (int p = 0; p < kPlaneCount; ++p)
    if (job.Planes[p].Region) return false;
  platform::MutexLock lock(gMutex);
  if (!gParkedEntries) return false;
  // The entry parked last: its memory is the likeliest still to be in the caches.
  ParkedEntry* newest = nullptr;
  for (ParkedEntry& e : gEntries) {
    if (!e.order || e.chunkSize != chunkSize || e.reservedSize != reservedSize ||
        e.planes != planes)
      continue;
    if (!newest || e.order > newest->order) newest = &e;
  }
  if (!newest) return false;
  for (int p = 0; p < planes; ++p) {
    job.Planes[p].Region = newest->regions[p];
    std::memcpy(job.StaleChunks[p], newest->cleared[p], chunks);
    std::memset(job.Planes[p].Committed, 0, chunks);
    std::memset(job.Planes[p].ChunkAddress, 0, chunks * sizeof job.Planes[p].ChunkAddress[0]);
  }
  FreeEntry(*newest);
  return true;
}

void ReleaseParkedPlanes() {
  Evicted evicted[kMaxEvictions];
  for (;;) {
    int evictions = 0;
    {
      platform::MutexLock lock(gMutex);
      while (gParkedEntries && evictions < kMaxEvictions) EvictOldest(evicted[evictions++]);
    }
    if (!evictions) return;
    ReleaseEvicted(evicted, evictions);
  }
}

ParkedPlanesCount CountParkedPlanes() {
  platform::MutexLock lock(gMutex);
  return {gParkedEntries, gParkedBytes};
}

ReleaseAtUnload::~ReleaseAtUnload() {
  AllowParkedPlanes(false);  // a job still ending now releases its own planes
  ReleaseParkedPlanes();
}

void AllowParkedPlanes(bool allowed) { gAllowed.store(allowed, std::memory_order_relaxed); }

}  // namespace tarn5
