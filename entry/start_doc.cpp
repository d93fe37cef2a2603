#include <cstring>

#include "entry/entry_support.h"
#include "entry/job_lifecycle.h"
#include "entry/job_setup.h"
#include "include/job_failure.h"
#include "include/job_settings.h"
#include "include/tarn5um.h"
#include "modes/mode_hooks.h"
#include "page/page_layout.h"
#include "platform/heap.h"
#include "platform/spooler.h"
#include "spool/spool_output.h"
#include "stream/band_sink.h"

namespace tarn5 {
namespace {

bool Contains(const char16_t* text, const char16_t* part) {
  std::size_t n = 0;
  while (part[n]) ++n;
  for (const char16_t* p = text; *p; ++p) {
    std::size_t i = 0;
    while (i < n && p[i] == part[i]) ++i;
    if (i == n) return true;
  }
  return false;
}

// The port named in the settings, checked with the port device: false when the device
// refuses it (the port kind is then released again).
bool PortAccepted(const char16_t* portName) {
  uint8_t kind = 0;
  if (Contains(portName, u"LPT") || Contains(portName, u"Lpt") || Contains(portName, u"lpt"))
    kind = kPortParallel;
  else if (Contains(portName, u"USB") || Contains(portName, u"Usb") || Contains(portName, u"usb"))
    kind = kPortUsb;
  if (kind == 0 || PortQuery(kind)) return true;
  PortRelease(kind);
  NoteFailure(TARN5_FAILURE_PORT_IN_USE, uint32_t(settings::PortName), kind);
  return false;
}

GeometryInputs InputsOf(const uint8_t* s) {
  return {TakeSetting<settings::PaperIndex, SettingsMoment::JobStart>(s),
          TakeSetting<settings::Resolution, SettingsMoment::JobStart>(s),
          TakeSetting<settings::CustomWidth, SettingsMoment::JobStart>(s),
          TakeSetting<settings::CustomHeight, SettingsMoment::JobStart>(s),
          TakeSetting<settings::PosterTiles, SettingsMoment::JobStart>(s)};
}

}  // namespace

// Settings whose sheet the plane store cannot hold are refused before anything is made; the
// reason names the field that puts the sheet out of reach.
bool SettingsUsable(const uint8_t* s) {
  GeometryInputs in = InputsOf(s);
  if (GeometryFits(in)) return true;
  const std::size_t field = FieldOutOfReach(in);
  NoteFailure(TARN5_FAILURE_SETTINGS_UNUSABLE, uint32_t(field), LoadLe32(s + field));
  return false;
}

}  // namespace tarn5

using namespace tarn5;

extern "C" uintptr_t DrvFBStartDoc(uintptr_t printer, uintptr_t, uintptr_t, uintptr_t,
                                   uintptr_t documentName, uintptr_t settingsAddress) noexcept {
  EntryCall call(0, true);
  auto* host = reinterpret_cast<Printer*>(printer);
  auto* settings = reinterpret_cast<uint8_t*>(settingsAddress);
  const auto* name = reinterpret_cast<const char16_t*>(documentName);
  // A refusal is kept with the printer, the one thing of the job the host still holds.
  if (host) host->LastFailure = {};
  if (!settings || !name) {
    if (host) host->LastFailure = {TARN5_FAILURE_BAD_ARGUMENT, settings ? 5u : 6u, 0};
    return 0;
  }
  JobState* job = MakeJobState();
  if (!job) {
    if (host) host->LastFailure = {TARN5_FAILURE_NO_MEMORY, 0, Saturated32(sizeof(JobState))};
    return 0;
  }
  call.Adopt(job);
  job->HostPrinter = host;
  // The host's worker threads as they are set now serve the job to its end.
  job->WorkerThreads = WorkerThreadsSetting();

  // An overlay that cannot be used leaves its reason with the job, which goes on without it.
  const bool usable = SettingsUsable(settings);
  const uint32_t overlayMode = usable ? ModesDecideOverlay(settings) : 0;
  if (!usable) {
    FinishJob(call, false);
    return 0;
  }

  SpoolOutput& spool = job->Spool;
  // The same watermark value the job keeps and acts on to its end: a slot with high bits above
  // a 1 records and prints nothing too, so it must not hold the printer or its port either.
  const bool createJob =
      overlayMode == 1 ||
      TakeSetting<settings::WatermarkMode, SettingsMoment::JobStart>(settings) == 1;
  spool.Open = 1;
  bool portChecked = false;
  if (!createJob) {
    spool.PrinterHandle = host;
    char16_t portName[settings::PortNameUnits];
    ReadWide(settings, settings::PortName, settings::PortNameUnits, portName,
             settings::PortNameUnits);
    SpoolStoreDocumentInfo(name, portName);
    if (!PortAccepted(spool.OutputFile)) {
      spool.PrinterHandle = nullptr;
      spool.Open = 0;
      FinishJob(call, false);
      return 0;
    }
    portChecked = true;
  }

  spool.Buffered = 0;
  job->SettingsCopy = static_cast<uint8_t*>(platform::AllocZeroed(kSettingsSize));
  ReplaceSettingsCopy(settings);
  // Without its settings copy, its display-list buffer or any block of its set-up the job
  // could not keep a page.
  if (!job->SettingsCopy || !TakeOverSettings(settings) || call.MemoryRanOut()) {
    ReleaseJobResources();
    FinishJob(call, portChecked);
    return call.Finish(0);
  }
  job->JobHeaderPending = 1;
  job->AltPaperPending = 1;
  job->PagesOnSheet = 0;

  const uint16_t modesReady = ModesStartDoc(*job);
  if (!IsCreateJob(*job)) PlacePage();
  if (!modesReady || call.MemoryRanOut()) {
    ReleaseJobResources();
    FinishJob(call, portChecked);
    return call.Finish(0);
  }
  return reinterpret_cast<uintptr_t>(job);
}

extern "C" int DllMain(void*, uint32_t, void*) noexcept { return 1; }
