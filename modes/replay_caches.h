// The glyph and brush caches of recorded pages replayed out of their order. A page may draw a
// glyph or a brush that an earlier page downloaded; replayed before that page, or after a later
// page downloaded the slot afresh, it would find the slot empty or holding another download.
// Before page k is replayed, the caches are brought to what they held when page k was
// recorded. Internal to modes/.
#pragma once

#include <cstdint>

#include "modes/side_files.h"

namespace tarn5 {

// What the replay knows of the recorded pages' downloads; made with the offset table.
struct ReplayCaches;

ReplayCaches* MakeReplayCaches();
void ReleaseReplayCaches(ReplayCaches* caches);

// Brings the caches to what they held when page k was recorded (the pages before it in
// recording order having been drawn); pages replayed in recording order need nothing.
void PrepareCachesForPage(ReplayCaches* caches, PageFile file, const BlockOffsets& table,
                          uint32_t k);
// Page k has been replayed: its own downloads are in the caches.
void NoteCachesAfterPage(ReplayCaches* caches, uint32_t k);

}  // namespace tarn5
