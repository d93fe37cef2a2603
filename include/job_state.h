// The per-job block. One per job; its address is the job handle the front end passes back.
// The groups stand in the documented order; pointers and handles are at this platform's width.
#pragma once

#include <cstddef>
#include <cstdint>
#include "include/pattern_tile.h"
#include "include/rop_selection.h"
#include "include/tarn5um.h"

namespace tarn5 {

inline constexpr int kPlaneCount = 4;    // K, C, M, Y
inline constexpr int kMaxChunks = 2291;  // chunks per plane
inline constexpr int kGlyphSlots = 4096;
inline constexpr int kBrushSlots = 256;
inline constexpr int kToneLevels = 256;
inline constexpr int kPageSlots = 1000;
inline constexpr int kPathUnits = 260;  // MAX_PATH, terminator included
inline constexpr uint32_t kDisplayListBytes = 4194304;
inline constexpr uint32_t kSpoolBufferBytes = 4096;

struct PlaneDescriptor {
  uint32_t ChunkSize;  // only plane 0's is set; it serves all planes
  uint8_t* Region;     // reserved address range, or null
  uint8_t Committed[kMaxChunks];
  uint8_t* ChunkAddress[kMaxChunks];
};

struct GlyphShape {
  uint16_t Rows;
  uint16_t Width;
};

struct Printer;       // platform/spooler.h: what Tarn5OpenPrinter* hands out
struct BandPipeline;  // stream/band_sink.cpp: the workers that compress the job's bands

struct SpoolOutput {
  uint32_t Written;                 // what the spooler took of the last write; the rest goes again
  const char16_t* DocumentInfo[3];  // document name, output file, data type
  char16_t DocumentName[260];
  char16_t OutputFile[260];
  char16_t DataType[32];
  Printer* PrinterHandle;  // null in create jobs and after a failure
  uint32_t Buffered;       // 0 to 4095 between calls
  int32_t Open;            // > 0 while the channel may write
  uint8_t Buffer[kSpoolBufferBytes];
};

// Each tile's entry; only the offset is used. Kept aligned (the rest of the entry has no
// reader), so the offset can be read without an unaligned access.
struct PosterTileEntry {
  uint16_t ByteOffset;  // first byte of the tile's columns within a row of the enlarged plane
  uint8_t Unused[11];
};

struct PageChain {
  uint32_t PageCount;
  uint32_t BlockStart;
  uint32_t FileEnd;
};

// Side-file handle: 0 until the file is first opened in the job.
using FileHandle = uintptr_t;

// Combination tiles made by monochrome hatch and hollow colours; the job owns them.
struct OwnedTile {
  PatternTile* Tile;
  OwnedTile* Next;
};

struct JobState {
  // Plane store
  PlaneDescriptor Planes[kPlaneCount];

  // Spool channel
  SpoolOutput Spool;

  // Page geometry
  uint32_t ReservedSize;
  uint16_t RowsPerPage;
  uint16_t RowsPerChunk;
  uint16_t ChunkRowsConfigured;
  uint16_t BytesPerRow;

  // Display-list accumulator
  uint32_t FillCount;
  uint8_t* DisplayList;
  uint16_t ResumeRow;
  uint16_t ResumeColumn;
  uint16_t ResumeRightEdge;
  uint16_t ResumeRunHeight;
  uint16_t ResumeGlyph;

  uint16_t Resolution;
  uint8_t ResumePending;
  uint16_t PaperIndex;

  // Drawing state
  uint32_t ResumeColour;
  const PatternTile* KTile;
  const PatternTile* CTile;
  const PatternTile* MTile;
  const PatternTile* YTile;
  const PatternTile* SpecialTile;

  // Display-list caches
  uint8_t* GlyphSlots[kGlyphSlots];
  PatternTile* BrushSlots[kBrushSlots];
  PatternTile* ToneTiles[kToneLevels];

  // Poster tiles
  PosterTileEntry PosterTable[6][6];

  // Drawing state
  uint8_t CurrentRop;
  uint8_t PenStyle;
  uint16_t DashPhase;
  uint16_t LineStyle;

  // Job options
  uint16_t Copies;
  uint16_t PaperType;
  uint16_t ColourMatchInput20;
  uint16_t ScreenSelect;
  uint16_t ColourMatchInput28;
  uint16_t ColourMatchInput32;
  uint16_t ColourMatchMode;
  uint16_t ColourMatchInputs60[7];
  uint16_t MonoMode;
  uint16_t Density;
  uint16_t RetMode;
  uint16_t EconoMode;
  uint16_t PowerSaveTime;
  uint16_t PaperSource;
  uint16_t Altitude;
  uint16_t PagesPerSheet;

  // Several-up state
  uint32_t OverlayReplayValue;
  uint16_t PagesOnSheet;
  uint8_t JobHeaderPending;

  // Job options
  char16_t OverlayName[520];

  // Side files
  FileHandle OverlayFile;
  FileHandle WatermarkFile;
  FileHandle DuplexFile;
  FileHandle BookletFile;
  FileHandle OrderFile;
  FileHandle InstructionFile;
  uint32_t OverlayMode;
  uint32_t OverlayConfirm;
  uint16_t WatermarkMode;
  uint16_t ManualDuplexMode;
  PageChain DuplexChain;
  uint16_t BookletMode;
  PageChain BookletChain;
  uint16_t PageOrderMode;
  PageChain OrderChain;
  uint8_t AltPaperPending;

  // Poster and custom paper
  uint16_t PosterTiles;
  uint16_t PosterOverlap;
  uint16_t CustomWidth;
  uint16_t CustomHeight;

  // Help pages
  uint32_t DuplexHelpPage;
  uint32_t BookletHelpPage;

  // Page slot tables
  int16_t PageSlotRow[kPageSlots];
  int16_t PageSlotColumn[kPageSlots];
  int16_t PageSlotOrientation[kPageSlots];

  // Page placement and printer options
  uint32_t JamRecovery;
  uint32_t PageBorders;
  int16_t RowOrigin;
  int16_t ColumnOrigin;
  uint16_t SheetOrientation;
  uint16_t Orientation;
  uint32_t Timeout;
  uint32_t SecondPassForward;
  uint32_t WatermarkFirstPageOnly;
  uint32_t Reprint;

  // Colour module
  void* ColourLibrary;
  void* ColourTransform;
  void* ColourFunctions[6];

  // Settings copy: the job's own copy of the last settings record (3340 bytes)
  uint8_t* SettingsCopy;

  // Side-file paths: duplex, page order, portrait watermark, landscape watermark, booklet
  char16_t SidePaths[5][kPathUnits];

  // ---- Outside the documented layout ----
  OwnedTile* CombinationTiles;
  // Set when a sheet could not be set up (geometry beyond the store's limits, no address
  // space): the sheet's drawing is skipped rather than written outside the store.
  uint8_t SheetUnusable;
  // Set when memory for the sheet's drawing could not be had (no address space at its set-up,
  // a chunk that could not be committed): the sheet is still sent with what could be drawn,
  // and the entry points that close its pages report failure. Cleared when a sheet starts.
  uint8_t SheetDrawingLost;
  // Chunks whose memory an earlier sheet of the same geometry committed and left behind: the
  // next commit clears them (kStaleDirty) or takes them as they are, when the emission left
  // them all zero (kStaleClear), instead of faulting fresh pages in. During a sheet a
  // committed chunk holds kStaleClear once the emission has cleared it.
  uint8_t StaleChunks[kPlaneCount][kMaxChunks];
  // Bit p set: plane p's chunk (p = 1 to 3) has received exactly what the black chunk received
  // since both were untouched, so it is held as that chunk, without memory of its own, until
  // something draws into it differently.
  uint8_t MirroredChunks[kMaxChunks];
  // Per plane and chunk, the row groups (include/row_groups.h) that something opened for
  // drawing since the chunk's memory was last all zero; the rows of every other group are
  // white. A chunk held as a copy of black has black's.
  uint64_t InkRows[kPlaneCount][kMaxChunks];
  // Set by tests that compare the stream with and without those marks: the emission then reads
  // and clears every row.
  uint8_t InkRowsIgnored;
  // The raster operation the job draws with. A job may be served by a different thread at
  // every call, so the selection travels with the job, never with the thread.
  RopSelection Rop;
  // Where the job's last interpretation ended before the fill count (an InterpretEnd), the
  // buffer offset and opcode of the command that ended it; for the tools' messages.
  uint8_t LastStopEnd;
  uint8_t LastStopOpcode;
  uint32_t LastStopOffset;
  // Set by tests that compare drawing with and without the colour planes' copies of black:
  // the job then draws every plane into memory of its own.
  uint8_t BlackCopiesRefused;
  // Rows and width of the glyph in each slot, valid while the slot holds one: kept beside the
  // slots, which stay in the cache, so that drawing a glyph need not wait for its block to
  // know how big it is.
  GlyphShape GlyphShapes[kGlyphSlots];
  // The chunk the plane gate last found a row in, its first row, and the chunk height it was
  // found for (0: none yet): most drawing opens rows of the chunk it opened last, which then
  // costs no division. Only a memo of RowsPerChunk's arithmetic, true for any sheet.
  uint32_t GateChunk;
  uint32_t GateChunkTop;
  uint16_t GateChunkRows;
  // Set by tests that compare the quick ways of drawing small blocks (text glyphs above all)
  // through the gate and the fill with the plain ways: every block then takes the plain way.
  uint8_t QuickDrawRefused;
  // The job's last refusal or failure, for Tarn5LastFailure.
  Tarn5Failure LastFailure;
  // The printer the job was started on, which keeps the job's last failure once it has ended.
  Printer* HostPrinter;
  // The live-job list: the next live job, and whether a call is serving this one now.
  JobState* NextLive;
  uint8_t InCall;
  // The compressor's work area for ordinary pages and its size in bytes, kept from page to page:
  // taking and giving back some 100 KB at every page costs page faults, and the heap's trimming
  // flushes the TLB of every core the process runs on. Freed with the planes.
  uint8_t* BandWorkArea;
  size_t BandWorkAreaSize;
  // The worker threads the job compresses its bands on, as the host set them when the job
  // started (0: none), and the pipeline that holds them once a sheet has used it; released
  // with the job's resources.
  uint32_t WorkerThreads;
  BandPipeline* BandWorkers;
  // Requests for memory that failed while the job was served, and the size of the last one:
  // an entry point compares the count before and after its work to tell that memory ran out.
  uint32_t FailedAllocationCount;
  size_t LastFailedAllocationBytes;
  // The entry points' page close (ClosePage), handed to the end-of-job work that builds and
  // sends the recorded sides; null until the job's end begins.
  uint16_t (*ClosePageStep)(int16_t rowOrigin, int16_t columnOrigin, bool emit);
  // The page slots of the recorded pages past the table's 1000: row, column and orientation
  // of each, in recording order, and the room of the block.
  int16_t* MorePageSlots;
  uint32_t MorePageSlotRoom;
  // The length of every closed page block of each page-indexed file (duplex, order, booklet),
  // as it was written, so that the end of the job finds every page without reading the
  // file's length fields; the replay checks each against the file. Null when lost.
  uint32_t* BlockLengths[3];
  uint32_t BlockLengthCount[3];
  uint32_t BlockLengthRoom[3];
  // Side files found damaged while they were read back: the end of the job reports failure
  // when its pages could not all be read.
  uint32_t SideFileDamage;
  // The pages a create job has recorded (its pages begin no page block to count them).
  uint32_t CreateJobPages;
  // Set when a create job's block could not be written into its file: the file holds a cut
  // recording, and the end of the job says so.
  uint8_t CreateRecordingCut;
};

// The job being served on this thread. Set by every entry point from its first argument.
// Initialised as a constant, so every use reads it directly, with no call to check first for an
// initialisation at run time.
extern thread_local constinit JobState* CurrentJob;

inline JobState& Job() { return *CurrentJob; }
inline bool IsMono(const JobState& job) { return job.MonoMode != 0; }
// Booklet printing is on for BookletMode 1 only; any other value is off everywhere.
inline bool IsBooklet(const JobState& job) { return job.BookletMode == 1; }
inline int PlaneCount(const JobState& job) { return job.MonoMode ? 1 : kPlaneCount; }

}  // namespace tarn5
