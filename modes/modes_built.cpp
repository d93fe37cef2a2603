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
    // Watermark creation and use: nothing is recorded, nothing drawn over the pages.
    {settings::WatermarkMode,
     [](const uint8_t* s) {
       const uint16_t mode = TakeSetting<settings::WatermarkMode, SettingsMoment::JobStart>(s);
       return mode == 1 || mode == 2 || TestSetting<settings::WatermarkMode>(s) == 1;
     }},
    // Booklets: any nonzero value records the job and would print nothing.
    {settings::BookletMode,
     [](const uint8_t* s) {
       return TakeSetting<settings::BookletMode, SettingsMoment::JobStart>(s) != 0;
     }},
    // Manual duplex (off whenever the booklet slot is 1).
    {settings::ManualDuplexMode,
     [](const uint8_t* s) {
       return TestSetting<settings::BookletMode>(s) != 1 &&
              TakeSetting<settings::ManualDuplexMode, SettingsMoment::JobStart>(s) != 0;
     }},
    // Reverse, odd-only and even-only side order.
    {settings::PageOrderMode,
     [](const uint8_t* s) {
       return TakeSetting<settings::PageOrderMode, SettingsMoment::JobStart>(s) != 0;
     }},
};

}  // namespace

uint16_t ModesBuilt(const uint8_t* settings, uint32_t overlayMode) {
  // Overlays: neither the recording into the file nor its replay under the pages exists.
  if (overlayMode == 1 || overlayMode == 2) {
    NoteFailure(TARN5_FAILURE_MODE_NOT_BUILT, uint32_t(settings::OverlayMode), overlayMode);
    return 0;
  }
  for (const UnbuiltMode& mode : kUnbuiltModes) {
    if (!mode.asks(settings)) continue;
    NoteFailure(TARN5_FAILURE_MODE_NOT_BUILT, uint32_t(mode.field),
                LoadLe32(settings + mode.field));
    return 0;
  }
  return 1;
}

}  // namespace tarn5
