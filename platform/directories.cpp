#include "platform/directories.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "platform/mutex.h"

#include "platform/system_calls.h"
#include "platform/utf16.h"

namespace tarn5::platform {
namespace {

// Paths are built in fixed buffers: the directory itself is short, and nothing here may
// allocate (a host's call must not fail on memory half-way).
using Utf8Path = char[PATH_MAX];

#ifndef TARN5_INSTALLED_DRIVER_DIR
#define TARN5_INSTALLED_DRIVER_DIR "/usr/local/share/tarn5um/driver"
#endif

Mutex gMutex;
bool gResolved = false;  // gDirectory holds the answer (an empty one: no usable directory)
bool gNamed = false;     // the host named the system directory
DirectoryPath gDirectory;

// The installed data files' directory, as UTF-16 (empty when the name is unusable).
bool gInstalledSet = false;
DriverFilePath gInstalled;

DriverFilePath MakeInstalled(const char* path) {
  DriverFilePath out;
  const std::size_t bytes = std::strlen(path);
  // Every unit takes at least one byte, so the whole text fits `wide` and a path too long is
  // refused, never cut.
  constexpr std::size_t kMaxBytes = 3 * kMaxDriverFileUnits;
  if (bytes == 0 || bytes >= kMaxBytes) return out;
  char16_t wide[kMaxBytes + 1];
  const std::size_t n = CopyUtf8ToUtf16({path, bytes}, wide);
  if (n + 1 >= kMaxDriverFileUnits) return out;
  std::memcpy(out.units, wide, n * sizeof(char16_t));
  out.length = n;
  while (out.length > 1 && out.units[out.length - 1] == u'/') out.units[--out.length] = 0;
  return out;
}

const DriverFilePath& Installed() {
  if (!gInstalledSet) {
    gInstalled = MakeInstalled(TARN5_INSTALLED_DRIVER_DIR);
    gInstalledSet = true;
  }
  return gInstalled;
}

// `dir` + "/" + `name` into `out`; false when it does not fit.
bool JoinFile(std::u16string_view dir, std::u16string_view name, DriverFilePath& out) {
  if (dir.empty() || dir.size() + 1 + name.size() + 1 > kMaxDriverFileUnits) return false;
  std::memcpy(out.units, dir.data(), dir.size() * sizeof(char16_t));
  out.units[dir.size()] = u'/';
  std::memcpy(out.units + dir.size() + 1, name.data(), name.size() * sizeof(char16_t));
  out.length = dir.size() + 1 + name.size();
  out.units[out.length] = 0;
  return true;
}

// A regular file with something in it (links followed: the installed tree may be made of
// them).
bool HasContent(const DriverFilePath& path) {
  char name[PATH_MAX];
  if (!Utf16ToUtf8Into(path.View(), name, nullptr)) return false;
  struct stat status {};
  return ::stat(name, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0;
}

// A directory we may keep side files in: a real directory (not a link), ours, that no one
// else can write to.
bool IsPrivateDirectory(const char* path) {
  struct stat status {};
  if (Sys().lstat(path, &status) != 0) return false;
  return S_ISDIR(status.st_mode) && status.st_uid == ::geteuid() &&
         (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool MakeDirectory(const char* path) { return Sys().mkdir(path, 0700) == 0 || errno == EEXIST; }

// Makes every missing directory of `path` (absolute), each 0700.
bool MakeDirectories(char* path) {
  for (char* slash = std::strchr(path + 1, '/'); slash; slash = std::strchr(slash + 1, '/')) {
    *slash = 0;
    const bool made = MakeDirectory(path);
    *slash = '/';
    if (!made) return false;
  }
  return MakeDirectory(path);
}

// `a` followed by `b`, or false when it does not fit.
bool Join(Utf8Path& out, const char* a, const char* b) {
  const int n = std::snprintf(out, sizeof out, "%s%s", a, b);
  return n >= 0 && std::size_t(n) < sizeof out;
}

void DropTrailingSlashes(char* path) {
  std::size_t n = std::strlen(path);
  while (n > 1 && path[n - 1] == '/') path[--n] = 0;
}

// An absolute directory named by the environment, without trailing '/'; false when none.
bool AbsoluteEnvironment(const char* name, Utf8Path& out) {
  const char* value = std::getenv(name);
  if (value == nullptr || value[0] != '/' || !Join(out, value, "")) return false;
  DropTrailingSlashes(out);
  return true;
}

// The path as UTF-16 when it is valid UTF-8 that fits kMaxSystemDirectoryUnits; else empty.
DirectoryPath Usable(const char* path) {
  DirectoryPath wide;
  const std::size_t bytes = std::strlen(path);
  // A longer text cannot fit: every unit takes at least one byte.
  if (bytes > 3 * kMaxSystemDirectoryUnits + 3) return {};
  char16_t units[kMaxSystemDirectoryUnits + 2];
  const std::size_t n = CopyUtf8ToUtf16({path, bytes}, units);
  if (n > kMaxSystemDirectoryUnits) return {};
  Utf8Path back;
  std::size_t backBytes = 0;
  if (!Utf16ToUtf8Into({units, n}, back, &backBytes) || backBytes != bytes ||
      std::memcmp(back, path, bytes) != 0)
    return {};
  std::memcpy(wide.units, units, n * sizeof(char16_t));
  wide.length = n;
  return wide;
}

DirectoryPath ResolveDefault() {
  struct Candidate {
    const char* environment;  // null: the base is /tmp
    const char* leaf;         // null: "/tarn5um-<uid>"
    bool makeParents;         // under the user's home: parents may be missing and are ours to make
  };
  constexpr Candidate candidates[] = {
      {"XDG_DATA_HOME", "/tarn5um", true},
      {"HOME", "/.local/share/tarn5um", true},
      {"XDG_RUNTIME_DIR", "/tarn5um", false},
      {nullptr, nullptr, false},
  };
  for (const Candidate& c : candidates) {
    Utf8Path base;
    if (c.environment ? !AbsoluteEnvironment(c.environment, base) : !Join(base, "/tmp", ""))
      continue;
    char leaf[32];
    if (!c.leaf) std::snprintf(leaf, sizeof leaf, "/tarn5um-%u", unsigned(::geteuid()));
    Utf8Path path;
    if (!Join(path, base, c.leaf ? c.leaf : leaf)) continue;
    const DirectoryPath wide = Usable(path);
    if (wide.length == 0) continue;
    if (!(c.makeParents ? MakeDirectories(path) : MakeDirectory(path))) continue;
    if (!IsPrivateDirectory(path)) continue;
    // A place for the files the driver installs (message texts, instruction pages).
    Utf8Path driver;
    char subdirectory[std::size(kDriverSubdirectory)];  // ASCII
    for (std::size_t i = 0; i < std::size(subdirectory); ++i)
      subdirectory[i] = char(kDriverSubdirectory[i]);
    if (Join(driver, path, subdirectory)) (void)MakeDirectories(driver);
    return wide;
  }
  return {};
}

DirectoryPath Current() {
  MutexLock lock(gMutex);
  if (!gResolved) {
    gDirectory = ResolveDefault();
    gResolved = true;
  }
  return gDirectory;
}

uint32_t CopyOut(const DirectoryPath& path, std::span<char16_t> buffer) {
  if (path.length == 0) {
    if (!buffer.empty()) buffer[0] = 0;
    return 0;
  }
  if (buffer.size() < path.length + 1) {
    if (!buffer.empty()) buffer[0] = 0;
    return static_cast<uint32_t>(path.length + 1);
  }
  std::memcpy(buffer.data(), path.units, path.length * sizeof(char16_t));
  buffer[path.length] = 0;
  return static_cast<uint32_t>(path.length);
}

}  // namespace

DirectoryPath SystemDirectory() { return Current(); }

DirectoryPath DriverDirectory() {
  DirectoryPath path = Current();
  if (path.length == 0) return path;
  const std::u16string_view sub = kDriverSubdirectory;
  std::memcpy(path.units + path.length, sub.data(), sub.size() * sizeof(char16_t));
  path.length += sub.size();
  return path;
}

DriverFilePath DriverFile(std::u16string_view name) {
  bool named;
  DriverFilePath installed;
  {
    MutexLock lock(gMutex);
    named = gNamed;
    installed = Installed();
  }
  const DirectoryPath dir = DriverDirectory();
  DriverFilePath own;
  if (name.empty() || name.find(u'/') != std::u16string_view::npos) return own;
  if (!JoinFile(dir.View(), name, own)) own = {};
  if (named || (own.length != 0 && HasContent(own))) return own;
  DriverFilePath fallback;
  if (JoinFile(installed.View(), name, fallback) && HasContent(fallback)) return fallback;
  return own;
}

DriverFilePath InstalledDriverDirectory() {
  MutexLock lock(gMutex);
  return Installed();
}

void SetInstalledDriverDirectory(const char* path) {
  MutexLock lock(gMutex);
  gInstalled = MakeInstalled(path ? path : TARN5_INSTALLED_DRIVER_DIR);
  gInstalledSet = true;
}

uint32_t GetSystemDirectory(std::span<char16_t> buffer) {
  return CopyOut(SystemDirectory(), buffer);
}

uint32_t GetDriverDirectory(std::span<char16_t> buffer) {
  return CopyOut(DriverDirectory(), buffer);
}

void SetSystemDirectory(const char* path) {
  MutexLock lock(gMutex);
  if (path == nullptr || path[0] == 0) {
    gResolved = false;  // resolved again on next use
    gNamed = false;
    return;
  }
  gNamed = true;
  Utf8Path s;
  gResolved = true;
  if (!Join(s, path, "")) {
    gDirectory = {};  // too long to be usable
    return;
  }
  DropTrailingSlashes(s);
  gDirectory = Usable(s);
}

}  // namespace tarn5::platform
