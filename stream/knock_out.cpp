// The black knock-out, taken a memory page at a time so that a page it leaves as it is (most of
// a page of text) is only read.
#include "stream/knock_out.h"

#include <cstring>

#include "include/row_groups.h"

namespace tarn5 {
namespace {

// Knocks out one stretch: first looks whether it holds colour under black at all, and only
// then writes it. Returns whether colour is left in it.
bool KnockOutStretch(uint8_t* colour, const uint8_t* black, size_t bytes) {
  uint64_t under = 0, kept = 0;
  size_t j = 0;
  for (; j + 8 <= bytes; j += 8) {
    uint64_t c, k;
    std::memcpy(&c, colour + j, 8);
    std::memcpy(&k, black + j, 8);
    under |= c & k;
    kept |= c & ~k;
  }
  for (; j < bytes; ++j) {
    under |= colour[j] & black[j];
    kept |= colour[j] & uint8_t(~black[j]);
  }
  if (under) {
    for (j = 0; j + 8 <= bytes; j += 8) {
      uint64_t c, k;
      std::memcpy(&c, colour + j, 8);
      std::memcpy(&k, black + j, 8);
      c &= ~k;
      std::memcpy(colour + j, &c, 8);
    }
    for (; j < bytes; ++j) colour[j] &= uint8_t(~black[j]);
  }
  return kept != 0;
}

// Colour under black is not printed: every colour word becomes word AND NOT black-word.
// The chunk is taken a memory page at a time, and a page the knock-out leaves as it is (most
// of a page of text) is only read, so its memory stays untouched. Returns whether the colour
// chunk still holds ink.
bool KnockOut(uint8_t* colour, const uint8_t* black, size_t bytes) {
  constexpr size_t kPage = 4096;
  bool ink = false;
  size_t i = 0;
  while (i < bytes) {
    const size_t toBoundary = kPage - reinterpret_cast<uintptr_t>(colour + i) % kPage;
    const size_t n = toBoundary < bytes - i ? toBoundary : bytes - i;
    ink |= KnockOutStretch(colour + i, black + i, n);
    i += n;
  }
  return ink;
}

}  // namespace

bool KnockOutRows(uint8_t* colour, const uint8_t* black, uint16_t rows, uint16_t bytesPerRow,
                  uint64_t inkRows) {
  bool ink = false;
  ForEachRowGroupStretch(inkRows, rows, [&](uint32_t first, uint32_t count) {
    const size_t at = size_t(first) * bytesPerRow;
    ink |= KnockOut(colour + at, black + at, size_t(count) * bytesPerRow);
  });
  return ink;
}

}  // namespace tarn5
