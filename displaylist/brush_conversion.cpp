// Brush downloads of format 1 and above: a 32 x 32 image of one value per dot halftoned
// into the 96 x 96 brush tile.
#include <cstring>

#include "colour/select_screen.h"
#include "displaylist/imaging_calls.h"
#include "include/job_state.h"

namespace tarn5 {
namespace {

constexpr int kBrushSide = 32;
constexpr std::size_t kTableBytes = 8;
constexpr std::size_t kBitRowsBytes = kBrushSide * 4;
constexpr std::size_t kValueBytes = kBrushSide * kBrushSide;

// Grey of a colour-table entry (blue, green, red, spare).
uint8_t GreyOf(const uint8_t* entry) {
  return uint8_t((11u * entry[0] + 59u * entry[1] + 30u * entry[2]) / 100u);
}

}  // namespace

void ConvertBrush(std::span<const uint8_t> pattern, uint8_t format, PatternTile& tile) {
  const JobState& job = Job();
  const bool mono = IsMono(job);
  const Screen screen = SelectScreen(mono, job.ScreenSelect);

  // One value per dot: darkness in a monochrome job, ink amount in a colour job.
  uint8_t values[kValueBytes];
  if (format == 1) {
    if (pattern.size() < kTableBytes + kBitRowsBytes) return;
    // A colour job's brush paints the black plane alone, so each entry becomes the black ink
    // it stands for, 255 - grey; a monochrome job darkens the grey through its tone curve.
    uint8_t entryValue[2];
    for (int e = 0; e < 2; ++e) {
      const uint8_t grey = GreyOf(pattern.data() + 4 * e);
      entryValue[e] = uint8_t(255 - (mono ? (*screen.toneCurve)[grey] : grey));
    }
    const uint8_t* rows = pattern.data() + kTableBytes;
    for (int r = 0; r < kBrushSide; ++r)
      for (int c = 0; c < kBrushSide; ++c)
        values[r * kBrushSide + c] = entryValue[(rows[r * 4 + c / 8] >> (7 - c % 8)) & 1];
  } else {
    if (pattern.size() < kValueBytes) return;
    std::memcpy(values, pattern.data(), kValueBytes);
  }

  std::memset(tile.Bytes, 0, kTileBytes);
  for (int i = 0; i < kTileSize; ++i)
    for (int x = 0; x < kTileSize; ++x) {
      const uint8_t t = ThresholdAt(screen, unsigned(i), unsigned(x));
      // A monochrome job reads the matrix complemented, against darkness.
      const uint8_t threshold = mono ? uint8_t(255 - t) : t;
      if (threshold < values[(i % kBrushSide) * kBrushSide + x % kBrushSide])
        tile.Bytes[i * 12 + x / 8] |= uint8_t(0x80u >> (x % 8));
    }
}

}  // namespace tarn5
