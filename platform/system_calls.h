// The few operating-system calls the module makes, reached through one table so that tests
// can make them fail (ENOMEM, ENOSPC, EINTR, short writes) without touching the system.
// Only code in platform/ and its tests include this header.
#pragma once

#include <sys/types.h>

#include <cstddef>

struct stat;

namespace tarn5::platform {

struct SystemCalls {
  void* (*mmap)(void* address, std::size_t bytes, int protection, int flags, int fd, off_t offset);
  int (*mprotect)(void* address, std::size_t bytes, int protection);
  int (*madvise)(void* address, std::size_t bytes, int advice);
  int (*munmap)(void* address, std::size_t bytes);
  int (*openat)(int directory, const char* path, int flags, mode_t mode);
  ssize_t (*read)(int fd, void* bytes, std::size_t length);
  ssize_t (*write)(int fd, const void* bytes, std::size_t length);
  int (*close)(int fd);
  off_t (*lseek)(int fd, off_t offset, int whence);
  int (*flock)(int fd, int operation);
  int (*fstat)(int fd, struct stat* status);
  int (*lstat)(const char* path, struct stat* status);
  int (*ftruncate)(int fd, off_t length);
  int (*unlink)(const char* path);
  int (*mkdir)(const char* path, mode_t mode);
  void* (*dlopen)(const char* file, int flags);
  void* (*dlsym)(void* library, const char* name);
  int (*dlclose)(void* library);
  void* (*calloc)(std::size_t count, std::size_t size);
  void (*free)(void* block);
  ssize_t (*pread)(int fd, void* bytes, std::size_t length, off_t offset);
};

// The real calls.
const SystemCalls& RealSystemCalls();
// The calls in force: the real ones unless a test has installed others.
const SystemCalls& Sys();

// Installs `calls` for the life of the object (tests only; not for concurrent use with jobs
// on other threads). Overrides nest: the previous table comes back on destruction.
class ScopedSystemCalls {
 public:
  explicit ScopedSystemCalls(const SystemCalls& calls);
  ~ScopedSystemCalls();
  ScopedSystemCalls(const ScopedSystemCalls&) = delete;
  ScopedSystemCalls& operator=(const ScopedSystemCalls&) = delete;

 private:
  SystemCalls calls_;
  const SystemCalls* previous_;
};

}  // namespace tarn5::platform
