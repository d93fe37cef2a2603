// The host interface: printer handles and the module-wide settings a host makes before a job.
#include <cerrno>
#include <cstring>

#include "include/job_failure.h"
#include "include/tarn5um.h"
#include "platform/directories.h"
#include "platform/file_printer.h"
#include "platform/heap.h"
#include "platform/port_device.h"
#include "platform/prompt.h"
#include "platform/spooler.h"
#include "stream/band_sink.h"

using tarn5::Printer;

extern "C" {

TARN5_API uintptr_t Tarn5OpenPrinter(const Tarn5Spooler* spooler) noexcept {
  if (spooler == nullptr) return 0;
  auto* printer = static_cast<Printer*>(tarn5::platform::AllocZeroed(sizeof(Printer)));
  // Without memory there is no printer to keep a reason; errno says ENOMEM.
  if (printer == nullptr) {
    errno = ENOMEM;
    return 0;
  }
  std::memcpy(&printer->Calls, spooler, sizeof(Tarn5Spooler));
  printer->Owned = nullptr;
  return reinterpret_cast<uintptr_t>(printer);
}

TARN5_API uintptr_t Tarn5OpenPrinterFile(const char* path) noexcept {
  if (path == nullptr) return 0;
  return reinterpret_cast<uintptr_t>(tarn5::platform::CreateFilePrinter(path));
}

TARN5_API int Tarn5ClosePrinterHandle(uintptr_t printer) noexcept {
  auto* p = reinterpret_cast<Printer*>(printer);
  // The built-in file printer closes its file here: a late ENOSPC or EIO means the file on
  // disk is not the stream the job wrote, and the host must be able to hear that: the result
  // is 0 and errno says why.
  errno = 0;
  return tarn5::platform::DestroyPrinter(p) ? 1 : 0;
}

TARN5_API void Tarn5SetSystemDirectory(const char* path) noexcept {
  tarn5::platform::SetSystemDirectory(path);
}

TARN5_API void Tarn5SetPromptHandler(Tarn5PromptHandler handler, void* context) noexcept {
  tarn5::platform::SetPromptHandler({handler, handler ? context : nullptr});
}

TARN5_API void Tarn5SetPortDevice(Tarn5PortDevice device, void* context) noexcept {
  tarn5::platform::SetPortDevice({device, device ? context : nullptr});
}

TARN5_API void Tarn5SetWorkerThreads(uint32_t count) noexcept { tarn5::SetWorkerThreads(count); }

}  // extern "C"
