// Catches one PJL piece as the spooler sees it. The buffer is first filled to 4095 bytes, so
// the piece's SpoolWrite flushes those and goes out directly as one spooler write: a piece
// that was handed over in several calls would show up cut short or left in the buffer.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "include/job_state.h"
#include "tests/support/recording_spooler.h"
#include "tests/support/test_job.h"

namespace tarn5::testing {

struct PjlJob {
  RecordingSpooler spooler;
  TestJob job{{.displayList = false, .printer = spooler.Handle()}};
  JobState& state() { return job.state(); }

  template <typename Write>
  std::string Piece(Write write) {
    spooler.calls.clear();
    state().Spool.Buffered = kSpoolBufferBytes - 1;
    write();
    EXPECT_EQ(spooler.WriteSizes().size(), 2u) << "the piece came in more than one write";
    EXPECT_EQ(state().Spool.Buffered, 0u) << "part of the piece stayed in the buffer";
    if (spooler.calls.size() != 2) return {};
    const auto& bytes = spooler.calls[1].bytes;
    return std::string(bytes.begin(), bytes.end());
  }
};

}  // namespace tarn5::testing
