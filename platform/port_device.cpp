#include "platform/port_device.h"

#include "platform/mutex.h"

namespace tarn5::platform {
namespace {

Mutex gMutex;
PortDeviceBinding gBinding;

}  // namespace

PortDeviceBinding SetPortDevice(PortDeviceBinding binding) {
  MutexLock lock(gMutex);
  const PortDeviceBinding previous = gBinding;
  gBinding = binding;
  return previous;
}

PortReply PortDeviceControl(uint32_t requestCode, uint8_t in) {
  PortDeviceBinding binding;
  {
    MutexLock lock(gMutex);
    binding = gBinding;
  }
  // Called outside the lock: a device may take its time, or change the binding itself.
  if (binding.device == nullptr) return {PortStatus::NotInstalled, 0};
  uint8_t out = 0;
  if (binding.device(binding.context, requestCode, in, &out) == 0) return {PortStatus::Failed, 0};
  return {PortStatus::Succeeded, out};
}

}  // namespace tarn5::platform
