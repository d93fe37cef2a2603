/*
 * Fills one constant table with the C library's calls and keeps a process-wide atomic pointer to
 * the table in force, which Sys() loads afresh each time.
 */
#include "platform/system_calls.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

namespace tarn5::platform {
namespace {

// openat is variadic, so its address does not fit the table's four-argument pointer; the mode is
// ignored unless the flags create a file.
int OpenAt(int directory, const char* path, int flags, mode_t mode) {
  return ::openat(directory, path, flags, mode);
}

constexpr SystemCalls kReal = {
    .mmap = &::mmap,
    .mprotect = &::mprotect,
    .madvise = &::madvise,
    .munmap = &::munmap,
    .openat = &OpenAt,
    .read = &::read,
    .write = &::write,
    .close = &::close,
    .lseek = &::lseek,
    .flock = &::flock,
    .fstat = &::fstat,
    .lstat = &::lstat,
    .ftruncate = &::ftruncate,
    .unlink = &::unlink,
    .mkdir = &::mkdir,
    .dlopen = &::dlopen,
    .dlsym = &::dlsym,
    .dlclose = &::dlclose,
    .calloc = &std::calloc,
    .free = &std::free,
    .pread = &::pread,
};

std::atomic<const SystemCalls*> gCurrent{&kReal};

}  // namespace

const SystemCalls& RealSystemCalls() { return kReal; }

const SystemCalls& Sys() { return *gCurrent.load(std::memory_order_acquire); }

ScopedSystemCalls::ScopedSystemCalls(const SystemCalls& calls)
    : calls_(calls), previous_(gCurrent.load(std::memory_order_acquire)) {
  // Publishes the object's own copy, already filled: the release pairs with the acquire in Sys().
  gCurrent.store(&calls_, std::memory_order_release);
}

// Overrides must end in reverse order, or previous_ may point into a destroyed object.
ScopedSystemCalls::~ScopedSystemCalls() { gCurrent.store(previous_, std::memory_order_release); }

}  // namespace tarn5::platform
