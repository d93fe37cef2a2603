// The three band encodings of the printer stream and their decoders.
// A band is `rows` rows of `width` bytes (a multiple of 4), most significant bit leftmost, 1 = ink.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "include/row_groups.h"

namespace tarn5 {

inline constexpr uint8_t kMethodRunPositions = 4;
inline constexpr uint8_t kMethodByteRuns = 6;
inline constexpr uint8_t kMethodColumnWords = 16;
inline constexpr uint32_t kMethodDoesNotApply = 0xFFFFFFFFu;

// Method 6. Returns the payload length, padding included; with sizeOnly nothing is written
// (out may be null). Writing, out must hold the length that sizeOnly returns.
uint32_t EncodeByteRuns(uint8_t* out, const uint8_t* band, uint16_t rows, uint16_t width,
                        bool sizeOnly);
// Method 6's size when it is below `limit`; otherwise some value of at least `limit` (the walk
// stops as soon as it knows).
uint32_t MeasureByteRunsBelow(const uint8_t* band, uint16_t rows, uint16_t width, uint32_t limit);
// Method 4. kMethodDoesNotApply when the code does not pay, or cannot code the band (a run
// longer than 16383 dots, a jump past the 30-bit offset). Writing, out must hold rows * width
// bytes: the encoder gives up before its codes would reach that.
// With `stretches`, the stretches of equal bytes of every row it codes are added to it (as
// method 6 counts them): a lower bound of method 6's size, found while each row is in cache.
// The rows of the row groups clear in `inkRows` (include/row_groups.h) must be white: they are
// not read.
uint32_t EncodeRunPositions(uint8_t* out, const uint8_t* band, uint16_t rows, uint16_t width,
                            bool sizeOnly, uint64_t* stretches = nullptr,
                            uint64_t inkRows = kEveryRowGroup);
// The ways method 4 finds its runs, each giving the same codes: the plain scan of 64-bit
// words, and the flat scans that turn the row 16 (SSE2) or 32 (AVX2) bytes at a time and find
// its transitions without a branch per run, the last (AVX-512 with VBMI2 and GFNI) each
// word's positions with one compress. The best the processor has is chosen once, at the first band;
// a later path includes what an earlier one needs.
enum class RunScanPath : uint8_t { kPlain, kSse2, kAvx2, kAvx512 };
RunScanPath BestRunScanPath();
// Method 4 through a given path, so the tests can hold every path against the plain one; a path
// the processor lacks runs the plain one.
uint32_t EncodeRunPositionsBy(RunScanPath path, uint8_t* out, const uint8_t* band, uint16_t rows,
                              uint16_t width, bool sizeOnly, uint64_t* stretches = nullptr,
                              uint64_t inkRows = kEveryRowGroup);
// Method 16. out must hold rows * width * 5 / 4 + 8 bytes.
uint32_t EncodeColumnWords(uint8_t* out, const uint8_t* band, uint16_t rows, uint16_t width);

// Decoders, as the printer reads a payload: they fill `band` (rows * width bytes) and
// return false on a malformed payload, never reading or writing outside either buffer.
bool DecodeByteRuns(std::span<const uint8_t> payload, std::span<uint8_t> band, uint16_t rows,
                    uint16_t width);
bool DecodeRunPositions(std::span<const uint8_t> payload, std::span<uint8_t> band, uint16_t rows,
                        uint16_t width);
bool DecodeColumnWords(std::span<const uint8_t> payload, std::span<uint8_t> band, uint16_t rows,
                       uint16_t width);

// The methods by number, as the raster block header names them: the writer encodes and
// measures through this table, the stream reader and the tests decode and name through it.
struct BandMethod {
  uint8_t number;
  std::string_view name;
  // Writing mode; out as the encoder's comment above says.
  uint32_t (*encode)(uint8_t* out, const uint8_t* band, uint16_t rows, uint16_t width);
  // Size-only mode, the exact length the writing mode gives; null for method 16, which is
  // never measured (it is the fallback).
  uint32_t (*measure)(const uint8_t* band, uint16_t rows, uint16_t width);
  bool (*decode)(std::span<const uint8_t> payload, std::span<uint8_t> band, uint16_t rows,
                 uint16_t width);
};

inline constexpr BandMethod kBandMethods[] = {
    {kMethodRunPositions, "run positions",
     [](uint8_t* out, const uint8_t* band, uint16_t rows, uint16_t width) {
       return EncodeRunPositions(out, band, rows, width, false);
     },
     [](const uint8_t* band, uint16_t rows, uint16_t width) {
       return EncodeRunPositions(nullptr, band, rows, width, true);
     },
     DecodeRunPositions},
    {kMethodByteRuns, "byte runs",
     [](uint8_t* out, const uint8_t* band, uint16_t rows, uint16_t width) {
       return EncodeByteRuns(out, band, rows, width, false);
     },
     [](const uint8_t* band, uint16_t rows, uint16_t width) {
       return EncodeByteRuns(nullptr, band, rows, width, true);
     },
     DecodeByteRuns},
    {kMethodColumnWords, "column words", EncodeColumnWords, nullptr, DecodeColumnWords},
};

// nullptr for a number that names no method.
constexpr const BandMethod* FindBandMethod(uint8_t number) {
  for (const BandMethod& m : kBandMethods)
    if (m.number == number) return &m;
  return nullptr;
}
static_assert(FindBandMethod(6)->name == "byte runs" && FindBandMethod(16)->measure == nullptr &&
              FindBandMethod(5) == nullptr);

}  // namespace tarn5
