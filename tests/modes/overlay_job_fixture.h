// Whole jobs for the overlay and watermark tests: display-list text assembled to bytes, side
// files written record by record, jobs played through the entry points onto a recording
// spooler, all in a private system directory of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "dltext/dl_text.h"
#include "include/byte_order.h"
#include "include/tarn5um.h"
#include "jobfiles/job_description.h"
#include "jobfiles/job_player.h"
#include "tests/modes/side_file_fixture.h"
#include "tests/support/played_job.h"
#include "tests/support/recording_spooler.h"
#include "tests/support/side_file_record.h"

namespace tarn5::testing {

inline std::vector<uint8_t> Assemble(const std::string& text, bool mono = false) {
  tools::DlAssembly out;
  std::string error;
  EXPECT_TRUE(tools::AssembleDisplayList(text, "fixture", 1, mono, out, error)) << error;
  return out.bytes;
}

inline void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  WriteBytes(path, std::string(bytes.begin(), bytes.end()));
}

// A page of the job description: one block of display-list text, with its tag word.
inline std::string PageText(const std::string& dl, uint32_t tag = 0) {
  return "start-page\nwrite dl tag " + std::to_string(tag) + "\n" + dl + "end\nend-page\n";
}

// Each page marked by a bar of its own length, so that order and place show in the stream.
inline std::string Mark(int index) {
  return "rop-colour 0xF0 0x81000000\nrow 400\ncol 300\nrect 30 " +
         std::to_string(100 + 40 * index) + "\n";
}

}  // namespace tarn5::testing
