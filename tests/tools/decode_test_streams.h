// Small printer streams built piece by piece for the stream reader's tests.
#pragma once

#include "tests/support/case_rng.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "include/byte_order.h"
#include "stream/band_codecs.h"

namespace tarn5::tools::testing {

inline const std::string kColourJobHeader =
    "\x1B%-12345X@PJL SET PAPERTYPE = NORMAL ON\r\n@PJL SET DENSITY = 1\r\n"
    "@PJL SET TONERSAVE = OFF\r\n@PJL ENTER LANGUAGE = SMART\r\n$PJL JOB START\r\n";
inline const std::string kMonoJobHeader =
    "\x1B%-12345X@PJL SET PAPERTYPE = NORMAL\r\n@PJL DEFAULT TIMEOUT = 0\r\n"
    "@PJL SET DENSITY = 3\r\n@PJL SET ECONOMODE = OFF\r\n@PJL SET RET = OFF\r\n"
    "@PJL SET JAMRECOVERY = OFF\r\n@PJL SET REPRINT = OFF\r\n@PJL SET ALTITUDE = LOW\r\n"
    "@PJL ENTER LANGUAGE = SMART\r\n$PJL JOB START\r\n";
inline const std::string kSecondPassHeader =
    "\x1B%-12345X@PJL SET PAPERTYPE = NORMAL ON\r\n@PJL SET DENSITY = 1\r\n"
    "@PJL SET TONERSAVE = OFF\r\n@PJL ENTER LANGUAGE = SMART\r\n$PJL JOB START\r\n"
    "$PJL MANUAL DUPLEX\r\n";
inline const std::string kA4PageHeader =
    "$PJL RESOLUTION = 600\r\n$PJL COPIES = 1\r\n$PJL PAGE A4 AUTO\r\n$PJL BITMAP START\r\n";
inline const std::string kPageEnd = "$PJL PRINT 4\r\n";
inline const std::string kTrailer =
    "$PJL EOJ\r\n$PJL SYNC\r\n$PJL RELEASE 0 2047\r\n$PJL GARBAGE\r\n\x1B%-12345X\r\n";

inline std::string PlaneLine(std::string_view which) {
  return "$PJL COLOR " + std::string(which) + "\r\n$PJL BITMAP START\r\n";
}

// The blank band of method 4: the terminator and its padding.
inline const std::vector<uint8_t> kBlankRunPositions = {0, 0, 0, 0};

using CaseRng = ::tarn5::testing::CaseRng;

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
