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
#ifdef __cplusplus
/* Nothing thrown inside the module ever reaches the caller. */
#define TARN5_NOEXCEPT noexcept
#else
#define TARN5_NOEXCEPT
#endif
#define TARN5_SETTINGS_SIZE 3340

/* 1: printer handle; 5: document name (zero-terminated UTF-16); 6: the 3340-byte settings. */
TARN5_API uintptr_t DrvFBStartDoc(uintptr_t printer, uintptr_t a2, uintptr_t a3, uintptr_t a4,
                                  uintptr_t documentName, uintptr_t settings) TARN5_NOEXCEPT;
/* 1: job; 6: settings. */
TARN5_API uintptr_t DrvFBStartPage(uintptr_t job, uintptr_t a2, uintptr_t a3, uintptr_t a4,
                                   uintptr_t a5, uintptr_t settings) TARN5_NOEXCEPT;
/* 1: job; 2: block length (low 16 bits); 3: tag word; 6: the block's display-list bytes. */
TARN5_API uintptr_t DrvFBWritePrinter(uintptr_t job, uintptr_t length, uintptr_t tag, uintptr_t a4,
                                      uintptr_t a5, uintptr_t data) TARN5_NOEXCEPT;
/* 1: job; 2: page number, counted from 1. */
TARN5_API uintptr_t DrvFBEndPage(uintptr_t job, uintptr_t pageNumber, uintptr_t a3, uintptr_t a4,
                                 uintptr_t a5, uintptr_t a6) TARN5_NOEXCEPT;
/* 1: job. */
TARN5_API uintptr_t DrvFBEndDoc(uintptr_t job, uintptr_t a2, uintptr_t a3, uintptr_t a4,
                                uintptr_t a5, uintptr_t a6) TARN5_NOEXCEPT;
/* 1: job; 2: the front end's count (a trailer is written when it is above 1). */
TARN5_API uintptr_t DrvFBAbort(uintptr_t job, uintptr_t count, uintptr_t a3, uintptr_t a4,
                               uintptr_t a5, uintptr_t a6) TARN5_NOEXCEPT;
/* 1: job; 6: settings. Always 1 for a live job. */
TARN5_API uintptr_t DrvFBUpdatePInfo(uintptr_t job, uintptr_t a2, uintptr_t a3, uintptr_t a4,
                                     uintptr_t a5, uintptr_t settings) TARN5_NOEXCEPT;
/* Does nothing; kept for callers that look it up. */
TARN5_API int DllMain(void* module, uint32_t reason, void* reserved) TARN5_NOEXCEPT;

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
TARN5_API uintptr_t Tarn5OpenPrinter(const Tarn5Spooler* spooler) TARN5_NOEXCEPT;
/* RAW output into a file; a second spooler document of the same job goes to a file of its own,
 * named from path. */
TARN5_API uintptr_t Tarn5OpenPrinterFile(const char* path) TARN5_NOEXCEPT;
/* Releases what Tarn5OpenPrinter or Tarn5OpenPrinterFile made, once the job is over, closing
 * the file printer's open file. 1 when every document was written and closed; 0 for a null
 * handle, and for a file printer when a write, the creation of a document's file or a close
 * failed at any time (errno then says why, and the thread keeps the reason
 * TARN5_FAILURE_OUTPUT_CLOSE): the output is incomplete. A host spooler's handle gives 1; its
 * own failures reach the entry points' results. */
TARN5_API int Tarn5ClosePrinterHandle(uintptr_t printer) TARN5_NOEXCEPT;

/* The directory that stands for the system directory (UTF-8). */
TARN5_API void Tarn5SetSystemDirectory(const char* path) TARN5_NOEXCEPT;

/* MessageBoxW: returns 1 (OK), 2 (Cancel), 6 (Yes), 7 (No), or 0 when no box could be shown. */
typedef int (*Tarn5PromptHandler)(void* context, const char16_t* text, const char16_t* caption,
                                  uint32_t flags);
TARN5_API void Tarn5SetPromptHandler(Tarn5PromptHandler handler, void* context) TARN5_NOEXCEPT;

/* DeviceIoControl on the port device: nonzero when the request succeeded, with *out set. */
typedef int (*Tarn5PortDevice)(void* context, uint32_t requestCode, uint8_t in, uint8_t* out);
/* NULL: no port device is installed, so opening it fails. */
TARN5_API void Tarn5SetPortDevice(Tarn5PortDevice device, void* context) TARN5_NOEXCEPT;

/* Worker threads for each job started after the call (0, the default: none; at most 64): a job
 * compresses the bands of its sheets, and halftones and draws large runs of raster columns, on
 * that many threads of its own, started when it first needs them and joined at its end, and
 * writes its bands in order, so its printer stream is byte for byte the stream it gives without
 * them. When the threads or their memory cannot be had, the job works on its own thread, as
 * without them, and that is not a failure. */
TARN5_API void Tarn5SetWorkerThreads(uint32_t count) TARN5_NOEXCEPT;

/* Why the last call failed or was refused. Every refusal and failure keeps a reason with the job
 * (while it lives) and with the calling thread; the job's copy stays until a later failure of the
 * same job, the thread's is cleared at the start of every entry-point call. When a job ends
 * (DrvFBEndDoc, DrvFBAbort) the job's last failure passes to the thread. */
enum {
  TARN5_FAILURE_NONE = 0,
  /* The port device refused the port: value is the port kind (1 parallel, 16 USB), field the
   * offset of PortName. */
  TARN5_FAILURE_PORT_IN_USE = 1,
  /* The settings ask for a sheet the plane store cannot hold: field is the offset of the
   * settings field at fault, value its value. */
  TARN5_FAILURE_SETTINGS_UNUSABLE = 2,
  /* A block of memory could not be had: value is the size asked for (saturated at 2^32 - 1). */
  TARN5_FAILURE_NO_MEMORY = 3,
  /* The spooler refused a write; the channel is shut and the rest of the job's stream is lost:
   * value is the length of the refused write. */
  TARN5_FAILURE_SPOOLER_WRITE = 4,
  /* The output could not be ended or closed cleanly (a late ENOSPC or EIO): what was written
   * may be incomplete. value is the error number when one is known. */
  TARN5_FAILURE_OUTPUT_CLOSE = 5,
  /* No longer given: every job mode prints now. The number stays taken, so that the reasons
   * keep their values. */
  TARN5_FAILURE_MODE_NOT_BUILT = 6,
  /* The handle is not a live job: one already ended or aborted, or never handed out. value is
   * the handle's low 32 bits. */
  TARN5_FAILURE_NOT_A_JOB = 7,
  /* The job is in a call on another thread (or the call came from inside one of its own
   * callbacks); a job is served by one call at a time. */
  TARN5_FAILURE_JOB_BUSY = 8,
  /* A required argument is missing: field is the argument's position (1 to 6). */
  TARN5_FAILURE_BAD_ARGUMENT = 9,
  /* A side file could not be created, or not read back completely. field is the offset of the
   * settings field of the mode the file serves (0 for an overlay, watermark or instruction
   * page), value the error number of a file that could not be created, or the byte offset in
   * the file where what could be read back ends. */
  TARN5_FAILURE_SIDE_FILE = 10,
  /* The overlay file the settings name cannot be used, so the job goes on without an overlay
   * (OverlayMode 0 in the caller's record) and no file is created: field is the offset of
   * OverlayName; value is 512 when the name has no terminator within its 512 units, else the
   * error number of the failed open of a file that is there (held open by another job, or not
   * readable). Kept with a job that runs: not a refusal. */
  TARN5_FAILURE_OVERLAY_UNUSABLE = 11
};

typedef struct Tarn5Failure {
  uint32_t reason; /* one of TARN5_FAILURE_* */
  uint32_t field;  /* settings offset, argument position or 0, as the reason says */
  uint32_t value;  /* the value at fault, as the reason says */
} Tarn5Failure;

/* The last failure of `job` while it is a live job. A handle that is not a live job (0, made up,
 * a job that has ended) gives TARN5_FAILURE_NOT_A_JOB (field 1, value its low 32 bits), and a
 * job in a call gives TARN5_FAILURE_JOB_BUSY: those are why a call with that handle gets 0.
 * Returns the reason and fills *failure when it is not null. */
TARN5_API uint32_t Tarn5LastFailure(uintptr_t job, Tarn5Failure* failure) TARN5_NOEXCEPT;
/* The last failure of the last job started on `printer` (a handle of Tarn5OpenPrinter or
 * Tarn5OpenPrinterFile): why DrvFBStartDoc refused it, or the job's last failure when it
 * ended. Any thread may ask. TARN5_FAILURE_NONE for a null handle or a job that went well. */
TARN5_API uint32_t Tarn5PrinterLastFailure(uintptr_t printer, Tarn5Failure* failure) TARN5_NOEXCEPT;
/* A short English phrase for a reason ("the printer port is in use"); never null. */
TARN5_API const char* Tarn5FailureText(uint32_t reason) TARN5_NOEXCEPT;

#ifdef __cplusplus
}
#endif
#endif
