#include "platform/directories.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>

#include "platform/system_calls.h"
#include "platform/utf16.h"

namespace tarn5::platform {
namespace {

std::mutex gMutex;
std::optional<std::u16string> gDirectory;  // resolved directory; empty string: unusable

// A directory we may keep side files in: a real directory (not a link), ours, that no one
// else can write to.
bool IsPrivateDirectory(const std::string& path) {
  struct stat status {};
  if (Sys().lstat(path.c_str(), &status) != 0) return false;
  return S_ISDIR(status.st_mode) && status.st_uid == ::geteuid() &&
         (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool MakeDirectory(const std::string& path) {
  return Sys().mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

// Makes every missing directory of `path` (absolute), each 0700.
bool MakeDirectories(const std::string& path) {
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    if (!MakeDirectory(path.substr(0, slash))) return false;
  }
  return MakeDirectory(path);
}

std::optional<std::string> AbsoluteEnvironment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || value[0] != '/') return std::nullopt;
  std::string s(value);
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

std::u16string Usable(const std::string& path) {
  const std::u16string wide = Utf8ToUtf16(path);
  if (wide.size() > kMaxSystemDirectoryUnits || Utf16ToUtf8(wide) != path) return {};
  return wide;
}

std::u16string ResolveDefault() {
  struct Candidate {
    std::optional<std::string> base;
    const char* leaf;
    bool makeParents;  // under the user's home: parents may be missing and are ours to make
  };
  const Candidate candidates[] = {
      {AbsoluteEnvironment("XDG_DATA_HOME"), "/tarn5um", true},
      {AbsoluteEnvironment("HOME"), "/.local/share/tarn5um", true},
      {AbsoluteEnvironment("XDG_RUNTIME_DIR"), "/tarn5um", false},
      {std::string("/tmp"), nullptr, false},
  };
  for (const Candidate& c : candidates) {
    if (!c.base) continue;
    const std::string path =
        c.leaf ? *c.base + c.leaf : *c.base + "/tarn5um-" + std::to_string(::geteuid());
    const std::u16string wide = Usable(path);
    if (wide.empty()) continue;
    if (!(c.makeParents ? MakeDirectories(path) : MakeDirectory(path))) continue;
    if (!IsPrivateDirectory(path)) continue;
    // A place for the files the driver installs (message texts, instruction pages).
    (void)MakeDirectories(path + Utf16ToUtf8(kDriverSubdirectory));
    return wide;
  }
  return {};
}

std::u16string Current() {
  std::lock_guard lock(gMutex);
  if (!gDirectory) gDirectory = ResolveDefault();
  return *gDirectory;
}

uint32_t CopyOut(const std::u16string& path, std::span<char16_t> buffer) {
  if (path.empty()) {
    if (!buffer.empty()) buffer[0] = 0;
    return 0;
  }
  if (buffer.size() < path.size() + 1) {
    if (!buffer.empty()) buffer[0] = 0;
    return static_cast<uint32_t>(path.size() + 1);
  }
  path.copy(buffer.data(), path.size());
  buffer[path.size()] = 0;
  return static_cast<uint32_t>(path.size());
}

}  // namespace

std::u16string SystemDirectory() { return Current(); }

std::u16string DriverDirectory() {
  const std::u16string system = Current();
  return system.empty() ? system : system + kDriverSubdirectory;
}

uint32_t GetSystemDirectory(std::span<char16_t> buffer) {
  return CopyOut(SystemDirectory(), buffer);
}

uint32_t GetDriverDirectory(std::span<char16_t> buffer) {
  return CopyOut(DriverDirectory(), buffer);
}

void SetSystemDirectory(const char* path) {
  std::lock_guard lock(gMutex);
  if (path == nullptr || path[0] == 0) {
    gDirectory.reset();  // resolved again on next use
    return;
  }
  std::string s(path);
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  gDirectory = Usable(s);
}

}  // namespace tarn5::platform
