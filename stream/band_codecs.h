// The three band encodings of the printer stream and their decoders.
// A band is `rows` rows of `width` bytes (a multiple of 4), most significant bit leftmost, 1 = ink.
#pragma once

#include <cstdint>
#include <span>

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
uint32_t EncodeRunPositions(uint8_t* out, const uint8_t* band, uint16_t rows, uint16_t width,
                            bool sizeOnly);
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

}  // namespace tarn5
