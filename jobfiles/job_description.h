// Job descriptions: a text file with one entry-point call per line, for `tarn5 run`.
//
//   # a plain page                     comments start with '#'
//   MonoMode = 1                       a settings field, by its name in the record
//   PortName = "USB001"                wide-character fields take text
//   @1300 = 7                          any other bytes by offset (u32; or @1300:u8, :u16)
//   start-doc "Letter to Anna"         DrvFBStartDoc with this document name
//   start-page                         DrvFBStartPage
//   write dl [tag N]                   DrvFBWritePrinter with display-list text up to `end`
//     rect 100 200
//   end
//   write dl-file page.dl [tag N]      display-list text from a file
//   write file page.bin [tag N]        a binary display list from a file
//   write hex 54 00 01 [tag N]         inline bytes
//   end-page [N]                       DrvFBEndPage (N: the page number, default the next)
//   update-settings                    DrvFBUpdatePInfo
//   end-doc                            DrvFBEndDoc
//   abort [COUNT]                      DrvFBAbort
//
// Settings assignments apply to every call after them; the record starts as a plain job
// (600 dpi, A4, colour, one copy, automatic source, one page per sheet, paper type 1).
// Paths are relative to the job file. A block over 65535 bytes becomes several writes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dltext/dl_text.h"
#include "include/job_settings.h"

namespace tarn5::tools {

// A job starts from PlainJobSettings().

struct JobStep {
  enum class Kind { Assign, StartDoc, StartPage, Write, EndPage, UpdateSettings, EndDoc, Abort };
  Kind kind = Kind::Assign;
  int line = 0;
  // Assign: the bytes that go to the record at `offset`; `field` names them for messages.
  std::size_t offset = 0;
  std::vector<uint8_t> value;
  std::string field;
  // StartDoc.
  std::u16string documentName;
  // Write: the block's bytes and the DrvFBWritePrinter calls they are cut into.
  std::vector<uint8_t> data;
  std::vector<DlBlock> blocks;
  // EndPage: the page number; Abort: the count.
  uint32_t number = 0;
};

const char* StepName(JobStep::Kind kind);        // "start-doc", ...
const char* EntryPointName(JobStep::Kind kind);  // "DrvFBStartDoc", ...

struct JobDescription {
  std::string fileName;
  std::vector<JobStep> steps;
  std::vector<std::string> warnings;  // "file:line: ..."
};

// `baseDir` is where relative paths are looked up ("" for the current directory).
// On failure, error is "file:line: message".
bool ParseJobDescription(std::string_view text, const std::string& fileName,
                         const std::string& baseDir, JobDescription& out, std::string& error);
bool LoadJobDescription(const std::string& path, JobDescription& out, std::string& error);

// The job-description syntax and the field names, for --help.
std::string JobDescriptionHelp();

}  // namespace tarn5::tools
