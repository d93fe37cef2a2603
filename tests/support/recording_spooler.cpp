#include "tests/support/recording_spooler.h"

#include <algorithm>

namespace tarn5::testing {

RecordingSpooler::RecordingSpooler() {
  Tarn5Spooler s{};
  s.context = this;
  s.writePrinter = &OnWrite;
  s.startDocPrinter = &OnStartDoc;
  s.endPagePrinter = &OnEndPage;
  s.endDocPrinter = &OnEndDoc;
  s.closePrinter = &OnClose;
  handle_ = Tarn5OpenPrinter(&s);
}

RecordingSpooler::~RecordingSpooler() { Tarn5ClosePrinterHandle(handle_); }

std::vector<uint8_t> RecordingSpooler::Stream() const {
  std::vector<uint8_t> out;
  for (const auto& c : calls)
    if (c.kind == SpoolerCall::Write)
      out.insert(out.end(), c.bytes.begin(),
                 c.bytes.begin() + std::min<std::size_t>(c.taken, c.bytes.size()));
  return out;
}

std::vector<uint32_t> RecordingSpooler::WriteSizes() const {
  std::vector<uint32_t> out;
  for (const auto& c : calls)
    if (c.kind == SpoolerCall::Write) out.push_back(uint32_t(c.bytes.size()));
  return out;
}

int RecordingSpooler::Count(SpoolerCall::Kind kind) const {
  int n = 0;
  for (const auto& c : calls) n += c.kind == kind;
  return n;
}

std::string RecordingSpooler::Trace() const {
  static const char* names[] = {"W", "S", "P", "D", "C"};
  std::string out;
  for (const auto& c : calls) {
    if (!out.empty()) out += ' ';
    out += names[c.kind];
  }
  return out;
}

int RecordingSpooler::OnWrite(void* ctx, const void* bytes, uint32_t length, uint32_t* written) {
  auto* self = static_cast<RecordingSpooler*>(ctx);
  const auto* p = static_cast<const uint8_t*>(bytes);
  self->calls.push_back({SpoolerCall::Write, std::vector<uint8_t>(p, p + length), {}, {}, {}});
  ++self->writes_;
  if (self->failWriteNumber && self->writes_ == self->failWriteNumber) {
    if (written) *written = 0;
    return 0;
  }
  const uint32_t taken = self->take ? self->take(self->writes_, length) : length;
  self->calls.back().taken = taken;
  if (written) *written = taken;
  return 1;
}

int RecordingSpooler::OnStartDoc(void* ctx, const char16_t* name, const char16_t* out,
                                 const char16_t* type) {
  auto* self = static_cast<RecordingSpooler*>(ctx);
  self->calls.push_back(
      {SpoolerCall::StartDoc, {}, name ? name : u"", out ? out : u"", type ? type : u""});
  return self->failStartDoc ? 0 : 1;
}

int RecordingSpooler::OnEndPage(void* ctx) {
  static_cast<RecordingSpooler*>(ctx)->calls.push_back({SpoolerCall::EndPage, {}, {}, {}, {}});
  return 1;
}
int RecordingSpooler::OnEndDoc(void* ctx) {
  static_cast<RecordingSpooler*>(ctx)->calls.push_back({SpoolerCall::EndDoc, {}, {}, {}, {}});
  return 1;
}
int RecordingSpooler::OnClose(void* ctx) {
  static_cast<RecordingSpooler*>(ctx)->calls.push_back({SpoolerCall::Close, {}, {}, {}, {}});
  return 1;
}

}  // namespace tarn5::testing
