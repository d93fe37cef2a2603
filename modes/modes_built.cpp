// The job modes whose printing is not built yet. A job that asks for one is refused at
// start-doc with the field and its value, rather than run to a success that printed nothing,
// a lone trailer or a page without what was asked for. Each row goes when its mode is built.
#include "include/job_failure.h"
#include "include/job_settings.h"
#include "modes/mode_hooks.h"

namespace tarn5 {
namespace {

struct UnbuiltMode {
  std::size_t field;
  bool (*asks)(const uint8_t* settings);
};

constexpr UnbuiltMode kUnbuiltModes[] = {
    // Posters: the tiles are not sent, so a sheet would carry its header and nothing else.
    {settings::PosterTiles,
     [](const uint8_t* s) {
       return TakeSetting<settings::PosterTiles, SettingsMoment::JobStart>(s) != 0;
     }},
};

}  // namespace

uint16_t ModesBuilt(const uint8_t* settings, uint32_t) {
  for (const UnbuiltMode& mode : kUnbuiltModes) {
    if (!mode.asks(settings)) continue;
    NoteFailure(TARN5_FAILURE_MODE_NOT_BUILT, uint32_t(mode.field),
                LoadLe32(settings + mode.field));
    return 0;
  }
  return 1;
}

}  // namespace tarn5
