// Writes the fuzzers' seeds made from the shipped examples, into fuzz/corpus/<fuzzer>/:
//   display_list    every job's display list behind the four bytes that shape its job, and
//                   every display-list text file on a page of its own, colour and mono
//   job_settings    every job's settings records (job, first page, last update) behind the
//                   byte that shapes its calls, on small paper
//   stream_decoder  the printer stream every job gives, on small custom paper
// Run by scripts/make-fuzz-seeds.sh; the seeds are named ex-<example>[-<job>].
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dltext/dl_text.h"
#include "fuzz/memory_spooler.h"
#include "fuzz/scratch_directory.h"
#include "include/job_settings.h"
#include "include/tarn5um.h"
#include "jobfiles/file_bytes.h"
#include "jobfiles/job_description.h"
#include "jobfiles/job_player.h"

namespace fs = std::filesystem;
using namespace tarn5::tools;
using tarn5::PlainJobSettings;
using tarn5::SettingsRecord;

namespace {

using Bytes = std::vector<uint8_t>;

struct Seeds {
  fs::path corpus;
  int written = 0;
  void Write(const char* fuzzer, const std::string& name, const Bytes& bytes) {
    std::ofstream(corpus / fuzzer / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    ++written;
  }
};

// The display-list fuzzer's paper byte: the job's resolution on its widest, tallest custom
// paper.
uint8_t PaperByte(const SettingsRecord& s) {
  const uint32_t dpi = tarn5::LoadLe32(s.data() + tarn5::settings::Resolution);
  return uint8_t(0xFC | (dpi == 300 ? 0 : dpi == 1200 ? 2 : 1));
}

// One job of a description, as the fuzzers take it.
struct Job {
  SettingsRecord jobRecord{}, pageRecord{}, updateRecord{};
  bool pageSeen = false, updated = false, aborted = false, tagged = false;
  uint32_t abortCount = 0;
  unsigned pages = 0;
  Bytes list;
};

Bytes DisplayListSeed(const Job& job) {
  const uint32_t perSheet = tarn5::LoadLe32(job.jobRecord.data() + tarn5::settings::PagesPerSheet);
  const unsigned pages = job.pages < 1 ? 1 : job.pages > 4 ? 4 : job.pages;
  Bytes seed = {
      uint8_t((tarn5::LoadLe32(job.jobRecord.data() + tarn5::settings::MonoMode) ? 1 : 0) |
              (pages - 1) << 1 |
              (perSheet == 4   ? 3
               : perSheet == 2 ? 2
                               : 0)
                  << 3 |
              (job.aborted ? 0x20 : 0) | (job.abortCount >= 2 ? 0x40 : 0)),
      uint8_t(7 | (job.tagged ? 3 << 3 : 0)),  // whole pages, or a mix of tags per block
      0, PaperByte(job.jobRecord)};
  seed.insert(seed.end(), job.list.begin(), job.list.end());
  return seed;
}

// Trailing zero bytes are left off: the fuzzer fills the records with zero where input ends.
Bytes SettingsSeed(const Job& job) {
  const unsigned pages = job.pages < 1 ? 1 : job.pages > 4 ? 4 : job.pages;
  Bytes seed = {uint8_t((pages - 1) | (job.updated ? 4 : 0) | (job.aborted ? 8 : 0) | 0x10)};
  for (const SettingsRecord* r : {&job.jobRecord, &job.pageRecord, &job.updateRecord})
    seed.insert(seed.end(), r->begin(), r->end());
  while (!seed.empty() && seed.back() == 0) seed.pop_back();
  return seed;
}

std::vector<Job> JobsOf(const JobDescription& description) {
  std::vector<Job> jobs;
  SettingsRecord record = PlainJobSettings();
  for (const JobStep& step : description.steps) {
    switch (step.kind) {
      case JobStep::Kind::Assign:
        std::copy(step.value.begin(), step.value.end(), record.begin() + long(step.offset));
        break;
      case JobStep::Kind::StartDoc:
        jobs.emplace_back();
        jobs.back().jobRecord = jobs.back().pageRecord = jobs.back().updateRecord = record;
        break;
      case JobStep::Kind::StartPage:
        if (jobs.empty()) break;
        if (!jobs.back().pageSeen) jobs.back().pageRecord = record;
        jobs.back().pageSeen = true;
        ++jobs.back().pages;
        break;
      case JobStep::Kind::Write:
        if (jobs.empty()) break;
        jobs.back().list.insert(jobs.back().list.end(), step.data.begin(), step.data.end());
        for (const DlBlock& b : step.blocks) jobs.back().tagged |= b.tag != 0;
        break;
      case JobStep::Kind::UpdateSettings:
        if (jobs.empty()) break;
        jobs.back().updateRecord = record;
        jobs.back().updated = true;
        break;
      case JobStep::Kind::Abort:
        if (jobs.empty()) break;
        jobs.back().aborted = true;
        jobs.back().abortCount = step.number;
        break;
      default: break;
    }
  }
  return jobs;
}

// The printer stream of the whole description, as `tarn5 run` writes it but on the display-list
// fuzzer's largest custom paper, so that the seed stays small.
Bytes StreamOf(JobDescription description) {
  std::vector<JobStep> steps;
  for (JobStep& step : description.steps) {
    if (step.kind == JobStep::Kind::StartDoc) {
      for (const auto& [offset, value] : {std::pair{tarn5::settings::PaperIndex, 14u},
                                          std::pair{tarn5::settings::CustomWidth, 640u},
                                          std::pair{tarn5::settings::CustomHeight, 450u}}) {
        JobStep assign;
        assign.offset = offset;
        assign.value = {uint8_t(value), uint8_t(value >> 8), 0, 0};
        steps.push_back(assign);
      }
    }
    steps.push_back(std::move(step));
  }
  description.steps = std::move(steps);
  std::string stream;
  Tarn5Spooler spooler = tarn5::fuzzing::MemorySpooler(&stream);
  const uintptr_t printer = Tarn5OpenPrinter(&spooler);
  if (!printer) return {};
  PlayJob(description, printer, ModuleEntryPoints(), {});
  Tarn5ClosePrinterHandle(printer);
  return Bytes(stream.begin(), stream.end());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || std::string(argv[1]) == "--help") {
    std::fprintf(stderr,
                 "usage: make_fuzz_seeds ROOT\nwrites the seeds made from ROOT/examples "
                 "into ROOT/fuzz/corpus\n");
    return argc == 2 ? 0 : 2;
  }
  const fs::path root = argv[1];
  Seeds seeds{root / "fuzz" / "corpus"};
  const std::string& systemDir = tarn5::fuzzing::UseScratchAsSystemDirectory();
  if (systemDir.empty()) {
    std::fprintf(stderr, "make_fuzz_seeds: no temporary directory can be made\n");
    return 1;
  }

  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(root / "examples")) files.push_back(entry);
  std::sort(files.begin(), files.end());
  for (const fs::path& file : files) {
    const std::string stem = "ex-" + file.stem().string();
    std::string error;
    if (file.extension() == ".job") {
      JobDescription description;
      if (!LoadJobDescription(file.string(), description, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
      }
      const std::vector<Job> jobs = JobsOf(description);
      for (std::size_t i = 0; i < jobs.size(); ++i) {
        const std::string name = jobs.size() == 1 ? stem : stem + "-" + std::to_string(i + 1);
        seeds.Write("display_list", name, DisplayListSeed(jobs[i]));
        seeds.Write("job_settings", name, SettingsSeed(jobs[i]));
      }
      seeds.Write("stream_decoder", stem + ".prn", StreamOf(description));
    } else if (file.extension() == ".dl") {
      Bytes raw;
      if (!LoadFileBytes(file.string(), InputKind::DisplayListText, raw, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
      }
      for (const bool mono : {false, true}) {
        DlAssembly assembly;
        const std::string_view text(reinterpret_cast<const char*>(raw.data()), raw.size());
        if (!AssembleDisplayList(text, file.string(), 1, mono, assembly, error)) {
          std::fprintf(stderr, "%s\n", error.c_str());
          return 1;
        }
        Bytes seed = {uint8_t(mono ? 1 : 0), 7, 0, 0xFD};  // one page at 600 dpi
        seed.insert(seed.end(), assembly.bytes.begin(), assembly.bytes.end());
        seeds.Write("display_list", stem + (mono ? "-mono" : "-colour"), seed);
      }
    }
  }
  std::printf("%d seeds written\n", seeds.written);
  return 0;
}
