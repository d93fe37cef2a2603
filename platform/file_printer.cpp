#include "platform/file_printer.h"

#include <fcntl.h>

#include <cerrno>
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
  // The error of the first write, open or close that failed, 0 while every byte has reached
  // its file. It stays: a job whose output was cut short must not pass for a printed one.
  int error = 0;
};

bool Fail(FilePrinter& p, int error) {
  if (p.error == 0) p.error = error != 0 ? error : EIO;
  return false;
}

// The user's output path is opened as given: following a link there is what they asked for.
bool OpenDocument(FilePrinter& p) {
  char name[PATH_MAX];
  if (!NumberedDocumentName(p.path, p.documents + 1, name)) return Fail(p, ENAMETOOLONG);
  const int fd = Sys().openat(AT_FDCWD, name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return Fail(p, errno);
  p.file = UniqueFd(fd);
  ++p.documents;
  return true;
}

// A late ENOSPC or EIO (a network file system, a quota) shows only at the close: the file on
// disk is then shorter than what was written, so the document counts as failed.
bool CloseDocument(FilePrinter& p) {
  if (!p.file.Valid()) return true;
  return p.file.Close() || Fail(p, errno);
}

int OnWrite(void* context, const void* bytes, uint32_t length, uint32_t* written) {
  auto& p = *static_cast<FilePrinter*>(context);
  *written = 0;
  // Bytes with no document to take them are lost as surely as bytes the disk refused.
  if (!p.file.Valid()) return Fail(p, EBADF);
  if (length == 0) return 1;
  if (bytes == nullptr) return Fail(p, EFAULT);
  const std::size_t done = WriteAll(p.file.Get(), bytes, length);
  *written = static_cast<uint32_t>(done);
  return done == length || Fail(p, errno);
}

int OnStartDoc(void* context, const char16_t*, const char16_t*, const char16_t*) {
  auto& p = *static_cast<FilePrinter*>(context);
  if (!CloseDocument(p)) return 0;
  return OpenDocument(p);
}

int OnEndPage(void*) { return 1; }

int OnEndDoc(void* context) { return CloseDocument(*static_cast<FilePrinter*>(context)); }

int OnClose(void* context) { return CloseDocument(*static_cast<FilePrinter*>(context)); }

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

bool DestroyPrinter(Printer* printer) {
  if (printer == nullptr) return false;
  int error = 0;
  if (auto* state = static_cast<FilePrinter*>(printer->Owned)) {
    CloseDocument(*state);
    error = state->error;
    state->~FilePrinter();
    FreeBlock(state);
  }
  FreeBlock(printer);
  if (error != 0) errno = error;
  return error == 0;
}

}  // namespace tarn5::platform
