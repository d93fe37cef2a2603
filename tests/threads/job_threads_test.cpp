// A job may be served by any thread, one call at a time, and threads may serve other jobs in
// between: every stream must come out as when the job is played alone on one thread.
#include <gtest/gtest.h>

#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "include/job_settings.h"
#include "include/tarn5um.h"
#include "tests/support/case_rng.h"
#include "tests/support/dl_bytes.h"
#include "tests/support/recording_spooler.h"
#include "tests/support/test_job.h"

namespace tarn5 {
namespace {

using testing::CaseRng;
using testing::Put16;
using testing::Put32;
using testing::RecordingSpooler;
using testing::Set32;

// A tag this large makes the accumulator interpret what it holds before it takes the block.
constexpr uint32_t kEarlyTag = 0x3FE000;

void RopColour(std::vector<uint8_t>& dl, uint8_t rop, uint32_t colour) {
  dl.push_back(117);
  dl.push_back(rop);
  Put32(dl, colour);
}
void At(std::vector<uint8_t>& dl, uint16_t row, uint16_t column) {
  dl.push_back(96);
  Put16(dl, row);
  dl.push_back(98);
  Put16(dl, column);
}
void Rectangle(std::vector<uint8_t>& dl, uint16_t rows, uint16_t width) {
  dl.push_back(84);
  Put16(dl, rows);
  Put16(dl, width);
}
// Glyph `slot`, 12 rows of 20 dots, defined and drawn.
void Glyph(std::vector<uint8_t>& dl, uint16_t slot, CaseRng& rng) {
  dl.push_back(1);
  dl.push_back(0);
  Put16(dl, slot);
  Put16(dl, 12);
  Put16(dl, 20);
  for (int row = 0; row < 12; ++row) Put32(dl, rng.Next() & 0xFFFFF000u);
  dl.push_back(64);
  Put16(dl, slot);
}

struct Block {
  std::vector<uint8_t> bytes;
  uint32_t tag = 0;
};

// A job as the front end calls it: one entry-point call per step, each on whatever thread
// the test chooses.
class ScriptedJob {
 public:
  ScriptedJob(bool mono, std::vector<std::vector<Block>> pages) : pages_(std::move(pages)) {
    settings_ = PlainJobSettings();
    if (mono) Set32(settings_, settings::MonoMode, 1);
    Step([this] {
      static const char16_t kName[] = u"threads";
      handle_ =
          DrvFBStartDoc(spooler_.Handle(), 0, 0, 0, reinterpret_cast<uintptr_t>(kName), Settings());
      results_.push_back(handle_ != 0);
    });
    for (std::size_t p = 0; p < pages_.size(); ++p) {
      Step([this] { results_.push_back(DrvFBStartPage(handle_, 0, 0, 0, 0, Settings())); });
      for (std::size_t b = 0; b < pages_[p].size(); ++b)
        Step([this, p, b] {
          const Block& block = pages_[p][b];
          results_.push_back(DrvFBWritePrinter(handle_, block.bytes.size(), block.tag, 0, 0,
                                               reinterpret_cast<uintptr_t>(block.bytes.data())));
        });
      Step([this, p] { results_.push_back(DrvFBEndPage(handle_, p + 1, 0, 0, 0, 0)); });
    }
    Step([this] { results_.push_back(DrvFBEndDoc(handle_, 0, 0, 0, 0, 0)); });
  }

  std::size_t Steps() const { return steps_.size(); }
  void Run(std::size_t step) { steps_[step](); }
  void RunAll(std::size_t from = 0, std::size_t to = SIZE_MAX) {
    for (std::size_t i = from; i < steps_.size() && i < to; ++i) Run(i);
  }
  std::string Stream() const { return spooler_.StreamText(); }
  // Every call succeeded.
  bool AllSucceeded() const {
    for (uintptr_t r : results_)
      if (r != 1) return false;
    return results_.size() == steps_.size();
  }

 private:
  void Step(std::function<void()> f) { steps_.push_back(std::move(f)); }
  uintptr_t Settings() { return reinterpret_cast<uintptr_t>(settings_.data()); }

  std::array<uint8_t, kSettingsSize> settings_;
  std::vector<std::vector<Block>> pages_;
  std::vector<std::function<void()>> steps_;
  std::vector<uintptr_t> results_;
  RecordingSpooler spooler_;
  uintptr_t handle_ = 0;
};

// Job A: a rectangle under GDI 0x00, a block whose tag makes the first part be interpreted at
// once, then a second rectangle that the resumed interpretation draws under the same code.
std::vector<std::vector<Block>> JobA(bool selectAgain) {
  Block first, early, last;
  RopColour(first.bytes, 0x00, 0x81000000);
  At(first.bytes, 100, 100);
  Rectangle(first.bytes, 50, 400);
  At(early.bytes, 300, 100);
  early.tag = kEarlyTag;
  if (selectAgain) RopColour(last.bytes, 0x00, 0x81000000);
  Rectangle(last.bytes, 50, 400);
  return {{first, early, last}};
}

// Job B: GDI 0xAA, which leaves the planes as they are.
std::vector<std::vector<Block>> JobB() {
  Block block;
  RopColour(block.bytes, 0xAA, 0x81000000);
  At(block.bytes, 500, 100);
  Rectangle(block.bytes, 20, 200);
  return {{block}};
}

void RunOnThread(const std::function<void()>& f) { std::thread(f).join(); }

// Steps of job A: 0 start-doc, 1 start-page, 2 to 4 the blocks, 5 end-page, 6 end-doc.
constexpr std::size_t kALastWrite = 4;

TEST(JobThreads, AnEarlyInterpretedJobKeepsItsRasterOperation) {
  ScriptedJob alone(false, JobA(false));
  alone.RunAll();
  ASSERT_TRUE(alone.AllSucceeded());
  // The second rectangle is drawn as if its code had been chosen again.
  ScriptedJob chosenAgain(false, JobA(true));
  chosenAgain.RunAll();
  EXPECT_EQ(alone.Stream(), chosenAgain.Stream());

  // Job B on the same thread between A's early interpretation and its last block.
  ScriptedJob interleaved(false, JobA(false));
  interleaved.RunAll(0, kALastWrite);
  ScriptedJob b(false, JobB());
  b.RunAll();
  ASSERT_TRUE(b.AllSucceeded());
  interleaved.RunAll(kALastWrite);
  ASSERT_TRUE(interleaved.AllSucceeded());
  EXPECT_EQ(alone.Stream(), interleaved.Stream());

  // A's last write and its end on another thread.
  ScriptedJob moved(false, JobA(false));
  moved.RunAll(0, kALastWrite);
  RunOnThread([&] { moved.RunAll(kALastWrite); });
  ASSERT_TRUE(moved.AllSucceeded());
  EXPECT_EQ(alone.Stream(), moved.Stream());
}

// Job n: colour or mono, two pages of rectangles and glyphs under codes of every family, some
// blocks interpreted early.
std::vector<std::vector<Block>> VariedJob(uint32_t n) {
  static constexpr uint8_t kRops[] = {0x88, 0xCC, 0xF0, 0x00, 0x5A, 0xB8, 0x66, 0xEE, 0x55, 0xCA};
  static constexpr uint32_t kColours[] = {0x81000000, 0x81800000, 0x870000FF, 0x85000002,
                                          0x87FF00FF};
  CaseRng rng{n};
  std::vector<std::vector<Block>> pages(2);
  for (auto& page : pages) {
    const uint32_t blocks = 2 + rng.Below(4);
    for (uint32_t b = 0; b < blocks; ++b) {
      Block block;
      if (b > 0 && rng.Chance(2)) block.tag = kEarlyTag;
      // Every other block leaves the code to the one before it.
      if (b == 0 || rng.Chance(2))
        RopColour(block.bytes, kRops[rng.Below(std::size(kRops))],
                  kColours[rng.Below(std::size(kColours))]);
      for (uint32_t k = 0, shapes = 1 + rng.Below(4); k < shapes; ++k) {
        At(block.bytes, uint16_t(50 + rng.Below(3000)), uint16_t(rng.Below(4000)));
        if (rng.Chance(2))
          Rectangle(block.bytes, uint16_t(1 + rng.Below(300)), uint16_t(1 + rng.Below(700)));
        else
          Glyph(block.bytes, uint16_t(rng.Below(64)), rng);
      }
      page.push_back(std::move(block));
    }
  }
  return pages;
}

// Runs each job's steps one after the other, step i + 1 on the thread after the one that ran
// step i, so that every call of a job comes on another thread than the call before it.
class HoppingThreads {
 public:
  explicit HoppingThreads(std::size_t threads) : queues_(threads) {}

  void Run(std::vector<std::unique_ptr<ScriptedJob>>& jobs) {
    remaining_ = jobs.size();
    for (std::size_t j = 0; j < jobs.size(); ++j)
      queues_[j % queues_.size()].push_back({jobs[j].get(), 0});
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < queues_.size(); ++t) threads.emplace_back([this, t] { Serve(t); });
    for (auto& thread : threads) thread.join();
  }

 private:
  struct Work {
    ScriptedJob* job;
    std::size_t step;
  };

  void Serve(std::size_t self) {
    std::unique_lock lock(mutex_);
    for (;;) {
      ready_.wait(lock, [&] { return remaining_ == 0 || !queues_[self].empty(); });
      if (queues_[self].empty()) return;
      const Work work = queues_[self].front();
      queues_[self].pop_front();
      lock.unlock();
      work.job->Run(work.step);
      lock.lock();
      if (work.step + 1 < work.job->Steps())
        queues_[(self + 1) % queues_.size()].push_back({work.job, work.step + 1});
      else
        --remaining_;
      ready_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable ready_;
  std::vector<std::deque<Work>> queues_;
  std::size_t remaining_ = 0;
};

TEST(JobThreads, JobsWhoseCallsHopBetweenThreadsGiveTheirSingleThreadStreams) {
  constexpr uint32_t kJobs = 32;
  std::vector<std::string> expected;
  for (uint32_t n = 0; n < kJobs; ++n) {
    ScriptedJob job(n % 3 == 2, VariedJob(n));
    job.RunAll();
    ASSERT_TRUE(job.AllSucceeded()) << "job " << n;
    expected.push_back(job.Stream());
  }
  std::vector<std::unique_ptr<ScriptedJob>> jobs;
  for (uint32_t n = 0; n < kJobs; ++n)
    jobs.push_back(std::make_unique<ScriptedJob>(n % 3 == 2, VariedJob(n)));
  HoppingThreads(16).Run(jobs);
  for (uint32_t n = 0; n < kJobs; ++n) {
    EXPECT_TRUE(jobs[n]->AllSucceeded()) << "job " << n;
    EXPECT_EQ(jobs[n]->Stream(), expected[n]) << "job " << n;
  }
}

}  // namespace
}  // namespace tarn5
