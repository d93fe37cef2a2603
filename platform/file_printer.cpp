#include "platform/file_printer.h"

#include <fcntl.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "platform/heap.h"
#include "platform/system_calls.h"
#include "platform/unique_fd.h"

namespace tarn5::platform {
namespace {

struct FilePrinter {
  char path[PATH_MAX];
  uint32_t documents = 0;  // documents started so far
  UniqueFd file;
};

// The user's output path is opened as given: following a link there is what they asked for.
bool OpenDocument(FilePrinter& p) {
  char name[PATH_MAX];
  if (!NumberedDocumentName(p.path, p.documents + 1, name)) return false;
  const int fd = Sys().openat(AT_FDCWD, name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  p.file = UniqueFd(fd);
  ++p.documents;
  return true;
}

int OnWrite(void* context, const void* bytes, uint32_t length, uint32_t* written) {
  auto& p = *static_cast<FilePrinter*>(context);
  *written = 0;
  if (!p.file.Valid()) return 0;
  if (length == 0) return 1;
  if (bytes == nullptr) return 0;
  const std::size_t done = WriteAll(p.file.Get(), bytes, length);
  *written = static_cast<uint32_t>(done);
  return done == length;
}

int OnStartDoc(void* context, const char16_t*, const char16_t*, const char16_t*) {
  auto& p = *static_cast<FilePrinter*>(context);
  if (!p.file.Close()) return 0;
  return OpenDocument(p);
}

int OnEndPage(void*) { return 1; }

int OnEndDoc(void* context) {
  auto& p = *static_cast<FilePrinter*>(context);
  return p.file.Close();
}

int OnClose(void* context) {
  auto& p = *static_cast<FilePrinter*>(context);
  return p.file.Close();
}

}  // namespace

bool NumberedDocumentName(const char* path, uint32_t n, std::span<char> out) {
  const std::size_t length = std::strlen(path);
  if (n <= 1) {
    if (length + 1 > out.size()) return false;
    std::memcpy(out.data(), path, length + 1);
    return true;
  }
  const char* slash = std::strrchr(path, '/');
  const std::size_t base = slash == nullptr ? 0 : std::size_t(slash - path) + 1;
  const char* dotAt = std::strrchr(path, '.');
  std::size_t dot = dotAt == nullptr ? length : std::size_t(dotAt - path);
  // A leading dot names a hidden file, not an extension.
  if (dot <= base) dot = length;
  const int written =
      std::snprintf(out.data(), out.size(), "%.*s.%u%s", int(dot), path, unsigned(n), path + dot);
  return written >= 0 && std::size_t(written) < out.size();
}

Printer* CreateFilePrinter(const char* path) {
  if (path == nullptr || path[0] == 0 || std::strlen(path) >= PATH_MAX) return nullptr;
  void* block = AllocZeroed(sizeof(FilePrinter));
  if (block == nullptr) return nullptr;
  auto* state = new (block) FilePrinter;
  std::memcpy(state->path, path, std::strlen(path) + 1);
  auto* printer = static_cast<Printer*>(AllocZeroed(sizeof(Printer)));
  if (printer == nullptr || !OpenDocument(*state)) {
    FreeBlock(printer);
    state->~FilePrinter();
    FreeBlock(state);
    return nullptr;
  }
  printer->Calls.context = state;
  printer->Calls.writePrinter = &OnWrite;
  printer->Calls.startDocPrinter = &OnStartDoc;
  printer->Calls.endPagePrinter = &OnEndPage;
  printer->Calls.endDocPrinter = &OnEndDoc;
  printer->Calls.closePrinter = &OnClose;
  printer->Owned = state;
  return printer;
}

void DestroyPrinter(Printer* printer) {
  if (printer == nullptr) return;
  if (auto* state = static_cast<FilePrinter*>(printer->Owned)) {
    state->~FilePrinter();
    FreeBlock(state);
  }
  FreeBlock(printer);
}

}  // namespace tarn5::platform
