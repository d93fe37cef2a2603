// Shared libraries loaded by file name (LoadLibraryW, GetProcAddress, FreeLibrary).
// A name without '/' is looked for in the system's library path only, never in the current
// directory; symbols stay local to the library.
#pragma once

#include <string_view>
#include <utility>

namespace tarn5::platform {

// Null when the library cannot be loaded.
void* LoadLibrary(const char16_t* fileName);
void* LoadLibrary(const char* fileName);
// Null when the library or the name is null or the symbol is missing.
void* GetProcAddress(void* library, const char* name);
// Null is allowed (and false).
bool FreeLibrary(void* library);

class DynamicLibrary {
 public:
  DynamicLibrary() noexcept = default;
  explicit DynamicLibrary(void* library) noexcept : library_(library) {}
  static DynamicLibrary Load(const char16_t* fileName) {
    return DynamicLibrary(LoadLibrary(fileName));
  }
  static DynamicLibrary Load(const char* fileName) { return DynamicLibrary(LoadLibrary(fileName)); }
  DynamicLibrary(DynamicLibrary&& other) noexcept
      : library_(std::exchange(other.library_, nullptr)) {}
  DynamicLibrary& operator=(DynamicLibrary&& other) noexcept {
    if (this != &other) {
      Reset();
      library_ = std::exchange(other.library_, nullptr);
    }
    return *this;
  }
  DynamicLibrary(const DynamicLibrary&) = delete;
  DynamicLibrary& operator=(const DynamicLibrary&) = delete;
  ~DynamicLibrary() { Reset(); }

  explicit operator bool() const noexcept { return library_ != nullptr; }
  void* Get() const noexcept { return library_; }
  void* Symbol(const char* name) const { return GetProcAddress(library_, name); }
  void* Release() noexcept { return std::exchange(library_, nullptr); }
  void Reset() noexcept {
    if (library_) (void)FreeLibrary(std::exchange(library_, nullptr));
  }

 private:
  void* library_ = nullptr;
};

}  // namespace tarn5::platform
