// The job's glyph and brush slots. They belong to the set-up, not to a page: a glyph or a
// brush downloaded once stays usable on every later page until its slot is downloaded again
// or the job's resources are released.
#pragma once

#include <cstdint>
#include <span>

#include "include/job_state.h"

namespace tarn5 {

// A glyph as its slot holds it: rows, width in dots, then rows x 4 ceil(width / 32) bytes of
// image (rows padded to whole 32-bit words, 1 = ink), then four zero bytes that let the fill
// read one word past the image.
struct GlyphView {
  uint16_t rows;
  uint16_t width;
  const uint8_t* image;  // null when the slot is empty
};

inline constexpr uint32_t GlyphImageBytes(uint16_t rows, uint16_t width) {
  return uint32_t(rows) * 4 * ((uint32_t(width) + 31) / 32);
}

// Replaces slot `slot` (0..4095) with the glyph whose image is `image` (exactly
// GlyphImageBytes(rows, width) bytes). When the block cannot be had the slot stays empty.
void StoreGlyph(uint16_t slot, uint16_t rows, uint16_t width, std::span<const uint8_t> image);
GlyphView LookUpGlyph(uint16_t slot);
// The same for a job already at hand; inline, as every glyph drawn looks its slot up.
inline GlyphView GlyphInSlot(const JobState& job, uint16_t slot) {
  if (slot >= kGlyphSlots || !job.GlyphSlots[slot]) return {0, 0, nullptr};
  const GlyphShape shape = job.GlyphShapes[slot];
  return {shape.Rows, shape.Width, job.GlyphSlots[slot] + 4};
}

// Replaces brush slot `slot` from a download of `format` with its pattern data (128, 136 or
// 1024 bytes). When the tile cannot be had the slot stays empty.
void StoreBrush(uint8_t slot, uint8_t format, std::span<const uint8_t> pattern);

}  // namespace tarn5
