// A sheet to interpret display lists onto, a builder for command bytes and a plane reader.
#pragma once

#include "tests/support/case_rng.h"

#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

#include "displaylist/accumulator.h"
#include "displaylist/drawing_state.h"
#include "include/byte_order.h"
#include "include/job_state.h"
#include "page/plane_gate.h"
#include "page/plane_store.h"
#include "tests/support/test_job.h"

namespace tarn5::dltest {

// Display-list bytes, built command by command: operands little-endian as the front end
// writes them.
struct Dl {
  std::vector<uint8_t> bytes;
  Dl& u8(uint32_t v) {
    bytes.push_back(uint8_t(v));
    return *this;
  }
  Dl& u16(uint32_t v) {
    uint8_t b[2];
    StoreLe16(b, v);
    for (uint8_t x : b) bytes.push_back(x);
    return *this;
  }
  Dl& u32(uint32_t v) {
    uint8_t b[4];
    StoreLe32(b, v);
    for (uint8_t x : b) bytes.push_back(x);
    return *this;
  }
  // Image words are big-endian, most significant bit the leftmost dot.
  Dl& be32(uint32_t v) {
    uint8_t b[4];
    StoreBe32(b, v);
    for (uint8_t x : b) bytes.push_back(x);
    return *this;
  }
  Dl& raw(std::initializer_list<uint8_t> b) {
    bytes.insert(bytes.end(), b);
    return *this;
  }
  Dl& raw(std::span<const uint8_t> b) {
    bytes.insert(bytes.end(), b.begin(), b.end());
    return *this;
  }
  Dl& repeat(uint8_t v, std::size_t n) {
    bytes.insert(bytes.end(), n, v);
    return *this;
  }

  Dl& row(uint16_t v) { return u8(96).u16(v); }
  Dl& col(uint16_t v) { return u8(98).u16(v); }
  Dl& right(uint16_t v) { return u8(100).u16(v); }
  Dl& height(uint16_t v) { return u8(102).u16(v); }
  Dl& colour(uint32_t w) { return u8(113).u32(w); }
  Dl& rop(uint8_t code) { return u8(115).u8(code); }
  Dl& ropColour(uint8_t code, uint32_t w) { return u8(117).u8(code).u32(w); }
  Dl& rect(uint16_t rows, uint16_t width) { return u8(84).u16(rows).u16(width); }
  Dl& small(uint8_t rows, uint8_t width) { return u8(83).u8(rows).u8(width); }
  Dl& glyph(uint16_t slot) { return u8(64).u16(slot); }
  // Glyph download; image rows given as 32-bit words, one word per row (width <= 32).
  Dl& glyphDef(uint16_t slot, uint16_t width, std::initializer_list<uint32_t> rows) {
    u8(1).u8(0).u16(slot).u16(uint16_t(rows.size())).u16(width);
    for (uint32_t w : rows) be32(w);
    return *this;
  }
};

using CaseRng = ::tarn5::testing::CaseRng;

inline testing::TestJobOptions SheetOptions(bool mono, bool displayList) {
  testing::TestJobOptions o;
  o.mono = mono;
  o.displayList = displayList;
  return o;
}

// An A4 sheet at 600 dpi (6814 rows of 596 bytes, 4768 dots, chunks of 128 rows) with its
// tone tiles built, as a job's set-up leaves it.
class Sheet {
 public:
  explicit Sheet(bool mono = false, bool displayList = true)
      : job_(SheetOptions(mono, displayList)) {
    const auto settings = PlainJobSettings();
    StartSheet(settings.data());
    BuildToneTiles();
  }
  JobState& job() { return job_.state(); }

  // Appends the bytes as one block and interprets them, as the end of a page does.
  void Run(const Dl& dl, int16_t rowOrigin = 0, int16_t columnOrigin = 0) {
    AppendBlock(dl.bytes, 0, rowOrigin, columnOrigin);
    InterpretDisplayList(rowOrigin, columnOrigin);
    job().FillCount = 0;
  }
  // The next sheet: the planes are released and set up again; the caches stay.
  void NextSheet() {
    ReleasePlanes();
    const auto settings = PlainJobSettings();
    StartSheet(settings.data());
  }

 private:
  testing::TestJob job_;
};

inline bool IsCommitted(int plane, uint32_t chunk) {
  return Job().Planes[plane].Committed[chunk] != 0;
}

inline int CommittedChunks(int plane) {
  int n = 0;
  for (int k = 0; k < kMaxChunks; ++k) n += IsCommitted(plane, uint32_t(k));
  return n;
}

// A dot of a plane; rows of uncommitted chunks read as blank.
inline bool Dot(int plane, uint32_t row, uint32_t column) {
  const JobState& job = Job();
  const uint8_t* chunk = ChunkDots(Job(), plane, row / job.RowsPerChunk);
  if (!chunk) return false;
  const uint8_t byte = chunk[std::size_t(row % job.RowsPerChunk) * job.BytesPerRow + column / 8];
  return (byte >> (7 - column % 8)) & 1;
}

// Inked dots of plane `plane` in rows [r0, r1) and columns [c0, c1).
inline int InkIn(int plane, uint32_t r0, uint32_t r1, uint32_t c0, uint32_t c1) {
  int n = 0;
  for (uint32_t r = r0; r < r1; ++r)
    for (uint32_t c = c0; c < c1; ++c) n += Dot(plane, r, c);
  return n;
}

inline bool TileDot(const PatternTile& tile, int r, int c) {
  return (tile.Bytes[r * 12 + c / 8] >> (7 - c % 8)) & 1;
}

}  // namespace tarn5::dltest
