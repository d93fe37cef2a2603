// Damaged and arbitrary payloads: the decoders must answer without reading or writing outside
// either buffer (both are heap blocks of exactly their size, so ASan sees any overrun), and
// the vector row scan of the byte-run encoder must agree with its portable form.
#include <gtest/gtest.h>

#include <vector>

#include "stream/band_codecs.h"
#include "stream/byte_runs_scan.h"
#include "tests/stream/band_fixtures.h"

namespace tarn5 {
namespace {

using Bytes = std::vector<uint8_t>;
using testing::Band;
using testing::CasePrng;

// The buffer has a quarter of the band plus 8 bytes to spare: 24 rows of 96 bytes, 2304 in all,
// get 2888. A method that does not apply gives an empty payload, as its result is no length.
Bytes EncodeWith(const BandMethod& method, const Band& band) {
  Bytes out(band.bytes.size() * 5 / 4 + 8);
  uint32_t n = method.encode(out.data(), band.bytes.data(), band.rows, band.width);
  if (n == kMethodDoesNotApply) n = 0;
  out.resize(n);
  return out;
}

// Flips, overwrites, cuts or extends a valid payload.
Bytes Damage(Bytes payload, CasePrng& prng) {
  switch (prng.Below(4)) {
    case 0:
      // The empty check keeps an index from being drawn where none exists.
      for (uint32_t k = 1 + prng.Below(4); k-- && !payload.empty();)
        payload[prng.Below(uint32_t(payload.size()))] ^= uint8_t(1 << prng.Below(8));
      break;
    case 1:
      for (uint32_t k = 1 + prng.Below(4); k-- && !payload.empty();)
        payload[prng.Below(uint32_t(payload.size()))] = prng.Byte();
      break;
    // With size + 1 as the bound, the full length can be drawn too, which leaves the payload
    // undamaged.
    case 2: payload.resize(prng.Below(uint32_t(payload.size()) + 1)); break;
    case 3:
      for (uint32_t k = prng.Below(16); k--;) payload.push_back(prng.Byte());
      break;
  }
  return payload;
}

TEST(BandDecodeHostile, DamagedPayloadsStayInsideTheirBuffers) {
  int refused = 0;
  for (uint64_t n = 0; n < 3000; ++n) {
    CasePrng prng(n);
    const uint16_t rows = uint16_t(1 + prng.Below(24));
    const uint16_t width = uint16_t(4 * (1 + prng.Below(24)));
    const Band band =
        n % 2 ? testing::RandomRuns(n, rows, width) : testing::GlyphRows(n, rows, width);
    const BandMethod& m = kBandMethods[n % std::size(kBandMethods)];
    const Bytes payload = Damage(EncodeWith(m, band), prng);
    Bytes decoded(band.bytes.size());
    SCOPED_TRACE("case " + std::to_string(n));
    // Accepting a payload is no failure, since the damage may have changed nothing; refusals are
    // only counted.
    refused += !m.decode(payload, decoded, rows, width);
  }
  EXPECT_GT(refused, 500);  // the damage is mostly noticed
}

TEST(BandDecodeHostile, ArbitraryBytes) {
  for (uint64_t n = 0; n < 3000; ++n) {
    CasePrng prng(n + 77);
    // Rows, width and payload length can each be 0. The decoders' results are ignored: they only
    // have to return.
    const uint16_t rows = uint16_t(prng.Below(20));
    const uint16_t width = uint16_t(4 * prng.Below(20));
    Bytes payload(prng.Below(200));
    for (auto& b : payload) b = prng.Byte();
    Bytes decoded(size_t(rows) * width);
    for (const BandMethod& m : kBandMethods) m.decode(payload, decoded, rows, width);
  }
}

TEST(ByteRunScan, VectorAndPortableScansAgree) {
  uint64_t fast[byteruns::kMaskWords], portable[byteruns::kMaskWords];
  for (uint64_t n = 0; n < 600; ++n) {
    CasePrng prng(n);
    // The first 200 cases take every width from 0 to 199, crossing the 64-bit word edges; later
    // ones reach 700, and every 50th up to 65535.
    const uint32_t width = n < 200 ? uint32_t(n) : 1 + prng.Below(n % 50 == 0 ? 65535 : 700);
    Bytes row(width);
    for (auto& b : row) b = uint8_t(prng.Below(3));
    byteruns::EqualNeighbours(row.data(), width, fast);
    byteruns::EqualNeighboursPortable(row.data(), width, portable);
    // Covers at least one whole word past the row, which both scans must have cleared: width 64
    // checks 192 bits, and those from 63 on must be 0.
    const uint32_t words = width / 64 + 2;
    SCOPED_TRACE("width " + std::to_string(width));
    uint32_t stretches = width ? 1 : 0;
    for (uint32_t j = 0; j < words * 64; ++j) {
      const bool expected = j + 1 < width && row[j] == row[j + 1];
      ASSERT_EQ(byteruns::Bit(fast, j), expected) << j;
      ASSERT_EQ(byteruns::Bit(portable, j), expected) << j;
      // Each unequal pair starts a new stretch: 0 0 2 2 2 has one such pair, at j = 1, so 2
      // stretches.
      stretches += j + 1 < width && !expected;
    }
    ASSERT_EQ(byteruns::StretchCount(row.data(), width), stretches);
    ASSERT_EQ(byteruns::StretchCountPortable(row.data(), width), stretches);
  }
}

}  // namespace
}  // namespace tarn5
