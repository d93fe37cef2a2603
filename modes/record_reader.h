// Reading side-file records back: one record at a time from a stretch of the file, each
// whole before it is handed on. A record that does not lie wholly inside the stretch, or that
// cannot be read, ends the reading as damaged, before any of its values is used. Internal to
// modes/.
#pragma once

#include <cstdint>
#include <span>

#include "include/job_state.h"

namespace tarn5 {

// The largest record: a block keeps only the low 16 bits of its length.
inline constexpr uint32_t kLargestRecordData = 65535;
inline constexpr uint32_t kRecordHeaderBytes = 8;

struct SideRecord {
  std::span<const uint8_t> data;
  uint32_t tag = 0;
};

enum class RecordRead : uint8_t { Record, End, Damaged };

class RecordReader {
 public:
  // The records of file bytes [start, end). The reader's buffer may fail to come: Valid() says.
  RecordReader(FileHandle file, uint64_t start, uint64_t end) noexcept;
  ~RecordReader();
  RecordReader(const RecordReader&) = delete;
  RecordReader& operator=(const RecordReader&) = delete;

  bool Valid() const noexcept { return buffer_ != nullptr; }
  // The next record, whose data stays valid until the next call.
  RecordRead Next(SideRecord& record) noexcept;
  // The file offset of the first byte not yet handed on: where damage begins.
  uint64_t Offset() const noexcept { return next_ - (filled_ - begin_); }

 private:
  bool Fill(uint32_t bytes) noexcept;
  FileHandle file_;
  uint64_t next_;  // the file offset of the next byte to read into the buffer
  uint64_t end_;
  uint8_t* buffer_;
  uint32_t begin_ = 0, filled_ = 0;
};

}  // namespace tarn5
