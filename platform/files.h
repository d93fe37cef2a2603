// Files by UTF-16 path, with the dispositions and the "no sharing" rule of the side files.
//
// An open file is held with an exclusive lock for as long as it is open, so a second open of
// the same file (from this job, another job or another process) fails until the first is
// closed; DeleteFile also fails while someone holds the file open. Only regular files open.
//
// Private files (the side files of the system directory) are created owner-only (0600) and
// never opened through a symbolic link. User paths (the overlay file named in the settings)
// follow links, as the user asked for that path, and are created with the usual 0666 & umask.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <utility>

#include "include/job_state.h"  // FileHandle

namespace tarn5::platform {

// 0 in a handle field means "not opened yet"; a failed open gives kInvalidFile.
inline constexpr FileHandle kInvalidFile = ~FileHandle(0);
// Longest zero-terminated path OpenFile and DeleteFile look at.
inline constexpr std::size_t kMaxPathUnits = 32767;

enum class FileAccess : uint8_t { Read, ReadWrite };
enum class FileDisposition : uint8_t {
  CreateAlways,  // create, or truncate an existing file (write access is implied)
  OpenAlways,    // open, creating an empty file when there is none
  OpenExisting,  // open; fail when there is none
};
enum class FilePlace : uint8_t { Private, UserPath };
enum class FileMove : uint8_t { Begin, Current, End };

FileHandle OpenFile(const char16_t* path, FileAccess access, FileDisposition disposition,
                    FilePlace place = FilePlace::Private);
FileHandle OpenFile(std::u16string_view path, FileAccess access, FileDisposition disposition,
                    FilePlace place = FilePlace::Private);

// Neither 0 nor kInvalidFile.
inline bool IsValidFile(FileHandle file) { return file != 0 && file != kInvalidFile; }

// Reads up to into.size() bytes (fewer only at the end of the file). False on a read error
// or an invalid handle; *read (may be null) receives the count read either way.
bool ReadFile(FileHandle file, std::span<uint8_t> into, uint32_t* read);
// Reads up to into.size() bytes at `offset`, leaving the position as it was (fewer only at the
// end of the file). False on a read error or an invalid handle; *read receives the count.
bool ReadFileAt(FileHandle file, uint64_t offset, std::span<uint8_t> into, uint32_t* read);
// True only when every byte was written; *written (may be null) receives the count.
bool WriteFile(FileHandle file, std::span<const uint8_t> bytes, uint32_t* written);
// Moves the position; returns the new position from the start, or -1 (position unchanged).
int64_t SetFilePointer(FileHandle file, int64_t distance, FileMove method);
// Releases the handle and its lock. False for 0, kInvalidFile or a failed close.
bool CloseFile(FileHandle file);
// A symbolic link is removed itself, not its target. False when the file is missing, open
// (locked) elsewhere, or cannot be removed.
bool DeleteFile(const char16_t* path);
bool DeleteFile(std::u16string_view path);

// A private file of the caller's own in the directory of `path`, which names what it stands
// for: created exclusively, owner-only, with no name another job or process could open, follow
// or find (an unnamed file where the file system has them, otherwise a unique name next to
// `path` that is removed as soon as it is open). It goes with its last handle, also when the
// process dies. Read and write access, held with the lock of every open file.
FileHandle CreateUnnamedFile(std::u16string_view path);

// Every call of this header that fails leaves the reason in errno.

// Owns one open file; closes it on destruction.
class UniqueFile {
 public:
  UniqueFile() noexcept = default;
  explicit UniqueFile(FileHandle file) noexcept : file_(file) {}
  UniqueFile(UniqueFile&& other) noexcept : file_(std::exchange(other.file_, 0)) {}
  UniqueFile& operator=(UniqueFile&& other) noexcept {
    if (this != &other) {
      Reset();
      file_ = std::exchange(other.file_, 0);
    }
    return *this;
  }
  UniqueFile(const UniqueFile&) = delete;
  UniqueFile& operator=(const UniqueFile&) = delete;
  ~UniqueFile() { Reset(); }

  FileHandle Get() const noexcept { return file_; }
  bool Valid() const noexcept { return IsValidFile(file_); }
  FileHandle Release() noexcept { return std::exchange(file_, 0); }
  // 1 when the file was open and closed cleanly.
  bool Close() noexcept {
    return Valid() ? CloseFile(std::exchange(file_, 0)) : (file_ = 0, false);
  }
  void Reset() noexcept { (void)Close(); }

 private:
  FileHandle file_ = 0;
};

}  // namespace tarn5::platform
