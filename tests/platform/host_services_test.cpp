// The module-wide services a host sets: prompts and the port device, and the fakes for them.
#include <gtest/gtest.h>

#include "include/tarn5um.h"
#include "platform/port_device.h"
#include "platform/prompt.h"
#include "tests/support/fake_port_device.h"
#include "tests/support/fake_prompt.h"

namespace tarn5::platform {
namespace {

using testing::FakePortDevice;
using testing::FakePrompt;

// With no handler set there is nobody to ask, and the answer is 0. The tests below take their
// handlers away again, so this holds in any order.
TEST(Prompt, WithoutAHandlerNoBoxIsShown) {
  EXPECT_EQ(MessageBox(u"text", u"caption", msgbox::kOk), 0);
}

TEST(Prompt, TheHostHandlerAnswers) {
  struct Seen {
    std::u16string text, caption;
    uint32_t flags = 0;
  } seen;
  Tarn5SetPromptHandler(
      [](void* context, const char16_t* text, const char16_t* caption, uint32_t flags) {
        auto& s = *static_cast<Seen*>(context);
        // Copies both texts into strings, so the test can look at them after MessageBox has
        // returned.
        s = {text, caption, flags};
        return msgbox::kIdYes;
      },
      &seen);
  EXPECT_EQ(MessageBox(u"C:/overlay.ovl", nullptr,
                       msgbox::kYesNo | msgbox::kIconQuestion | msgbox::kSetForeground),
            msgbox::kIdYes);
  EXPECT_EQ(seen.text, u"C:/overlay.ovl");
  // The null caption reaches the handler as an empty string. A null pointer here could not be
  // turned into a string.
  EXPECT_EQ(seen.caption, u"");
  // The three flags arrive combined and unchanged.
  EXPECT_EQ(seen.flags, 0x00010024u);
  // A null handler uninstalls even with a context given. This has to happen before the test ends,
  // because the context is a local variable.
  Tarn5SetPromptHandler(nullptr, &seen);
  EXPECT_EQ(MessageBox(u"t", u"c", msgbox::kOk), 0);
}

TEST(Prompt, FakeAnswersFromItsScriptAndRestoresThePreviousHandler) {
  // The empty script makes this fake give its fallback answer, Cancel, from the first box on.
  FakePrompt outer({}, msgbox::kIdCancel);
  {
    FakePrompt inner({msgbox::kIdNo, msgbox::kIdYes});
    EXPECT_EQ(MessageBox(u"one", u"A", msgbox::kYesNo), msgbox::kIdNo);
    EXPECT_EQ(MessageBox(u"two", u"B", msgbox::kYesNo), msgbox::kIdYes);
    EXPECT_EQ(MessageBox(u"three", u"C", msgbox::kOk | msgbox::kIconWarning),
              msgbox::kIdOk);  // script used up
    ASSERT_EQ(inner.shown.size(), 3u);
    EXPECT_EQ(inner.shown[2].text, u"three");
    EXPECT_EQ(inner.shown[2].caption, u"C");
    // kOk adds no bit of its own, so only the icon flag is left.
    EXPECT_EQ(inner.shown[2].flags, msgbox::kIconWarning);
  }
  // The inner fake is gone, so the outer one answers. Its single record shows that the inner boxes
  // never reached it.
  EXPECT_EQ(MessageBox(u"four", u"D", msgbox::kOkCancel), msgbox::kIdCancel);
  EXPECT_EQ(outer.shown.size(), 1u);
}

TEST(PortDevice, NotInstalledFailedAndSucceededAreTold) {
  {
    const PortReply r = PortDeviceControl(kPortQueryRequest, 1);
    EXPECT_EQ(r.status, PortStatus::NotInstalled);
  }
  FakePortDevice port;
  // Replies are used in order for this code: the input back, then 0x42, then a failure.
  port.Answer(kPortQueryRequest, {FakePortDevice::Reply::Echo(), FakePortDevice::Reply::Byte(0x42),
                                  FakePortDevice::Reply::Fail()});
  const PortReply echo = PortDeviceControl(kPortQueryRequest, 16);
  EXPECT_EQ(echo.status, PortStatus::Succeeded);
  EXPECT_EQ(echo.out, 16);
  const PortReply other = PortDeviceControl(kPortQueryRequest, 16);
  EXPECT_EQ(other.status, PortStatus::Succeeded);
  EXPECT_EQ(other.out, 0x42);
  EXPECT_EQ(PortDeviceControl(kPortQueryRequest, 1).status, PortStatus::Failed);
  EXPECT_EQ(PortDeviceControl(kPortQueryRequest, 1).status, PortStatus::Failed);  // last repeats
  EXPECT_EQ(PortDeviceControl(kPortReleaseRequest, 1).out, 1);  // unscripted codes echo

  using Request = FakePortDevice::Request;
  // Four queries and one release. Failed requests are recorded, but the one made before the fake
  // existed is not.
  EXPECT_EQ(port.requests.size(), 5u);
  EXPECT_EQ(port.RequestsWith(kPortReleaseRequest),
            (std::vector<Request>{{kPortReleaseRequest, 1}}));
  EXPECT_EQ(port.requests[0], (Request{kPortQueryRequest, 16}));
}

TEST(PortDevice, TheHostDeviceAndUninstalling) {
  int calls = 0;
  // The callback's result decides the status: 1 is success and 0 is failure. Adding one to the
  // input tells this device apart from the fake, which echoes.
  Tarn5SetPortDevice(
      [](void* context, uint32_t code, uint8_t in, uint8_t* out) {
        ++*static_cast<int*>(context);
        *out = uint8_t(in + 1);
        return code == kPortQueryRequest ? 1 : 0;
      },
      &calls);
  EXPECT_EQ(PortDeviceControl(kPortQueryRequest, 1).out, 2);
  EXPECT_EQ(PortDeviceControl(kPortReleaseRequest, 1).status, PortStatus::Failed);
  EXPECT_EQ(calls, 2);
  {
    FakePortDevice fake;
    // The fake answers 7 with 7 where the host's device would give 8.
    EXPECT_EQ(PortDeviceControl(kPortQueryRequest, 7).out, 7);
  }
  EXPECT_EQ(PortDeviceControl(kPortQueryRequest, 1).out, 2);  // the host's device is back
  Tarn5SetPortDevice(nullptr, nullptr);
  EXPECT_EQ(PortDeviceControl(kPortQueryRequest, 1).status, PortStatus::NotInstalled);
  // Two calls before the fake and one after it. Neither the fake's request nor the one after
  // uninstalling reached the host's device.
  EXPECT_EQ(calls, 3);
}

}  // namespace
}  // namespace tarn5::platform
