// A port device for tests. While it lives it is the module's port device; destroying it puts
// back whatever was installed before (normally: no device).
//
// By default every request succeeds and echoes its input byte (a port that may be used).
// Answer(code, replies) scripts the requests with that code: the replies are used in order,
// the last one repeating. Every request is recorded.
//
//   FakePortDevice port;
//   port.Answer(platform::kPortQueryRequest, {FakePortDevice::Reply::Byte(0)});  // refuses
//   ... DrvFBStartDoc ...
//   EXPECT_EQ(port.requests.back().code, platform::kPortReleaseRequest);
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "platform/port_device.h"

namespace tarn5::testing {

class FakePortDevice {
 public:
  struct Reply {
    bool succeed = true;
    int out = -1;  // the output byte; -1 echoes the input byte
    static Reply Echo() { return {}; }
    static Reply Byte(uint8_t b) { return {true, b}; }
    static Reply Fail() { return {false, -1}; }
  };
  struct Request {
    uint32_t code;
    uint8_t in;
    bool operator==(const Request&) const = default;
  };

  FakePortDevice();
  ~FakePortDevice();
  FakePortDevice(const FakePortDevice&) = delete;
  FakePortDevice& operator=(const FakePortDevice&) = delete;

  void Answer(uint32_t code, std::vector<Reply> replies);
  // The requests with this code, in order.
  std::vector<Request> RequestsWith(uint32_t code) const;

  std::vector<Request> requests;

 private:
  static int OnRequest(void* context, uint32_t code, uint8_t in, uint8_t* out);
  std::map<uint32_t, std::vector<Reply>> script_;
  std::map<uint32_t, std::size_t> used_;
  platform::PortDeviceBinding previous_;
};

}  // namespace tarn5::testing
