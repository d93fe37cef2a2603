// Small printer streams built piece by piece for the stream reader's tests.
#pragma once

#include "tests/support/case_rng.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "include/byte_order.h"
#include "stream/band_codecs.h"
#include "tests/support/expected_pjl.h"

namespace tarn5::tools::testing {

// The blank band of method 4: the terminator and its padding.
inline const std::vector<uint8_t> kBlankRunPositions = {0, 0, 0, 0};

using CaseRng = ::tarn5::testing::CaseRng;
using ::tarn5::testing::kA4PageHeader;
using ::tarn5::testing::kColourJobHeader;
using ::tarn5::testing::kMonoJobHeader;
using ::tarn5::testing::kPageEnd;
using ::tarn5::testing::kSecondPassHeader;
using ::tarn5::testing::kTrailer;
using ::tarn5::testing::PlaneLine;

// A stream kept in tests/data.
inline bool ReadFixture(const std::string& name, std::vector<uint8_t>& out) {
  std::ifstream in(std::string(TARN5_SOURCE_DIR) + "/tests/data/" + name, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !out.empty();
}

class StreamBuilder {
 public:
  std::vector<uint8_t> bytes;

  std::size_t size() const { return bytes.size(); }
  StreamBuilder& Text(std::string_view s) {
    bytes.insert(bytes.end(), s.begin(), s.end());
    return *this;
  }
  StreamBuilder& Bytes(const std::vector<uint8_t>& b) {
    bytes.insert(bytes.end(), b.begin(), b.end());
    return *this;
  }
  // A 12-byte block header with every field given.
  StreamBuilder& Header(uint32_t length, uint16_t band, uint8_t method, uint8_t reserved,
                        uint16_t rows, uint16_t widthDots) {
    uint8_t h[12];
    StoreBe32(h, length);
    StoreBe16(h + 4, band);
    h[6] = method;
    h[7] = reserved;
    StoreBe16(h + 8, rows);
    StoreBe16(h + 10, widthDots);
    bytes.insert(bytes.end(), h, h + 12);
    return *this;
  }
  StreamBuilder& Block(uint16_t band, uint8_t method, uint16_t rows, uint16_t widthDots,
                       const std::vector<uint8_t>& payload) {
    Header(uint32_t(payload.size() + 8), band, method, 0, rows, widthDots);
    return Bytes(payload);
  }
  // Encodes `band` (rows x bytesPerRow) with `method`; false when method 4 does not apply.
  bool EncodedBlock(uint16_t bandIndex, uint8_t method, const std::vector<uint8_t>& band,
                    uint16_t rows, uint16_t bytesPerRow) {
    std::vector<uint8_t> out(band.size() * 8 + 64);
    const uint32_t n = FindBandMethod(method)->encode(out.data(), band.data(), rows, bytesPerRow);
    if (n == kMethodDoesNotApply) return false;
    out.resize(n);
    Block(bandIndex, method, rows, uint16_t(bytesPerRow * 8), out);
    return true;
  }
};

}  // namespace tarn5::tools::testing
