// Display-list operands appended to a page's bytes, little-endian as the front end writes them.
#pragma once

#include <cstdint>
#include <vector>

#include "include/byte_order.h"

namespace tarn5::testing {

inline void Put16(std::vector<uint8_t>& dl, uint32_t v) {
  uint8_t b[2];
  StoreLe16(b, v);
  for (uint8_t x : b) dl.push_back(x);
}

inline void Put32(std::vector<uint8_t>& dl, uint32_t v) {
  uint8_t b[4];
  StoreLe32(b, v);
  for (uint8_t x : b) dl.push_back(x);
}

}  // namespace tarn5::testing
