/*
 * Routes the module's port requests to a per-code script through a static callback that gets the
 * object back as its context.
 */
#include "tests/support/fake_port_device.h"

namespace tarn5::testing {

FakePortDevice::FakePortDevice() { previous_ = platform::SetPortDevice({&OnRequest, this}); }

FakePortDevice::~FakePortDevice() { platform::SetPortDevice(previous_); }

void FakePortDevice::Answer(uint32_t code, std::vector<Reply> replies) {
  script_[code] = std::move(replies);
  // A new script starts at its first reply, even if this code was requested before.
  used_[code] = 0;
}

std::vector<FakePortDevice::Request> FakePortDevice::RequestsWith(uint32_t code) const {
  std::vector<Request> out;
  for (const auto& r : requests)
    if (r.code == code) out.push_back(r);
  return out;
}

int FakePortDevice::OnRequest(void* context, uint32_t code, uint8_t in, uint8_t* out) {
  auto& self = *static_cast<FakePortDevice*>(context);
  self.requests.push_back({code, in});
  Reply reply;
  if (auto it = self.script_.find(code); it != self.script_.end() && !it->second.empty()) {
    std::size_t& used = self.used_[code];
    // With two replies, requests one, two and three use indexes 0, 1 and 1.
    reply = it->second[used < it->second.size() ? used : it->second.size() - 1];
    ++used;
  }
  if (!reply.succeed) return 0;
  *out = reply.out < 0 ? in : static_cast<uint8_t>(reply.out);
  return 1;
}

}  // namespace tarn5::testing
