#include "modes/record_reader.h"

#include <cstring>

#include "include/byte_order.h"
#include "include/job_failure.h"
#include "platform/files.h"
#include "platform/heap.h"

namespace tarn5 {
namespace {

constexpr uint32_t kBufferBytes = kRecordHeaderBytes + kLargestRecordData + 1;

}  // namespace

RecordReader::RecordReader(FileHandle file, uint64_t start, uint64_t end) noexcept
    : file_(file),
      next_(start),
      end_(end < start ? start : end),
      buffer_(static_cast<uint8_t*>(platform::AllocZeroed(kBufferBytes))) {
  if (!buffer_) NoteFailure(TARN5_FAILURE_NO_MEMORY, 0, kBufferBytes);
}

RecordReader::~RecordReader() { platform::FreeBlock(buffer_); }

// Reads until `bytes` are held: false when the stretch or the file ends first, or a read
// fails. Each read says where it reads, so the file's position does not matter.
bool RecordReader::Fill(uint32_t bytes) noexcept {
  if (filled_ - begin_ >= bytes) return true;
  std::memmove(buffer_, buffer_ + begin_, filled_ - begin_);
  filled_ -= begin_;
  begin_ = 0;
  while (filled_ < bytes) {
    const uint64_t left = end_ - next_;
    const uint32_t room = kBufferBytes - filled_;
    const uint32_t want = left < room ? uint32_t(left) : room;
    if (want == 0) return false;
    uint32_t read = 0;
    const bool ok =
        platform::ReadFileAt(file_, next_, std::span<uint8_t>(buffer_ + filled_, want), &read);
    filled_ += read;
    next_ += read;
    if (!ok || read == 0) return false;
  }
  return true;
}

RecordRead RecordReader::Next(SideRecord& record) noexcept {
  if (!buffer_) return RecordRead::Damaged;
  const uint64_t left = (end_ - next_) + (filled_ - begin_);
  if (left == 0) return RecordRead::End;
  if (left < kRecordHeaderBytes || !Fill(kRecordHeaderBytes)) return RecordRead::Damaged;
  const uint32_t length = LoadLe32(buffer_ + begin_);
  if (length > kLargestRecordData || kRecordHeaderBytes + uint64_t(length) > left)
    return RecordRead::Damaged;
  if (!Fill(kRecordHeaderBytes + length)) return RecordRead::Damaged;
  record.tag = LoadLe32(buffer_ + begin_ + 4);
  record.data = std::span<const uint8_t>(buffer_ + begin_ + kRecordHeaderBytes, length);
  begin_ += kRecordHeaderBytes + length;
  return RecordRead::Record;
}

}  // namespace tarn5
