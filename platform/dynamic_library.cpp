/*
 * Wraps dlopen, dlsym and dlclose behind null checks; a UTF-16 name is converted to UTF-8 on the
 * stack, then takes the narrow overload's path.
 */
#include "platform/dynamic_library.h"

#include <dlfcn.h>

#include <climits>

#include "platform/system_calls.h"
#include "platform/utf16.h"

namespace tarn5::platform {

void* LoadLibrary(const char* fileName) {
  if (fileName == nullptr || fileName[0] == 0) return nullptr;
  // RTLD_NOW makes unresolved functions fail the load here, not at a later call.
  return Sys().dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
}

void* LoadLibrary(const char16_t* fileName) {
  if (fileName == nullptr) return nullptr;
  constexpr std::size_t kMaxUnits = 32767;
  // One unit beyond the limit tells 32767 units (accepted) from 32768 or more (refused).
  const std::size_t length = BoundedLength(fileName, kMaxUnits + 1);
  if (length > kMaxUnits) return nullptr;
  char name[PATH_MAX];
  if (!Utf16ToUtf8Into(std::u16string_view(fileName, length), name, nullptr)) return nullptr;
  return LoadLibrary(static_cast<const char*>(name));
}

void* GetProcAddress(void* library, const char* name) {
  if (library == nullptr || name == nullptr) return nullptr;
  return Sys().dlsym(library, name);
}

// dlclose returns 0 on success.
bool FreeLibrary(void* library) { return library != nullptr && Sys().dlclose(library) == 0; }

}  // namespace tarn5::platform
