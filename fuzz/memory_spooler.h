// A spooler for the fuzzers and their seed maker: it takes every write whole, into the
// std::string its context points at (or nowhere, for a null context), and accepts every other
// call.
#pragma once

#include <cstdint>
#include <string>

#include "include/tarn5um.h"

namespace tarn5::fuzzing {

inline int KeepWrite(void* context, const void* data, uint32_t length, uint32_t* written) {
  if (context) static_cast<std::string*>(context)->append(static_cast<const char*>(data), length);
  *written = length;
  return 1;
}
inline int AcceptStartDoc(void*, const char16_t*, const char16_t*, const char16_t*) { return 1; }
inline int AcceptCall(void*) { return 1; }

// The spooler's calls, writing into *stream (null: the bytes are dropped).
inline Tarn5Spooler MemorySpooler(std::string* stream) {
  return Tarn5Spooler{stream, KeepWrite, AcceptStartDoc, AcceptCall, AcceptCall, AcceptCall};
}

}  // namespace tarn5::fuzzing
