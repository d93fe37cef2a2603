// The printer port device ("\\.\LmPortEx1" on the original system): one request with a
// one-byte input and a one-byte output per call, the device opened and closed around it.
// The host provides the device through Tarn5SetPortDevice; without one it is not installed.
#pragma once

#include <cstdint>

#include "include/tarn5um.h"

namespace tarn5::platform {

inline constexpr uint32_t kPortQueryRequest = 0x222004;
inline constexpr uint32_t kPortReleaseRequest = 0x222008;

enum class PortStatus : uint8_t {
  NotInstalled,  // the device could not be opened
  Failed,        // the device refused the request
  Succeeded,     // the request went through; `out` holds the device's answer
};

struct PortReply {
  PortStatus status;
  uint8_t out;  // 0 unless Succeeded
};

PortReply PortDeviceControl(uint32_t requestCode, uint8_t in);

// The module-wide binding (a null device: not installed). Returns the previous binding, so a
// scoped fake can put it back.
struct PortDeviceBinding {
  Tarn5PortDevice device = nullptr;
  void* context = nullptr;
};
PortDeviceBinding SetPortDevice(PortDeviceBinding binding);

}  // namespace tarn5::platform
