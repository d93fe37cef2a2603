#include "platform/prompt.h"

#include "platform/mutex.h"

namespace tarn5::platform {
namespace {

Mutex gMutex;
PromptBinding gBinding;

}  // namespace

PromptBinding SetPromptHandler(PromptBinding binding) {
  MutexLock lock(gMutex);
  const PromptBinding previous = gBinding;
  gBinding = binding;
  return previous;
}

int MessageBox(const char16_t* text, const char16_t* caption, uint32_t flags) {
  PromptBinding binding;
  {
    MutexLock lock(gMutex);
    binding = gBinding;
  }
  // The box is modal and may wait on the user for long: never hold the lock meanwhile.
  if (binding.handler == nullptr) return 0;
  return binding.handler(binding.context, text ? text : u"", caption ? caption : u"", flags);
}

}  // namespace tarn5::platform
