// Reserved address space whose pages are committed on demand: what a plane lives in.
//
// Commit and decommit work on whole pages, and a range need not be page aligned:
// CommitRange makes every page the range touches readable and writable; DecommitRange gives
// back only the pages lying wholly inside the range, so a page shared with a neighbouring
// range keeps its contents until that page is decommitted with its neighbour or the region is
// released. Pages never committed, or decommitted since, read as zero once committed; bytes
// already committed keep their contents when committed again.
#pragma once

#include <cstddef>
#include <utility>

namespace tarn5::platform {

// Address space only: no memory is charged and every page faults until committed.
// Null when the space cannot be had (or bytes is 0).
void* ReserveRegion(std::size_t bytes);
// False when the pages cannot be made usable. On success they are in memory and writable, so
// neither a read nor a write of them faults.
bool CommitRange(void* address, std::size_t bytes);
// Makes the pages usable without bringing them in: each takes memory, and one fault, when first
// touched. For a large block of which a job uses little, and which it writes before it reads.
bool CommitRangeOnTouch(void* address, std::size_t bytes);
// Returns the memory to the system at once; the pages fault again until committed.
bool DecommitRange(void* address, std::size_t bytes);
// Keeps the pages committed but lets the system take them back whenever it needs memory; until
// they are written again their contents are undefined (old bytes or zero).
bool OfferRange(void* address, std::size_t bytes);
// `bytes` is the size given to ReserveRegion. Null is allowed.
bool ReleaseRegion(void* address, std::size_t bytes);

std::size_t PageSize();

// Huge pages, for a large region that is committed in pieces but mostly drawn whole (a plane):
// one fault brings in a whole huge page's memory, where small pages take one fault each.
//
// The size of the huge pages a region from ReserveHugeRegion gets; 0 when the system gives
// none (then such a region is an ordinary one).
std::size_t HugePageSize();
// As ReserveRegion, but when it is at least one huge page long, aligned to HugePageSize, marked
// for huge pages and reserved to the end of its last huge page: its spans are the
// huge-page-aligned ranges from its start to that end (the last may reach past `bytes`). Every
// page faults until committed.
void* ReserveHugeRegion(std::size_t bytes);
// `bytes` is the size given to ReserveHugeRegion. Null is allowed. Should the release fail, the
// whole reservation's memory is decommitted all the same, and the result is false.
bool ReleaseHugeRegion(void* address, std::size_t bytes);
// As CommitRange for a range lying in `span`, one span of a region from ReserveHugeRegion in
// which nothing is committed yet: the whole span's memory comes in at once, zeroed, in one
// huge page where the system has one free, but only the range becomes usable. The rest of the
// span keeps faulting until CommitRange commits it, which then finds its memory there.
bool CommitRangeInFreshSpan(void* span, void* address, std::size_t bytes);

// A reservation that releases itself.
class UniqueRegion {
 public:
  UniqueRegion() noexcept = default;
  explicit UniqueRegion(std::size_t bytes) noexcept
      : address_(ReserveRegion(bytes)), bytes_(address_ ? bytes : 0) {}
  UniqueRegion(UniqueRegion&& other) noexcept
      : address_(std::exchange(other.address_, nullptr)), bytes_(std::exchange(other.bytes_, 0)) {}
  UniqueRegion& operator=(UniqueRegion&& other) noexcept {
    if (this != &other) {
      Reset();
      address_ = std::exchange(other.address_, nullptr);
      bytes_ = std::exchange(other.bytes_, 0);
    }
    return *this;
  }
  UniqueRegion(const UniqueRegion&) = delete;
  UniqueRegion& operator=(const UniqueRegion&) = delete;
  ~UniqueRegion() { Reset(); }

  void* Get() const noexcept { return address_; }
  std::size_t Size() const noexcept { return bytes_; }
  explicit operator bool() const noexcept { return address_ != nullptr; }
  void Reset() noexcept {
    if (address_) (void)ReleaseRegion(address_, bytes_);
    address_ = nullptr;
    bytes_ = 0;
  }

 private:
  void* address_ = nullptr;
  std::size_t bytes_ = 0;
};

}  // namespace tarn5::platform
