// A stand-in colour-matching module for the loader's tests: it records every call it gets and
// answers from how it was built. FAKE_NO_CREATE leaves out the create entry point,
// FAKE_NO_GET_INFO the information call, FAKE_CREATE_FAILS makes create return 0.
#include <cstdint>
#include <cstring>

#include "tests/colour/fake_module/fake_colour_module.h"

namespace {
FakeColourModuleLog gLog;

// Takes the next slot of the log for a call of this kind with these arguments.
FakeColourModuleCall& Record(FakeColourModuleCall::Kind kind, const uintptr_t (&args)[6]) {
  FakeColourModuleCall& call = gLog.calls[gLog.count++ % kFakeMaxCalls];
  call = {};
  call.kind = kind;
  std::memcpy(call.args, args, sizeof args);
  return call;
}
}  // namespace

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

FAKE_EXPORT FakeColourModuleLog* FakeColourModuleGetLog() { return &gLog; }

#ifndef FAKE_NO_CREATE
FAKE_EXPORT uintptr_t QvIcmCreateTransform(uintptr_t a1, uintptr_t a2, uintptr_t a3, uintptr_t a4,
                                           uintptr_t a5, uintptr_t a6) {
  FakeColourModuleCall& call = Record(FakeColourModuleCall::kCreate, {a1, a2, a3, a4, a5, a6});
  if (a6) std::memcpy(call.record, reinterpret_cast<const void*>(a6), sizeof call.record);
#ifdef FAKE_CREATE_FAILS
  call.result = 0;
#else
  call.result = 0x7000 + gLog.count;
#endif
  return call.result;
}
#endif

FAKE_EXPORT uintptr_t QvIcmDeleteTransform(uintptr_t a1, uintptr_t a2, uintptr_t a3, uintptr_t a4,
                                           uintptr_t a5, uintptr_t a6) {
  FakeColourModuleCall& call = Record(FakeColourModuleCall::kDelete, {a1, a2, a3, a4, a5, a6});
  call.result = 0x10001;  // the loader passes on the low 16 bits
  return call.result;
}

// The others are only looked up; a call would be recorded as one of "other".
#define FAKE_OTHER(name)                                                                         \
  FAKE_EXPORT uintptr_t name(uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t) { \
    gLog.calls[gLog.count++ % kFakeMaxCalls].kind = FakeColourModuleCall::kOther;                \
    return 0;                                                                                    \
  }
FAKE_OTHER(QvIcmTranslateRGB)
FAKE_OTHER(QvIcmTranslateRGBs)
FAKE_OTHER(QvIcmCheckColorsInGamut)
#ifndef FAKE_NO_GET_INFO
FAKE_OTHER(QvIcmGetInfo)
#endif
