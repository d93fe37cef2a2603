#include "colour/colour_module.h"

#include <array>
#include <climits>
#include <cstring>
#include <span>
#include <string_view>

#include "include/byte_order.h"
#include "include/colour_match_record.h"
#include "include/job_state.h"
#include "platform/directories.h"
#include "platform/dynamic_library.h"
#include "platform/mutex.h"

#ifndef TARN5_COLOUR_MODULE_DIR
#define TARN5_COLOUR_MODULE_DIR "/usr/local/lib/tarn5um"
#endif

namespace tarn5 {
namespace {

namespace cm = colourmatch;

// The module is loaded by its absolute path only: a bare file name would let the library
// search (LD_LIBRARY_PATH, and the current directory through an empty entry in it) choose
// which code runs inside the printer driver.
constexpr char kInstalledModule[] = TARN5_COLOUR_MODULE_DIR "/libtarn5icm.so";
static_assert(std::string_view(kInstalledModule).ends_with(cm::kModuleFileName));

platform::Mutex gPathMutex;
char gModulePath[PATH_MAX] = {};  // empty: the installed module
bool gPathRefused = false;        // a path was named that cannot be loaded safely

// The system directory as the module's profile paths begin, asked for with room for 128
// units; false when there is none that fits.
bool SystemDirectoryForPaths(std::array<char16_t, 128>& directory, uint32_t& length) {
  length = platform::GetSystemDirectory(directory);
  return length > 0 && length < directory.size();
}

// The system directory, the colour folder and the profile's name, zero-terminated, into a
// 256-unit field of the record.
void StorePath(uint8_t* field, std::u16string_view directory, std::u16string_view name) {
  std::size_t unit = 0;
  for (const std::u16string_view part : {directory, std::u16string_view(cm::kColourFolder), name})
    for (const char16_t c : part)
      if (unit + 1 < cm::record::kPathUnits) StoreLe16(field + 2 * unit++, c);
}

void StoreSigned(uint8_t* record, std::size_t offset, uint16_t value) {
  StoreLe32(record + offset, uint32_t(int32_t(int16_t(value))));
}

}  // namespace

void SetColourModulePath(const char* path) {
  platform::MutexLock lock(gPathMutex);
  gModulePath[0] = 0;
  gPathRefused = false;
  if (path == nullptr || path[0] == 0) return;
  if (path[0] != '/' || std::strlen(path) >= sizeof gModulePath) {
    gPathRefused = true;
    return;
  }
  std::strcpy(gModulePath, path);
}

uint16_t ColourMatchInit() {
  JobState& job = Job();
  job.ColourTransform = nullptr;
  if (job.ColourMatchMode != 2) return 0;

  // Without a system directory there is nowhere for the profiles to be.
  std::array<char16_t, 128> directory{};
  uint32_t length = 0;
  if (!SystemDirectoryForPaths(directory, length)) return 0;

  char path[PATH_MAX];
  {
    platform::MutexLock lock(gPathMutex);
    if (gPathRefused) return 0;
    std::strcpy(path, gModulePath[0] ? gModulePath : kInstalledModule);
  }
  platform::DynamicLibrary library = platform::DynamicLibrary::Load(path);
  if (!library) return 0;
  for (std::size_t i = 0; i < std::size(cm::kEntryNames); ++i)
    job.ColourFunctions[i] = library.Symbol(cm::kEntryNames[i]);
  if (!job.ColourFunctions[cm::kCreateTransform]) {
    std::memset(job.ColourFunctions, 0, sizeof job.ColourFunctions);
    return 0;  // the library is unloaded as it goes out of scope
  }
  job.ColourLibrary = library.Release();

  std::array<uint8_t, cm::record::kSize> record{};
  uint8_t* r = record.data();
  StoreLe32(r + cm::record::Resolution, job.Resolution);
  StoreSigned(r, cm::record::PaperType, job.PaperType);
  StoreSigned(r, cm::record::Input20, job.ColourMatchInput20);
  StoreLe32(r + cm::record::ModeCode, uint32_t(cm::record::kModeCode));
  StoreLe32(r + cm::record::Zero, 0);
  StoreSigned(r, cm::record::Input28, job.ColourMatchInput28);
  StoreSigned(r, cm::record::Input32, job.ColourMatchInput32);
  for (std::size_t i = 0; i < 7; ++i)
    StoreSigned(r, cm::record::Inputs60 + 4 * i, job.ColourMatchInputs60[i]);
  StoreLe32(r + cm::record::Constant50, uint32_t(cm::record::kConstant50));
  const std::u16string_view dir(directory.data(), length);
  StorePath(r + cm::record::DeviceProfile, dir, cm::kDeviceProfileName);
  StorePath(r + cm::record::SourceProfile, dir, cm::kSourceProfileName);

  const auto create = reinterpret_cast<cm::EntryPoint>(job.ColourFunctions[cm::kCreateTransform]);
  job.ColourTransform =
      reinterpret_cast<void*>(create(0, 0, 0, 0, 0, reinterpret_cast<uintptr_t>(r)));
  return job.ColourTransform ? 1 : 0;
}

uint16_t ColourMatchRelease() {
  JobState& job = Job();
  uint16_t result = 0;
  if (job.ColourLibrary) {
    const auto remove = reinterpret_cast<cm::EntryPoint>(job.ColourFunctions[cm::kDeleteTransform]);
    if (job.ColourTransform && remove)
      result = uint16_t(remove(reinterpret_cast<uintptr_t>(job.ColourTransform), 0, 0, 0, 0, 0));
    (void)platform::FreeLibrary(job.ColourLibrary);
  }
  job.ColourLibrary = nullptr;
  job.ColourTransform = nullptr;
  std::memset(job.ColourFunctions, 0, sizeof job.ColourFunctions);
  return result;
}

}  // namespace tarn5
