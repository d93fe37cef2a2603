/*
 * Stands in for a host spooler by handing out a printer handle whose callbacks lead back to this
 * object. Each callback appends a record to `calls` before it returns, failed calls included, and
 * the failure fields and `take` decide what it reports. The stream, write sizes, counts and trace
 * are all computed from that one list.
 */
#include "tests/support/recording_spooler.h"

#include <algorithm>

namespace tarn5::testing {

RecordingSpooler::RecordingSpooler() {
  Tarn5Spooler s{};
  // The callbacks cast this pointer back to the object, so it must stay at one address while the
  // handle is in use.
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
    if (c.kind == SpoolerCall::Write) out.insert(out.end(), c.bytes.begin(), c.bytes.end());
  return out;
}

std::vector<uint32_t> RecordingSpooler::WriteSizes() const {
  std::vector<uint32_t> out;
  for (const auto& c : calls)
    if (c.kind == SpoolerCall::Write) out.push_back(c.length);
  return out;
}

int RecordingSpooler::Count(SpoolerCall::Kind kind) const {
  int n = 0;
  for (const auto& c : calls) n += c.kind == kind;
  return n;
}

std::string RecordingSpooler::Trace() const {
  // Indexed by SpoolerCall::Kind, so the letters must keep the enum's order.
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
  ++self->writes_;
  const bool fails = self->failWriteNumber && self->writes_ == self->failWriteNumber;
  // `take` is not consulted for a failing write, which takes 0 bytes.
  const uint32_t taken = fails ? 0 : self->take ? self->take(self->writes_, length) : length;
  // Only what is taken is copied: a spooler that takes one byte at a time stays linear.
  SpoolerCall call{
      SpoolerCall::Write, std::vector<uint8_t>(p, p + std::min(taken, length)), {}, {}, {}};
  // Kept apart from the bytes, so WriteSizes() shows the full request even after a short or failed
  // write.
  call.length = length;
  self->calls.push_back(std::move(call));
  // The count is reported uncapped: if `take` returns 12 for a length of 10, 10 bytes are recorded
  // but 12 reported.
  if (written) *written = taken;
  return fails ? 0 : 1;
}

int RecordingSpooler::OnStartDoc(void* ctx, const char16_t* name, const char16_t* out,
                                 const char16_t* type) {
  auto* self = static_cast<RecordingSpooler*>(ctx);
  // Null strings are recorded as empty ones.
  self->calls.push_back(
      {SpoolerCall::StartDoc, {}, name ? name : u"", out ? out : u"", type ? type : u""});
  return self->failStartDoc ? 0 : 1;
}

int RecordingSpooler::OnEndPage(void* ctx) {
  static_cast<RecordingSpooler*>(ctx)->calls.push_back({SpoolerCall::EndPage, {}, {}, {}, {}});
  return 1;
}
int RecordingSpooler::OnEndDoc(void* ctx) {
  auto* self = static_cast<RecordingSpooler*>(ctx);
  self->calls.push_back({SpoolerCall::EndDoc, {}, {}, {}, {}});
  ++self->endDocs_;
  // `failEndDoc` fails every call, `failEndDocNumber` just the one whose number matches.
  const bool fails =
      self->failEndDoc || (self->failEndDocNumber && self->endDocs_ == self->failEndDocNumber);
  return fails ? 0 : 1;
}
int RecordingSpooler::OnClose(void* ctx) {
  static_cast<RecordingSpooler*>(ctx)->calls.push_back({SpoolerCall::Close, {}, {}, {}, {}});
  return 1;
}

}  // namespace tarn5::testing
