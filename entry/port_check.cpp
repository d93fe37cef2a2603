#include "entry/entry_support.h"
#include "platform/port_device.h"

namespace tarn5 {

// A port device that is not installed cannot hold the port, so the port may be used; one
// that is installed must echo the port kind to grant it.
uint16_t PortQuery(uint8_t kind) {
  const platform::PortReply reply = platform::PortDeviceControl(platform::kPortQueryRequest, kind);
  if (reply.status == platform::PortStatus::NotInstalled) return 1;
  return reply.status == platform::PortStatus::Succeeded && reply.out == kind ? 1 : 0;
}

void PortRelease(uint8_t kind) {
  (void)platform::PortDeviceControl(platform::kPortReleaseRequest, kind);
}

}  // namespace tarn5
