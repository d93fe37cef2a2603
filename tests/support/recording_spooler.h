// A host spooler that remembers every call, with the bytes of every write, and fails on cue.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "include/tarn5um.h"

namespace tarn5::testing {

struct SpoolerCall {
  enum Kind { Write, StartDoc, EndPage, EndDoc, Close } kind;
  std::vector<uint8_t> bytes;  // Write: the bytes taken (all handed over, unless `take` says less)
  std::u16string documentName, outputFile, dataType;  // StartDoc
  uint32_t length = 0;                                // Write: the length asked for
};

class RecordingSpooler {
 public:
  RecordingSpooler();
  ~RecordingSpooler();
  RecordingSpooler(const RecordingSpooler&) = delete;
  RecordingSpooler& operator=(const RecordingSpooler&) = delete;

  // A printer handle for DrvFBStartDoc; released with the spooler.
  uintptr_t Handle() const { return handle_; }

  std::vector<SpoolerCall> calls;
  int failWriteNumber = 0;  // 1-based index of the write call that fails; 0 = none fails
  bool failStartDoc = false;
  bool failEndDoc = false;
  int failEndDocNumber = 0;  // 1-based index of the one EndDocPrinter call that fails; 0 = none
  // The count that the n-th write (1-based) reports while it succeeds, from its length: all of
  // it unless a test says otherwise. Only the bytes reported (at most the length) are received;
  // a failed write receives nothing.
  std::function<uint32_t(int writeNumber, uint32_t length)> take;

  // Every byte the spooler received, in order.
  std::vector<uint8_t> Stream() const;
  std::string StreamText() const {
    auto s = Stream();
    return std::string(s.begin(), s.end());
  }
  // The length handed to each write call.
  std::vector<uint32_t> WriteSizes() const;
  int Count(SpoolerCall::Kind kind) const;
  // The kinds of all calls in order, as a short string such as "W W E D C".
  std::string Trace() const;

 private:
  uintptr_t handle_ = 0;
  int writes_ = 0;
  int endDocs_ = 0;
  static int OnWrite(void* ctx, const void* bytes, uint32_t length, uint32_t* written);
  static int OnStartDoc(void* ctx, const char16_t* name, const char16_t* out, const char16_t* type);
  static int OnEndPage(void* ctx);
  static int OnEndDoc(void* ctx);
  static int OnClose(void* ctx);
};

}  // namespace tarn5::testing
