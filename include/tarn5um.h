/* tarn5um: host-side back end of the tarn5 colour laser printer driver.
 *
 * The rendering front end drives a job through the seven DrvFB entry points.
 * Each takes six arguments and returns the low 16 bits of its last step's
 * result (DrvFBStartDoc returns the job handle, or 0 when it refuses the job).
 * Usable from C and from Python's ctypes. */
#ifndef TARN5UM_H
#define TARN5UM_H

#include <stdint.h>
#ifdef __cplusplus
#include <cstddef>
typedef char16_t tarn5_char16;
extern "C" {
#else
#include <uchar.h>
typedef char16_t tarn5_char16;
#endif

#define TARN5_API __attribute__((visibility("default")))
#define TARN5_SETTINGS_SIZE 3340

/* 1: printer handle; 5: document name (zero-terminated UTF-16); 6: the 3340-byte settings. */
TARN5_API uintptr_t DrvFBStartDoc(uintptr_t printer, uintptr_t a2, uintptr_t a3, uintptr_t a4,
                                  uintptr_t documentName, uintptr_t settings);
/* 1: job; 6: settings. */
TARN5_API uintptr_t DrvFBStartPage(uintptr_t job, uintptr_t a2, uintptr_t a3, uintptr_t a4,
                                   uintptr_t a5, uintptr_t settings);
/* 1: job; 2: block length (low 16 bits); 3: tag word; 6: the block's display-list bytes. */
TARN5_API uintptr_t DrvFBWritePrinter(uintptr_t job, uintptr_t length, uintptr_t tag, uintptr_t a4,
                                      uintptr_t a5, uintptr_t data);
/* 1: job; 2: page number, counted from 1. */
TARN5_API uintptr_t DrvFBEndPage(uintptr_t job, uintptr_t pageNumber, uintptr_t a3, uintptr_t a4,
                                 uintptr_t a5, uintptr_t a6);
/* 1: job. */
TARN5_API uintptr_t DrvFBEndDoc(uintptr_t job, uintptr_t a2, uintptr_t a3, uintptr_t a4,
                                uintptr_t a5, uintptr_t a6);
/* 1: job; 2: the front end's count (a trailer is written when it is above 1). */
TARN5_API uintptr_t DrvFBAbort(uintptr_t job, uintptr_t count, uintptr_t a3, uintptr_t a4,
                               uintptr_t a5, uintptr_t a6);
/* 1: job; 6: settings. Always 1 for a live job. */
TARN5_API uintptr_t DrvFBUpdatePInfo(uintptr_t job, uintptr_t a2, uintptr_t a3, uintptr_t a4,
                                     uintptr_t a5, uintptr_t settings);
/* Does nothing; kept for callers that look it up. */
TARN5_API int DllMain(void* module, uint32_t reason, void* reserved);

typedef struct Tarn5Spooler {
  void* context;
  /* WritePrinter: nonzero on success; *written receives the count the spooler took. */
  int (*writePrinter)(void* context, const void* bytes, uint32_t length, uint32_t* written);
  /* StartDocPrinterW with level-1 document information: nonzero on success. */
  int (*startDocPrinter)(void* context, const char16_t* documentName, const char16_t* outputFile,
                         const char16_t* dataType);
  int (*endPagePrinter)(void* context);
  int (*endDocPrinter)(void* context);
  int (*closePrinter)(void* context);
} Tarn5Spooler;

/* A printer handle for DrvFBStartDoc. The struct is copied. */
TARN5_API uintptr_t Tarn5OpenPrinter(const Tarn5Spooler* spooler);
/* RAW output into a file; a second spooler document of the same job goes to a file of its own,
 * named from path. */
TARN5_API uintptr_t Tarn5OpenPrinterFile(const char* path);
/* Releases what Tarn5OpenPrinter or Tarn5OpenPrinterFile made, once the job is over, closing
 * the file printer's open file. 1 when every document was written and closed; 0 for a null
 * handle, and for a file printer when a write, the creation of a document's file or a close
 * failed at any time (errno then says why): the output is incomplete. A host spooler's handle
 * gives 1; its own failures reach the entry points' results. */
TARN5_API int Tarn5ClosePrinterHandle(uintptr_t printer);

/* The directory that stands for the system directory (UTF-8). */
TARN5_API void Tarn5SetSystemDirectory(const char* path);

/* MessageBoxW: returns 1 (OK), 2 (Cancel), 6 (Yes), 7 (No), or 0 when no box could be shown. */
typedef int (*Tarn5PromptHandler)(void* context, const char16_t* text, const char16_t* caption,
                                  uint32_t flags);
TARN5_API void Tarn5SetPromptHandler(Tarn5PromptHandler handler, void* context);

/* DeviceIoControl on the port device: nonzero when the request succeeded, with *out set. */
typedef int (*Tarn5PortDevice)(void* context, uint32_t requestCode, uint8_t in, uint8_t* out);
/* NULL: no port device is installed, so opening it fails. */
TARN5_API void Tarn5SetPortDevice(Tarn5PortDevice device, void* context);

#ifdef __cplusplus
}
#endif
#endif
