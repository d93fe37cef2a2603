// Method 6: each row coded on its own as literals and runs of equal bytes.
//
// Control byte x:  00-3F literal of x+1 bytes         40-7F run of (7F-x)+2 copies
//                  80-BF long literal, 14-bit n-1      C0-FF long run, 14-bit complement of L-2
// A long code cannot count past 16384 literal bytes or 16385 run bytes; a longer stretch (rows
// of very wide custom paper) is simply coded as several codes, which the printer reads the
// same way as one.
#include <bit>
#include <cstring>

#include "include/byte_order.h"
#include "stream/band_codecs.h"
#include "stream/band_scan.h"
#include "stream/byte_runs_scan.h"

namespace tarn5 {
namespace {

constexpr uint32_t kShortLiteralMax = 64;
constexpr uint32_t kLongLiteralMax = 0x3FFF + 1;
constexpr uint32_t kShortRunMax = 0x3F + 2;
constexpr uint32_t kLongRunMax = 0x3FFF + 2;

static_assert(0x7F - (kShortRunMax - 2) == 0x40, "65 equal bytes are the short run 0x40");
static_assert((0x3FFF - (616 - 2)) == 0x3D99, "a blank 616-byte row codes as FD 99 00");

template <bool Write>
inline uint32_t PutRun(uint8_t* out, uint32_t length, uint8_t value) {
  if (length <= kShortRunMax) {
    if constexpr (Write) {
      out[0] = uint8_t(0x7F - (length - 2));
      out[1] = value;
    }
    return 2;
  }
  if constexpr (Write) {
    // The long forms carry their 14-bit count most significant byte first, after the prefix.
    StoreBe16(out, 0xC000 | (0x3FFF - (length - 2)));
    out[2] = value;
  }
  return 3;
}

// Copies n bytes without a library call for the short literals of text rows; the two
// overlapping pieces stay within the n bytes.
inline void CopyLiteral(uint8_t* to, const uint8_t* from, uint32_t n) {
  if (n >= 8 && n <= 16) {
    uint64_t a, b;
    std::memcpy(&a, from, 8);
    std::memcpy(&b, from + n - 8, 8);
    std::memcpy(to, &a, 8);
    std::memcpy(to + n - 8, &b, 8);
  } else if (n >= 4 && n < 8) {
    uint32_t a, b;
    std::memcpy(&a, from, 4);
    std::memcpy(&b, from + n - 4, 4);
    std::memcpy(to, &a, 4);
    std::memcpy(to + n - 4, &b, 4);
  } else if (n < 4) {
    for (uint32_t k = 0; k < n; ++k) to[k] = from[k];
  } else {
    std::memcpy(to, from, n);
  }
}

template <bool Write>
inline uint32_t PutLiteral(uint8_t* out, const uint8_t* bytes, uint32_t n) {
  if (n <= kShortLiteralMax) {
    if constexpr (Write) {
      out[0] = uint8_t(n - 1);
      CopyLiteral(out + 1, bytes, n);
    }
    return n + 1;
  }
  if constexpr (Write) {
    StoreBe16(out, 0x8000 | (n - 1));
    std::memcpy(out + 2, bytes, n);
  }
  return n + 2;
}

// The row walk. The mask of equal neighbours decides it: a run starts where a byte equals
// the next; a literal ends just before three equal bytes, or before a pair with at most one
// byte of the row after it.
// In size-only mode `out` is null and only the lengths are added up.
template <bool Write>
uint64_t CodeRow(uint8_t* out, const uint8_t* row, uint32_t width, uint64_t* equal) {
  uint64_t n = 0;
  auto at = [&] { return Write ? out + n : nullptr; };
  uint32_t i = 0;
  // A row of one repeated byte (most often a white row) is one run, or several on very wide
  // paper; no mask is needed for it.
  if (width >= 2 && row[0] == row[1] && bandscan::RunLength(row, 0, width) == width) {
    while (width - i >= 2) {
      const uint32_t length = width - i < kLongRunMax ? width - i : kLongRunMax;
      n += PutRun<Write>(at(), length, row[i]);
      i += length;
    }
    if (i < width) n += PutLiteral<Write>(at(), row + i, 1);
    return n;
  }
  byteruns::EqualNeighbours(row, width, equal);
  while (i < width) {
    if (width - i == 1) {
      n += PutLiteral<Write>(at(), row + i, 1);
      break;
    }
    if (byteruns::Bit(equal, i)) {
      uint32_t length = byteruns::NextClear(equal, i) - i + 1;
      if (length > kLongRunMax) length = kLongRunMax;
      n += PutRun<Write>(at(), length, row[i]);
      i += length;
      continue;
    }
    uint32_t end = byteruns::NextTriple(equal, i + 1, width);
    // A pair among the row's last three bytes ends the literal too.
    for (uint32_t j = width > i + 4 ? width - 3 : i + 1; j < end; ++j)
      if (byteruns::Bit(equal, j)) {
        end = j;
        break;
      }
    if (end - i > kLongLiteralMax) end = i + kLongLiteralMax;
    n += PutLiteral<Write>(at(), row + i, end - i);
    i = end;
  }
  return n;
}

// The size of a row's codes from its stretches of equal bytes alone, for rows of at most
// kLongLiteralMax bytes, where no code is ever cut at a long form's limit. The walk makes a
// stretch a run when it has three bytes or more, starts the row, is a pair among the row's
// last three bytes, or directly follows a run (a run is tried first after a run); any other
// pair stays inside a literal. The literals are then the gaps between runs.
uint64_t RowSize(const uint8_t* row, uint32_t width, uint64_t* equal) {
  if (width < 2) return width ? 2 : 0;
  byteruns::EqualNeighbours(row, width, equal);
  const uint32_t lastWord = (width - 2) / 64;  // the last word holding a pair's bit
  uint64_t n = 0;
  uint32_t coded = 0;     // bytes before this one are in codes already counted
  uint32_t runEnd = ~0u;  // the byte after the last run
  uint32_t k = 0;
  uint64_t w = equal[0];  // the bits of word k not walked yet
  for (;;) {
    while (!w) {
      if (++k > lastWord) {
        const uint32_t gap = width - coded;
        if (gap) n += gap + 1 + (gap > kShortLiteralMax);
        return n;
      }
      w = equal[k];
    }
    const uint32_t p = k * 64 + uint32_t(std::countr_zero(w));
    // The stretch is bytes p..last; most end within the word they start in.
    const uint64_t clear = ~w & (~0ull << (p % 64));
    uint32_t last;
    if (clear) {
      last = k * 64 + uint32_t(std::countr_zero(clear));
      w &= ~0ull << (last % 64);
    } else {
      last = byteruns::NextClear(equal, (k + 1) * 64);
      k = last / 64;
      w = k > lastWord ? 0 : equal[k] & (~0ull << (last % 64));
    }
    const uint32_t length = last - p + 1;
    if (length >= 3 || p == 0 || p + 3 >= width || p == runEnd) {
      const uint32_t gap = p - coded;
      if (gap) n += gap + 1 + (gap > kShortLiteralMax);
      n += length <= kShortRunMax ? 2 : 3;
      coded = runEnd = last + 1;
    }
  }
}

template <bool Write>
uint32_t Encode(uint8_t* out, const uint8_t* band, uint16_t rows, uint16_t width) {
  uint64_t equal[byteruns::kMaskWords];
  uint64_t n = 0;
  for (uint32_t r = 0; r < rows; ++r) {
    const uint8_t* row = band + size_t(r) * width;
    if constexpr (Write)
      n += CodeRow<true>(out + n, row, width, equal);
    else
      n += width <= kLongLiteralMax ? RowSize(row, width, equal)
                                    : CodeRow<false>(nullptr, row, width, equal);
  }
  const uint64_t padded = (n + 3) & ~uint64_t(3);
  if constexpr (Write)
    if (padded > n) std::memset(out + n, 0, size_t(padded - n));
  return uint32_t(padded);
}

}  // namespace

uint32_t MeasureByteRunsBelow(const uint8_t* band, uint16_t rows, uint16_t width, uint32_t limit) {
  // Every stretch of equal bytes costs at least one byte of its own (its literal bytes, or a
  // run code that covers nothing else), so the stretches count a lower bound of the codes.
  // On text, where method 4 is far smaller, that bound reaches the limit long before the
  // walk would, at a fraction of its cost.
  uint64_t least = 0;
  for (uint32_t r = 0; r < rows; ++r) {
    least += byteruns::StretchCount(band + size_t(r) * width, width);
    if (least >= limit) return limit;
  }
  uint64_t equal[byteruns::kMaskWords];
  uint64_t n = 0;
  for (uint32_t r = 0; r < rows; ++r) {
    const uint8_t* row = band + size_t(r) * width;
    n += width <= kLongLiteralMax ? RowSize(row, width, equal)
                                  : CodeRow<false>(nullptr, row, width, equal);
    if (n >= limit) return limit;
  }
  return uint32_t((n + 3) & ~uint64_t(3));
}

uint32_t EncodeByteRuns(uint8_t* out, const uint8_t* band, uint16_t rows, uint16_t width,
                        bool sizeOnly) {
  return sizeOnly ? Encode<false>(out, band, rows, width) : Encode<true>(out, band, rows, width);
}

}  // namespace tarn5
