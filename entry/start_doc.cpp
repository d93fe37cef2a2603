#include <cstring>
#include <new>
#include <type_traits>

#include "entry/entry_support.h"
#include "entry/job_setup.h"
#include "include/job_settings.h"
#include "include/tarn5um.h"
#include "modes/job_modes.h"
#include "modes/side_files.h"
#include "page/page_layout.h"
#include "page/plane_store.h"
#include "platform/heap.h"
#include "spool/spool_output.h"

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
  if (Contains(portName, u"LPT") || Contains(portName, u"Lpt") || Contains(portName, u"lpt")) {
    if (PortQuery(kPortParallel)) return true;
    PortRelease(kPortParallel);
    return false;
  }
  if (Contains(portName, u"USB") || Contains(portName, u"Usb") || Contains(portName, u"usb")) {
    if (PortQuery(kPortUsb)) return true;
    PortRelease(kPortUsb);
    return false;
  }
  return true;
}

// Settings whose sheet the plane store cannot hold are refused before anything is made.
bool SettingsUsable(const uint8_t* s) {
  GeometryInputs in{ReadU8(s, settings::PaperIndex), ReadU16(s, settings::Resolution),
                    ReadU16(s, settings::CustomWidth), ReadU16(s, settings::CustomHeight),
                    ReadU16(s, settings::PosterTiles)};
  return GeometryFits(in);
}

}  // namespace

}  // namespace tarn5

using namespace tarn5;

extern "C" uintptr_t DrvFBStartDoc(uintptr_t printer, uintptr_t, uintptr_t, uintptr_t,
                                   uintptr_t documentName, uintptr_t settingsAddress) {
  auto* settings = reinterpret_cast<uint8_t*>(settingsAddress);
  const auto* name = reinterpret_cast<const char16_t*>(documentName);
  if (!settings || !name || !SettingsUsable(settings)) return 0;

  void* block = platform::AllocZeroed(sizeof(JobState));
  if (!block) return 0;
  // The block comes zero-filled and a JobState is a plain record whose zero bytes are its
  // starting state: value-initialising it again would write and fault in all of its pages,
  // where a job touches few of them.
  static_assert(std::is_trivially_default_constructible_v<JobState> &&
                std::is_trivially_destructible_v<JobState>);
  JobState* job = new (block) JobState;
  CurrentJob = job;

  // The overlay mode is decided here and written back into the caller's record.
  char16_t overlayName[settings::OverlayNameUnits];
  ReadWide(settings, settings::OverlayName, settings::OverlayNameUnits, overlayName,
           settings::OverlayNameUnits);
  uint32_t overlayMode = 0;
  if (overlayName[0]) {
    if (OverlayFileExists(overlayName))
      overlayMode = 2;
    else if (ReadU32(settings, settings::OverlayMode))
      overlayMode = 1;
  }
  WriteU32(settings, settings::OverlayMode, overlayMode);

  SpoolOutput& spool = job->Spool;
  const bool createJob = overlayMode == 1 || ReadU32(settings, settings::WatermarkMode) == 1;
  spool.Open = 1;
  bool portChecked = false;
  if (!createJob) {
    spool.PrinterHandle = reinterpret_cast<Printer*>(printer);
    char16_t portName[settings::PortNameUnits];
    ReadWide(settings, settings::PortName, settings::PortNameUnits, portName,
             settings::PortNameUnits);
    SpoolStoreDocumentInfo(name, portName);
    if (!PortAccepted(spool.OutputFile)) {
      spool.PrinterHandle = nullptr;
      spool.Open = 0;
      ReleaseJobState();
      return 0;
    }
    portChecked = true;
  }

  spool.Buffered = 0;
  job->SettingsCopy = static_cast<uint8_t*>(platform::AllocZeroed(kSettingsSize));
  ReplaceSettingsCopy(settings);
  if (!job->SettingsCopy || !TakeOverSettings(settings)) {
    // Without its settings copy or its display-list buffer the job could not keep a page.
    ReleaseJobResources();
    ReleaseJobState();
    if (portChecked) {
      PortRelease(kPortParallel);
      PortRelease(kPortUsb);
    }
    return 0;
  }
  job->JobHeaderPending = 1;
  job->AltPaperPending = 1;
  job->PagesOnSheet = 0;

  if (job->OverlayMode == 1) {
    StartOverlayCreation();
  } else if (job->WatermarkMode == 1) {
    StartWatermarkCreation();
  } else {
    if (job->OverlayMode == 2) PrepareOverlayUse();
    if (job->ManualDuplexMode) OpenPageFile(PageFile::Duplex);
    job->DuplexChain.PageCount = 0;
    if (job->PageOrderMode) OpenPageFile(PageFile::Order);
    job->OrderChain.PageCount = 0;
    if (job->BookletMode == 1) OpenPageFile(PageFile::Booklet);
    job->BookletChain.PageCount = 0;
    PlacePage();
  }
  return reinterpret_cast<uintptr_t>(job);
}

extern "C" int DllMain(void*, uint32_t, void*) { return 1; }
