// Reads a printer stream as the printer would: the PJL text of each job and page, the plane
// lines, and the framing of every raster block. The stream is read in pieces, as it comes, and
// the reader holds only the page it is in (its text and its blocks' payloads) and the listing
// so far, so that a stream of any length is read in the memory of one page. The model refers
// to the stream by byte offsets; a whole stream in memory can be read at once as well.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace tarn5::tools {

// Largest band a block may describe (rows x bytes per row). The driver's bands are at most
// 256 rows of 8188 bytes; anything far beyond that is refused before it is decoded.
inline constexpr std::size_t kMaxBandBytes = 4u << 20;
// A page can hold at most this many rows; bands placed below it are errors.
inline constexpr uint32_t kMaxPageRows = 65535;
// A PJL piece is assembled in a 512-byte area, so no line is longer.
inline constexpr std::size_t kMaxLineBytes = 512;
// Largest sum of payloads kept for one page's rebuild (previews): four planes of the tallest
// widest page, as their raw bands.
inline constexpr std::size_t kMaxPagePayloadBytes = std::size_t(4) * kMaxPageRows * 8188;
// Reading stops after this many errors.
inline constexpr std::size_t kMaxErrors = 1000;

struct StreamError {
  std::size_t offset = 0;
  std::string reason;
};

// One text piece as written: a PJL line without its CR LF, or the exit sequence shown as
// "<ESC>%-12345X".
struct StreamLine {
  std::size_t offset = 0;
  std::string text;
};

struct RasterBlock {
  std::size_t offset = 0;  // of the 12-byte header; the payload follows it
  uint16_t band = 0;
  uint8_t method = 0;
  uint16_t rows = 0;
  uint16_t widthDots = 0;
  uint32_t payloadLength = 0;
  // Pages without plane lines carry the blocks of all their planes one after another; each
  // restart of the band order begins the next plane's blocks (0 for the first).
  uint8_t sequence = 0;
  // False when the block was reported as an error; the page rebuild leaves it out.
  bool usable = true;
};

struct StreamPlane {
  std::size_t offset = 0;  // of the plane line, or of the first block of an implicit plane
  char letter = 'K';       // K, C, M or Y
  bool implicit = false;   // no plane line: the blocks follow the page header directly
  bool mono = false;       // "$PJL COLOR MONO K"
  std::vector<RasterBlock> blocks;
};

struct StreamPage {
  std::size_t offset = 0;     // of "$PJL RESOLUTION = "
  std::size_t endOffset = 0;  // of "$PJL PRINT 4"
  bool complete = false;      // its page end was read
  int resolution = 600;
  int copies = 1;
  std::string paper;   // the paper word as written, e.g. "A4" or "CUSTOM"
  int paperIndex = 1;  // 1 to 14 in the driver's numbering (14 is custom paper)
  uint16_t customWidth = 0, customHeight = 0;
  std::string source;  // "MANUAL", "FIRST", "SECOND" or "AUTO"
  std::vector<StreamPlane> planes;
};

struct StreamJob {
  std::size_t offset = 0;             // of the exit sequence that opens the job
  std::vector<std::string> settings;  // the header's "@PJL" lines, without CR LF
  bool manualDuplex = false;          // "$PJL MANUAL DUPLEX": the second pass of a job
  std::vector<StreamPage> pages;
  bool complete = false;  // its trailer was read
  std::size_t trailerOffset = 0;
  // No trailer: the next job's header follows its last page, as after a settings change
  // that lays the job out anew.
  bool endedByNextJob = false;
};

struct StreamModel {
  std::size_t size = 0;
  std::vector<StreamJob> jobs;
  std::vector<StreamLine> lines;    // every text piece in stream order
  std::vector<StreamError> errors;  // in stream order
  bool ok() const { return errors.empty(); }
  std::size_t PageCount() const;
  std::size_t BlockCount() const;
};

struct ReadOptions {
  // Decode every payload, so that one that does not decode is reported.
  bool checkPayloads = true;
  std::size_t maxBandBytes = kMaxBandBytes;
  // Keep the payloads of each page's usable blocks until the page is handed on (previews),
  // up to this many bytes a page.
  bool keepPayloads = false;
  std::size_t maxPagePayloadBytes = kMaxPagePayloadBytes;
};

// The payloads of one page's usable blocks, by the offset of the block's header.
struct PagePayloads {
  bool complete = true;  // false: the page's payloads passed `limit`, none are kept
  std::size_t limit = 0;
  std::vector<uint8_t> bytes;
  struct Entry {
    std::size_t block = 0;  // offset of the block's header
    std::size_t at = 0;     // of the payload in `bytes`
    uint32_t length = 0;
  };
  std::vector<Entry> entries;  // in stream order
  // False when the block's payload is not here.
  bool Find(const RasterBlock& b, std::span<const uint8_t>& payload) const;
  std::size_t HeldBytes() const { return bytes.capacity() + entries.capacity() * sizeof(Entry); }
};

// Gives the stream's next bytes: fills the front of `into` and returns the count, 0 at the end
// of the stream, -1 on a failure to read (which ends the reading; the caller knows why).
using StreamPull = std::function<int64_t(std::span<uint8_t> into)>;
// Called for every page as the reader leaves it (at its page end, or where reading stopped
// inside it), before the reader goes on; `payloads` is empty unless ReadOptions::keepPayloads.
using PageSink = std::function<void(const StreamPage& page, const PagePayloads& payloads)>;

// Reads a stream from `pull` into `model`; `onPage` may be empty. False when a pull failed;
// the model then holds what was read before it. `peakHeldBytes`, when given, receives the most
// bytes of stream and payload the reader held at any one time.
bool ReadStreamFrom(const StreamPull& pull, const ReadOptions& options, StreamModel& model,
                    const PageSink& onPage = {}, std::size_t* peakHeldBytes = nullptr);

// Never fails: what could not be read is in `errors`, with everything read before it kept.
// Reading stops at the first fault in the framing (text where a block should be, a block that
// runs past the end); faults inside a well-framed block are reported and reading goes on.
StreamModel ReadStream(std::span<const uint8_t> stream, const ReadOptions& options = {});

// One line per text piece and per raster block, then the errors, each in stream order; byte
// offsets only on the error lines, so that two summaries compare line by line.
std::string StreamSummary(const StreamModel& model);
std::string StreamSummary(std::span<const uint8_t> stream);

const char* MethodName(uint8_t method);

}  // namespace tarn5::tools
