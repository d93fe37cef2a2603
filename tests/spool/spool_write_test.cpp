// The buffered channel: what stays in the buffer, what goes to the spooler in which pieces,
// and how a failed spooler write shuts the channel for the rest of the job.
#include <gtest/gtest.h>

#include "tests/support/case_rng.h"

#include <cstdint>
#include <string>
#include <vector>

#include "include/job_state.h"
#include "spool/spool_output.h"
#include "tests/support/recording_spooler.h"
#include "tests/support/test_job.h"

namespace tarn5 {
namespace {

using testing::RecordingSpooler;
using testing::SpoolerCall;
using testing::TestJob;

using SplitMix = ::tarn5::testing::CasePrng;

std::vector<uint8_t> Bytes(uint32_t length, uint64_t seed) {
  SplitMix rng{seed};
  std::vector<uint8_t> out(length);
  for (auto& b : out) b = uint8_t(rng.Next());
  return out;
}

struct Channel {
  RecordingSpooler spooler;
  TestJob job{{.displayList = false, .printer = spooler.Handle()}};
  SpoolOutput& spool() { return job->Spool; }
};

struct BufferingCase {
  const char* name;
  std::vector<uint32_t> writes;         // lengths handed to SpoolWrite, in order
  std::vector<uint32_t> spoolerWrites;  // what the spooler then sees
  uint32_t buffered;                    // left in the buffer afterwards
};

// clang-format off
const BufferingCase kBufferingCases[] = {
    {"three small writes stay buffered", {1000, 1000, 1000}, {}, 3000},
    {"a write reaching 4096 flushes, then goes direct", {1000, 1000, 1000, 1096}, {3000, 1096}, 0},
    {"4095 bytes stay in an empty buffer", {4095}, {}, 4095},
    {"4096 bytes go direct from an empty buffer", {4096}, {4096}, 0},
    {"one more byte after 4095 flushes both", {4095, 1}, {4095, 1}, 0},
    {"70000 bytes go in pieces of 32752", {70000}, {32752, 32752, 4496}, 0},
    {"a piece of exactly 32752", {32752}, {32752}, 0},
    {"one byte over a piece", {32753}, {32752, 1}, 0},
    {"buffered bytes, then a large block", {10, 65504}, {10, 32752, 32752}, 0},
    {"buffering starts again after a direct write", {5000, 20, 30}, {5000}, 50},
};
// clang-format on

TEST(SpoolWrite, BuffersSmallWritesAndSendsLargeOnesInPieces) {
  for (const auto& c : kBufferingCases) {
    SCOPED_TRACE(c.name);
    Channel ch;
    std::vector<uint8_t> expected;
    uint64_t seed = 1;
    for (uint32_t length : c.writes) {
      auto data = Bytes(length, seed++);
      EXPECT_EQ(SpoolWrite(data.data(), length), length);
      expected.insert(expected.end(), data.begin(), data.end());
    }
    EXPECT_EQ(ch.spooler.WriteSizes(), c.spoolerWrites);
    EXPECT_EQ(ch.spool().Buffered, c.buffered);
    EXPECT_EQ(ch.spooler.Count(SpoolerCall::Write), int(ch.spooler.calls.size()));

    // What is still buffered leaves in one more write, and the bytes arrive in order.
    EXPECT_EQ(SpoolFlush(), c.buffered ? 1 : 0);
    EXPECT_EQ(ch.spool().Buffered, 0u);
    EXPECT_EQ(ch.spooler.Stream(), expected);
  }
}

TEST(SpoolWrite, TakesNothingFromNullDataOrAnEmptyWrite) {
  Channel ch;
  uint8_t byte = 7;
  EXPECT_EQ(SpoolWrite(nullptr, 10), 0u);
  EXPECT_EQ(SpoolWrite(&byte, 0), 0u);
  EXPECT_EQ(SpoolWrite(nullptr, 70000), 0u);
  EXPECT_EQ(ch.spool().Buffered, 0u);
  EXPECT_TRUE(ch.spooler.calls.empty());
}

TEST(SpoolFlush, EmptyBufferCallsNothingAndReportsZero) {
  Channel ch;
  EXPECT_EQ(SpoolFlush(), 0);
  EXPECT_TRUE(ch.spooler.calls.empty());
}

TEST(SpoolFlush, SendsTheBufferInOneWrite) {
  Channel ch;
  auto a = Bytes(100, 1), b = Bytes(200, 2);
  SpoolWrite(a.data(), 100);
  SpoolWrite(b.data(), 200);
  EXPECT_EQ(SpoolFlush(), 1);
  EXPECT_EQ(ch.spooler.WriteSizes(), (std::vector<uint32_t>{300}));
  EXPECT_EQ(ch.spool().Written, 300u);
  EXPECT_EQ(SpoolFlush(), 0);
  EXPECT_EQ(ch.spooler.calls.size(), 1u);
}

constexpr uint32_t kAll = 0xFFFFFFFF;  // the write reports every byte it was given

// A spooler that reports, for its n-th write, counts[n - 1] bytes taken (everything after the
// list, or where the entry is kAll).
void ScriptCounts(RecordingSpooler& spooler, std::vector<uint32_t> counts) {
  spooler.take = [counts = std::move(counts)](int n, uint32_t length) {
    const uint32_t count = size_t(n) <= counts.size() ? counts[n - 1] : kAll;
    return count == kAll ? length : count;
  };
}

struct FailureCase {
  const char* name;
  std::vector<uint32_t> writes;   // SpoolWrite lengths; 0 stands for a SpoolFlush
  int failWrite;                  // which spooler write fails; 0 for none
  std::vector<uint32_t> counts;   // count each successful spooler write reports
  std::vector<uint32_t> results;  // result of each step
  std::string trace;              // every spooler call, in order
  uint32_t received;              // bytes the spooler took before the channel shut (an
                                  // over-claiming write counts as taken whole)
};

// clang-format off
const FailureCase kFailureCases[] = {
    {"flush fails", {100, 0}, 1, {}, {100, 0}, "W P D C", 0},
    {"flush before a direct write fails; the block is not sent", {3000, 1096}, 1, {}, {3000, 0},
     "W P D C", 0},
    {"direct write after a good flush fails", {3000, 1096}, 2, {}, {3000, 0}, "W W P D C", 3000},
    {"second piece fails; the third is not sent", {70000}, 2, {}, {0}, "W W P D C", 32752},
    {"last piece fails", {70000}, 3, {}, {0}, "W W W P D C", 65504},
    {"later writes and flushes are refused", {5000, 10, 0, 40000}, 1, {}, {0, 0, 0, 0}, "W P D C",
     0},
    // A success that takes nothing, or claims more than it was given, is a failed write.
    {"a flush that takes nothing", {100, 0}, 0, {0}, {100, 0}, "W P D C", 0},
    {"a direct write that takes nothing", {5000}, 0, {0}, {0}, "W P D C", 0},
    {"the rest of a short write taken as nothing", {5000}, 0, {1200, 0}, {0}, "W W P D C", 1200},
    {"a short write, then the rest fails", {5000}, 2, {1200}, {0}, "W W P D C", 1200},
    {"a flush that claims one byte more", {100, 0}, 0, {101}, {100, 0}, "W P D C", 100},
    {"a piece that claims more than a piece", {70000}, 0, {kAll, 32753}, {0}, "W W P D C", 65504},
    {"the rest of a short write over-claimed", {5000}, 0, {4000, 1001}, {0}, "W W P D C", 5000},
    {"a claim of nearly 4 GiB", {4096}, 0, {0xFFFFFFFE}, {0}, "W P D C", 4096},
};
// clang-format on

TEST(SpoolWrite, FailedSpoolerWriteShutsTheChannel) {
  for (const auto& c : kFailureCases) {
    SCOPED_TRACE(c.name);
    Channel ch;
    ch.spooler.failWriteNumber = c.failWrite;
    ScriptCounts(ch.spooler, c.counts);
    std::vector<uint32_t> results;
    std::vector<uint8_t> stream;
    for (uint32_t length : c.writes) {
      auto data = Bytes(length ? length : 1, length);
      results.push_back(length ? SpoolWrite(data.data(), length) : SpoolFlush());
      if (length) stream.insert(stream.end(), data.begin(), data.end());
    }
    EXPECT_EQ(results, c.results);
    EXPECT_EQ(ch.spooler.Trace(), c.trace);
    // What the spooler took is the start of the stream; nothing beyond was handed over.
    stream.resize(c.received);
    EXPECT_EQ(ch.spooler.Stream(), stream);
    EXPECT_EQ(ch.spool().Open, 0);
    EXPECT_EQ(ch.spool().Buffered, 0u);
    EXPECT_EQ(ch.spool().PrinterHandle, nullptr);

    // Whatever comes later is dropped without a word to the spooler.
    const size_t calls = ch.spooler.calls.size();
    uint8_t small[16] = {};
    auto large = Bytes(50000, 9);
    EXPECT_EQ(SpoolWrite(small, sizeof small), 0u);
    EXPECT_EQ(SpoolWrite(large.data(), 50000), 0u);
    EXPECT_EQ(SpoolFlush(), 0);
    EXPECT_EQ(SpoolEndDocument(), 1);
    EXPECT_EQ(SpoolStartDocument(), 0);
    EXPECT_EQ(ch.spooler.calls.size(), calls);
  }
}

TEST(SpoolWrite, ClosedChannelRefusesWithoutCallingTheSpooler) {
  for (int32_t open : {0, -1}) {
    Channel ch;
    ch.spool().Open = open;
    auto data = Bytes(40000, 3);
    EXPECT_EQ(SpoolWrite(data.data(), 10), 0u);
    EXPECT_EQ(SpoolWrite(data.data(), 40000), 0u);
    EXPECT_EQ(ch.spool().Buffered, 0u);
    EXPECT_TRUE(ch.spooler.calls.empty());
  }
}

// A create job's channel is open but has no printer: its bytes have nowhere to go, so the
// first flush drops them and shuts the channel instead of calling a spooler that is not there.
TEST(SpoolWrite, ChannelWithoutPrinterSendsNothing) {
  TestJob job{{.displayList = false, .printer = 0}};
  auto data = Bytes(40000, 4);
  EXPECT_EQ(SpoolWrite(data.data(), 100), 100u);
  EXPECT_EQ(SpoolFlush(), 0);
  EXPECT_EQ(job->Spool.Open, 0);
  EXPECT_EQ(job->Spool.Buffered, 0u);
  EXPECT_EQ(SpoolWrite(data.data(), 40000), 0u);
  EXPECT_EQ(SpoolEndDocument(), 1);
}

// The buffered count and the length are added without wrapping: a length near 4 GiB goes to
// the spooler directly instead of being copied into the 4096-byte buffer. The spooler refuses
// the first piece, so no more than that piece is read from the caller's memory.
TEST(SpoolWrite, HugeLengthDoesNotWrapIntoTheBuffer) {
  Channel ch;
  auto head = Bytes(16, 5);
  SpoolWrite(head.data(), 16);
  ch.spooler.failWriteNumber = 2;
  auto piece = Bytes(kSpoolPieceBytes, 6);
  EXPECT_EQ(SpoolWrite(piece.data(), 0xFFFFFFF8u), 0u);
  EXPECT_EQ(ch.spooler.WriteSizes(), (std::vector<uint32_t>{16, kSpoolPieceBytes}));
  EXPECT_EQ(ch.spooler.Trace(), "W W P D C");
}

// How much of each write a spooler takes: a working one takes everything; the others report
// success for part of it. The one-byte spooler is called once for every byte (and is handed
// all that is left each time), so its cases are fewer and smaller.
struct TakeScript {
  const char* name;
  uint64_t cases;
  uint32_t largest;  // bound of the large SpoolWrite lengths drawn
  uint32_t (*take)(SplitMix& rng, uint32_t length);
};

// clang-format off
const TakeScript kTakeScripts[] = {
    {"takes everything", 200, 100000, [](SplitMix&, uint32_t length) { return length; }},
    {"one byte at a time", 25, 9000, [](SplitMix&, uint32_t) { return 1u; }},
    {"half, rounded up", 200, 100000, [](SplitMix&, uint32_t length) { return (length + 1) / 2; }},
    {"all but one byte", 200, 100000,
     [](SplitMix&, uint32_t length) { return length > 1 ? length - 1 : length; }},
    {"random amounts", 200, 100000, [](SplitMix& rng, uint32_t length) { return 1 + rng.Below(length); }},
    {"everything or one byte", 200, 100000,
     [](SplitMix& rng, uint32_t length) { return rng.Below(2) ? length : 1u; }},
};
// clang-format on

// Random sequences of writes and flushes, under spoolers that take everything or only part of
// each write: the spooler receives exactly the bytes written, in order, never a piece above
// 32752 bytes, every write reports its whole length, and the buffer stays below 4096 between
// calls.
TEST(SpoolWrite, RandomSequencesKeepEveryByteInOrder) {
  for (const TakeScript& script : kTakeScripts) {
    for (uint64_t n = 0; n < script.cases; ++n) {
      SCOPED_TRACE(std::string(script.name) + ", case " + std::to_string(n));
      SplitMix rng{n}, takes{n + 1000};
      Channel ch;
      ch.spooler.take = [&](int, uint32_t length) { return script.take(takes, length); };
      std::vector<uint8_t> expected;
      const int steps = 1 + int(rng.Below(30));
      for (int s = 0; s < steps; ++s) {
        const uint32_t pick = rng.Below(10);
        if (pick == 0) {
          const uint32_t before = ch.spool().Buffered;
          EXPECT_EQ(SpoolFlush(), before ? 1 : 0);
          continue;
        }
        // Mostly small writes, some near the buffer size, a few large.
        const uint32_t length = pick < 7   ? rng.Below(1500)
                                : pick < 9 ? 3500 + rng.Below(1200)
                                           : rng.Below(script.largest);
        auto data = Bytes(length, rng.Next());
        const size_t callsBefore = ch.spooler.calls.size();
        const uint32_t bufferedBefore = ch.spool().Buffered;
        EXPECT_EQ(SpoolWrite(data.data(), length), length);
        expected.insert(expected.end(), data.begin(), data.end());
        EXPECT_LT(ch.spool().Buffered, kSpoolBufferBytes);
        // A write is either wholly buffered or wholly sent, never split between the two.
        if (ch.spooler.calls.size() != callsBefore)
          EXPECT_EQ(ch.spool().Buffered, 0u);
        else
          EXPECT_EQ(ch.spool().Buffered, bufferedBefore + length);
      }
      SpoolFlush();
      EXPECT_EQ(ch.spool().Open, 1);
      EXPECT_EQ(ch.spooler.Stream(), expected);
      for (uint32_t size : ch.spooler.WriteSizes()) {
        EXPECT_GT(size, 0u);
        EXPECT_LE(size, kSpoolPieceBytes);
      }
    }
  }
}

// The rest of a short write goes in further calls, each asking for exactly what is left of
// its flush or piece; a piece is never merged with the next one.
TEST(SpoolWrite, ShortWritesSendTheRestUntilItIsTaken) {
  Channel ch;
  ScriptCounts(ch.spooler, {1000, 1000, kAll, 16000});
  auto small = Bytes(2500, 1), large = Bytes(40000, 2);
  EXPECT_EQ(SpoolWrite(small.data(), 2500), 2500u);
  EXPECT_EQ(SpoolWrite(large.data(), 40000), 40000u);
  EXPECT_EQ(ch.spooler.WriteSizes(), (std::vector<uint32_t>{2500, 1500, 500, 32752, 16752, 7248}));
  std::vector<uint8_t> expected = small;
  expected.insert(expected.end(), large.begin(), large.end());
  EXPECT_EQ(ch.spooler.Stream(), expected);
  EXPECT_EQ(ch.spool().Buffered, 0u);
  EXPECT_EQ(ch.spool().Open, 1);
}

}  // namespace
}  // namespace tarn5
