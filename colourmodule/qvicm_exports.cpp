// libtarn5icm.so: the colour-matching module's six entry points. Handles are the addresses of
// live transforms, checked against the module's list of them, so that a stale or made-up
// handle is refused instead of followed. A handle of 0 in the translate, gamut and
// information calls means the transform created last that is still alive: the driver creates
// the job's transform and keeps it for the whole job, and a front end in the same process
// converts through it without knowing its handle.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "colourmodule/colour_transform.h"
#include "include/colour_match_record.h"

namespace tarn5::colourmatch {
namespace {

// Counts larger than this are refused: a pixel count is an outside number, and a row of the
// largest page at 1200 dpi is well below it.
constexpr uintptr_t kMaxPixels = uintptr_t(1) << 28;

std::mutex gMutex;
std::vector<ColourTransform*> gLive;  // in order of creation

// The live transform for a handle (0: the newest), or null. Called with gMutex held.
ColourTransform* Find(uintptr_t handle) {
  if (handle == 0) return gLive.empty() ? nullptr : gLive.back();
  const auto it = std::find(gLive.begin(), gLive.end(), reinterpret_cast<ColourTransform*>(handle));
  return it == gLive.end() ? nullptr : *it;
}

// Calls use(transform) for the live transform of `handle` with gMutex held. Result 1, or 0
// with nothing called when the handle names no live transform.
template <typename Use>
uintptr_t WithTransform(uintptr_t handle, Use use) {
  std::lock_guard lock(gMutex);
  const ColourTransform* transform = Find(handle);
  if (!transform) return 0;
  use(*transform);
  return 1;
}

}  // namespace
}  // namespace tarn5::colourmatch

using namespace tarn5::colourmatch;

#define QVICM_EXPORT extern "C" __attribute__((visibility("default")))

// Five ignored arguments, then the address of the 1084-byte parameter record, which the
// caller releases when the call returns. Result: the transform handle, or 0.
QVICM_EXPORT uintptr_t QvIcmCreateTransform(uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t,
                                            uintptr_t record) noexcept {
  if (record == 0) return 0;
  TransformRequest request;
  if (!ReadTransformRequest({reinterpret_cast<const uint8_t*>(record), record::kSize}, request))
    return 0;
#if __cpp_exceptions
  try {
#endif
    auto transform = CreateColourTransform(request);
    if (!transform) return 0;
    std::lock_guard lock(gMutex);
    gLive.push_back(transform.get());
    return reinterpret_cast<uintptr_t>(transform.release());
#if __cpp_exceptions
  } catch (...) {
    return 0;  // no memory: no transform
  }
#endif
}

// The handle, then five ignored arguments. Result: 1 when the handle was a live transform.
QVICM_EXPORT uintptr_t QvIcmDeleteTransform(uintptr_t handle, uintptr_t, uintptr_t, uintptr_t,
                                            uintptr_t, uintptr_t) noexcept {
  ColourTransform* transform = nullptr;
  {
    std::lock_guard lock(gMutex);
    if (handle == 0 || !(transform = Find(handle))) return 0;
    gLive.erase(std::find(gLive.begin(), gLive.end(), transform));
  }
  DeleteColourTransform(transform);
  return 1;
}

// Handle, colour 0x00RRGGBB, address of four bytes for C, M, Y, K. Result 1, or 0.
QVICM_EXPORT uintptr_t QvIcmTranslateRGB(uintptr_t handle, uintptr_t colour, uintptr_t cmyk,
                                         uintptr_t, uintptr_t, uintptr_t) noexcept {
  if (cmyk == 0) return 0;
  const uint8_t rgb[3] = {uint8_t(colour >> 16), uint8_t(colour >> 8), uint8_t(colour)};
  return WithTransform(handle, [&](const ColourTransform& transform) {
    TranslateRgbs(transform, rgb, 1, reinterpret_cast<uint8_t*>(cmyk));
  });
}

// Handle, RGB pixels (three bytes each, red first), pixel count, address for the C, M, Y, K
// bytes (four a pixel). Result 1, or 0 with nothing written.
QVICM_EXPORT uintptr_t QvIcmTranslateRGBs(uintptr_t handle, uintptr_t rgb, uintptr_t count,
                                          uintptr_t cmyk, uintptr_t, uintptr_t) noexcept {
  if (rgb == 0 || cmyk == 0 || count > kMaxPixels) return 0;
  return WithTransform(handle, [&](const ColourTransform& transform) {
    TranslateRgbs(transform, reinterpret_cast<const uint8_t*>(rgb), count,
                  reinterpret_cast<uint8_t*>(cmyk));
  });
}

// Handle, RGB pixels, pixel count, address for one byte a pixel (1 printable, 0 not).
// Result 1, or 0 with nothing written.
QVICM_EXPORT uintptr_t QvIcmCheckColorsInGamut(uintptr_t handle, uintptr_t rgb, uintptr_t count,
                                               uintptr_t inGamut, uintptr_t, uintptr_t) noexcept {
  if (rgb == 0 || inGamut == 0 || count > kMaxPixels) return 0;
  return WithTransform(handle, [&](const ColourTransform& transform) {
    CheckColoursInGamut(transform, reinterpret_cast<const uint8_t*>(rgb), count,
                        reinterpret_cast<uint8_t*>(inGamut));
  });
}

// Handle, address of an Info, its size in bytes (at least the size of Info). Result 1, or 0
// with nothing written.
QVICM_EXPORT uintptr_t QvIcmGetInfo(uintptr_t handle, uintptr_t info, uintptr_t size, uintptr_t,
                                    uintptr_t, uintptr_t) noexcept {
  if (info == 0 || size < sizeof(Info)) return 0;
  return WithTransform(handle, [&](const ColourTransform& transform) {
    const TransformRequest& settings = TransformSettings(transform);
    Info out{};
    out.Size = sizeof(Info);
    out.Version = kInfoVersion;
    out.Intent = settings.Intent;
    out.BlackPointCompensation = settings.BlackPointCompensation ? 1 : 0;
    out.GridPoints = kGridPoints;
    out.Resolution = settings.Resolution;
    out.PaperType = settings.PaperType;
    std::memcpy(reinterpret_cast<void*>(info), &out, sizeof out);
  });
}
