// Side files built record by record, as the module writes them.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "include/byte_order.h"

namespace tarn5::testing {

// One side-file record: length, tag word, data.
inline void AddRecord(std::vector<uint8_t>& file, std::span<const uint8_t> data, uint32_t tag) {
  uint8_t head[8];
  StoreLe32(head, uint32_t(data.size()));
  StoreLe32(head + 4, tag);
  file.insert(file.end(), head, head + 8);
  file.insert(file.end(), data.begin(), data.end());
}

}  // namespace tarn5::testing
