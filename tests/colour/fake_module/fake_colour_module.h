// What the stand-in colour-matching module remembers of its calls (FakeColourModuleGetLog).
#pragma once

#include <cstdint>

inline constexpr int kFakeMaxCalls = 16;

struct FakeColourModuleCall {
  enum Kind : int { kNone, kCreate, kDelete, kOther } kind = kNone;
  uintptr_t args[6] = {};
  uintptr_t result = 0;
  uint8_t record[1084] = {};  // create: the parameter record as it was during the call
};

struct FakeColourModuleLog {
  int count = 0;
  FakeColourModuleCall calls[kFakeMaxCalls];
};

using FakeColourModuleGetLogFn = FakeColourModuleLog* (*)();
