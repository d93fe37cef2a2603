// A job description played through the entry points onto a recording spooler.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "jobfiles/job_description.h"
#include "jobfiles/job_player.h"
#include "tests/support/recording_spooler.h"

namespace tarn5::testing {

struct PlayedJob {
  tools::PlayResult result;
  std::vector<uint8_t> stream;
  std::vector<SpoolerCall> calls;
};

// `fileName` names the description in the messages of a line that does not parse or play.
inline PlayedJob PlayDescription(const std::string& description,
                                 const std::string& fileName = "test.job") {
  PlayedJob out;
  tools::JobDescription job;
  std::string error;
  EXPECT_TRUE(tools::ParseJobDescription(description, fileName, "", job, error)) << error;
  RecordingSpooler spooler;
  out.result = tools::PlayJob(job, spooler.Handle(), tools::ModuleEntryPoints(), {});
  out.stream = spooler.Stream();
  out.calls = spooler.calls;
  return out;
}

}  // namespace tarn5::testing
