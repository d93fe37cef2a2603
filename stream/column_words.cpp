// Method 16: the band read column by column as 32-bit words, each coded as the index of an
// equal word in a 253-word dictionary, or as FE and the word itself, which then replaces the
// oldest dictionary entry.
//
// The printer's reference search tries the indices of the last eight codes first and then the
// table from slot 0. Its result is always the one slot that holds the word: a word is only
// stored when no slot holds it, so stored words are all different; and until the next slot
// first wraps round, the table's still unused slots are zero, the first of them being the next
// slot. So a hash from word to slot, with zero answered by the next slot until the wrap, names
// exactly the same indices without searching 253 slots for every new word.
#include <cstring>

#include "stream/band_codecs.h"
#include "stream/column_words.h"

namespace tarn5 {
namespace {

using namespace columnwords;

// Open addressing with linear probing; at most 253 keys in 512 places.
class SlotIndex {
 public:
  SlotIndex() { std::memset(slot_, 0xFF, sizeof slot_); }

  int Find(uint32_t word) const {
    for (uint32_t at = Home(word);; at = (at + 1) & kMask) {
      if (slot_[at] < 0) return -1;
      if (key_[at] == word) return slot_[at];
    }
  }
  void Insert(uint32_t word, int slot) {
    uint32_t at = Home(word);
    while (slot_[at] >= 0) at = (at + 1) & kMask;
    key_[at] = word;
    slot_[at] = int16_t(slot);
  }
  // Removes a word; later entries of its probe chain move back into the gap.
  void Erase(uint32_t word) {
    uint32_t gap = Home(word);
    for (;; gap = (gap + 1) & kMask) {
      if (slot_[gap] < 0) return;
      if (key_[gap] == word) break;
    }
    for (uint32_t at = (gap + 1) & kMask; slot_[at] >= 0; at = (at + 1) & kMask) {
      const uint32_t home = Home(key_[at]);
      // The entry may fill the gap unless its home lies cyclically in (gap, at].
      if (((at - home) & kMask) >= ((at - gap) & kMask)) {
        key_[gap] = key_[at];
        slot_[gap] = slot_[at];
        gap = at;
      }
    }
    slot_[gap] = -1;
  }

 private:
  static constexpr uint32_t kPlaces = 512, kMask = kPlaces - 1;
  static uint32_t Home(uint32_t word) { return (word * 0x9E3779B1u) >> 23; }
  uint32_t key_[kPlaces];
  int16_t slot_[kPlaces];
};

struct Dictionary {
  uint32_t table[kTableWords] = {};
  SlotIndex index;
  uint32_t nextSlot = 0;
  bool unusedSlotsLeft = true;  // until the first wrap, slots nextSlot..252 are still zero

  int Find(uint32_t word) const {
    if (word == 0 && unusedSlotsLeft) return int(nextSlot);
    return index.Find(word);
  }
  void Store(uint32_t word) {
    if (!unusedSlotsLeft) index.Erase(table[nextSlot]);
    table[nextSlot] = word;
    index.Insert(word, int(nextSlot));
    if (++nextSlot == kTableWords) {
      nextSlot = 0;
      unusedSlotsLeft = false;
    }
  }
};

inline uint8_t* CodeWord(uint8_t* out, Dictionary& dictionary, const uint8_t bytes[4]) {
  uint32_t word;
  std::memcpy(&word, bytes, 4);
  const int found = dictionary.Find(word);
  if (found >= 0) {
    *out = uint8_t(found);
    return out + 1;
  }
  out[0] = kNewWord;
  std::memcpy(out + 1, bytes, 4);
  dictionary.Store(word);
  return out + 5;
}

}  // namespace

// Starts on a cache line of its own, its loops on 32-byte boundaries: the column walk's time
// moved by a fifth with unrelated code placed before it.
#if defined(__clang__)
[[gnu::aligned(64)]]
#else
[[gnu::aligned(64), gnu::optimize("align-loops=32")]]
#endif
uint32_t
EncodeColumnWords(uint8_t* out, const uint8_t* band, uint16_t rows, uint16_t width) {
  Dictionary dictionary;
  uint8_t* p = out;
  if (rows % 4 == 0) {
    // Every word lies within one byte column: four rows of it.
    const size_t w = width;
    for (size_t x = 0; x < width; ++x)
      for (size_t r = 0; r < rows; r += 4) {
        const uint8_t* at = band + r * w + x;
        const uint8_t bytes[4] = {at[0], at[w], at[2 * w], at[3 * w]};
        p = CodeWord(p, dictionary, bytes);
      }
  } else {
    ColumnCursor cursor(rows, width);
    while (cursor.left) {
      // A band whose size is not a multiple of 4 ends in a word filled up with zeros.
      uint8_t bytes[4] = {};
      for (int k = 0; k < 4 && cursor.left; ++k) {
        bytes[k] = band[cursor.at];
        cursor.Advance();
      }
      p = CodeWord(p, dictionary, bytes);
    }
  }
  *p++ = kEnd;
  while ((p - out) & 3) *p++ = 0;
  return uint32_t(p - out);
}

}  // namespace tarn5
