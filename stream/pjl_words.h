// The words and numbers the PJL pieces choose from, and the value each falls back to.
// Data only; the pieces look values up with WordAt / IsListed.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace tarn5::pjl {

// The Universal Exit Language sequence that opens the job header and closes the trailer.
inline constexpr std::string_view kUniversalExit = "\x1B%-12345X";

// The lines that frame a page and its planes, without their line end. The stream reader
// recognises the same texts.
inline constexpr std::string_view kLineEnd = "\r\n";
inline constexpr std::string_view kResolutionLine = "$PJL RESOLUTION = ";  // then the resolution
inline constexpr std::string_view kCopiesLine = "$PJL COPIES = ";          // then the count
inline constexpr std::string_view kPageLine = "$PJL PAGE ";  // then the paper and source words
inline constexpr std::string_view kBitmapStart = "$PJL BITMAP START";
inline constexpr std::string_view kPlaneLine = "$PJL COLOR ";  // then kColourPlane or kMonoPlane
inline constexpr std::string_view kColourPlane = "CMYK ";      // then the plane letter
inline constexpr std::string_view kMonoPlane = "MONO K";
inline constexpr std::string_view kPageEnd = "$PJL PRINT 4";

// Page word by PaperIndex; each ends in the blank that separates it from the source word.
// Index 14 (custom paper) is written with its size instead; other indexes say "LETTER ".
inline constexpr uint16_t kCustomPaperIndex = 14;
inline constexpr std::array<std::string_view, 14> kPaperWords = {
    "LETTER ", "LETTER ", "LEGAL ",   "EXECUTIVE ", "FOLIO ", "A4 ", "JISB5 ",
    "A5 ",     "COM10 ",  "MONARCH ", "DL ",        "C5 ",    "C6 ", "B5 ",
};
inline constexpr std::string_view kCustomPaperWord = "CUSTOM ";
inline constexpr std::string_view kFallbackPaperWord = "LETTER ";

// Source word by signed PaperSource.
inline constexpr std::array<std::string_view, 4> kSourceWords = {"MANUAL", "MANUAL", "FIRST",
                                                                 "SECOND"};
inline constexpr std::string_view kFallbackSourceWord = "AUTO";

// Paper type word by signed PaperType (monochrome job headers).
inline constexpr std::array<std::string_view, 9> kPaperTypeWords = {
    "OFF", "NORMAL", "BOND", "OHP", "CARD", "LABEL", "USED", "COLOR", "ENV",
};
inline constexpr std::string_view kFallbackPaperTypeWord = "OFF";

// Density word by Density: 1 is light, 2 dark, anything else the middle setting.
inline constexpr std::array<std::string_view, 3> kDensityWords = {"3", "1", "5"};
inline constexpr std::string_view kFallbackDensityWord = "3";

// RET word by RetMode.
inline constexpr std::array<std::string_view, 3> kRetWords = {"OFF", "ON", "GRAY"};
inline constexpr std::string_view kFallbackRetWord = "OFF";

// Plane letter by plane number, in the plane order K, C, M, Y.
inline constexpr std::array<std::string_view, 4> kPlaneLetters = {"K", "C", "M", "Y"};
inline constexpr std::string_view kFallbackPlaneLetter = "K";

// Time-outs in seconds that the printer accepts; others are sent as 15. The second pass
// sets the current value, which may not be 0 or 300.
inline constexpr std::array<uint32_t, 8> kDefaultTimeouts = {0, 30, 60, 90, 120, 180, 240, 300};
inline constexpr std::array<uint32_t, 6> kSecondPassTimeouts = {30, 60, 90, 120, 180, 240};
inline constexpr uint32_t kFallbackTimeout = 15;

// Power-save delays in minutes; others are sent as 30.
inline constexpr std::array<uint32_t, 5> kPowerSaveTimes = {10, 15, 30, 45, 60};
inline constexpr uint32_t kFallbackPowerSaveTime = 30;

// Resolution words: 300 and 1200 as themselves, every other value as 600.
inline constexpr std::string_view kResolution300 = "300\r\n";
inline constexpr std::string_view kResolution1200 = "1200\r\n";
inline constexpr std::string_view kFallbackResolution = "600\r\n";

template <std::size_t N>
constexpr std::string_view WordAt(const std::array<std::string_view, N>& words, int32_t value,
                                  std::string_view fallback) {
  return value >= 0 && value < int32_t(N) ? words[std::size_t(value)] : fallback;
}

template <std::size_t N>
constexpr bool IsListed(const std::array<uint32_t, N>& values, uint32_t value) {
  for (uint32_t v : values)
    if (v == value) return true;
  return false;
}

constexpr bool EveryPaperWordEndsInBlank() {
  for (std::string_view w : kPaperWords)
    if (w.empty() || w.back() != ' ') return false;
  return kCustomPaperWord.back() == ' ' && kFallbackPaperWord.back() == ' ';
}

static_assert(EveryPaperWordEndsInBlank());
static_assert(WordAt(kPaperWords, 5, kFallbackPaperWord) == "A4 ");
static_assert(WordAt(kPaperWords, 13, kFallbackPaperWord) == "B5 ");
static_assert(WordAt(kPaperWords, 15, kFallbackPaperWord) == "LETTER ");
static_assert(WordAt(kSourceWords, 1, kFallbackSourceWord) == "MANUAL");
static_assert(WordAt(kSourceWords, -1, kFallbackSourceWord) == "AUTO");
static_assert(WordAt(kPaperTypeWords, 8, kFallbackPaperTypeWord) == "ENV");
static_assert(WordAt(kDensityWords, 2, kFallbackDensityWord) == "5");
static_assert(WordAt(kPlaneLetters, 3, kFallbackPlaneLetter) == "Y");
static_assert(IsListed(kDefaultTimeouts, 300) && !IsListed(kSecondPassTimeouts, 300));
static_assert(!IsListed(kSecondPassTimeouts, 0) && IsListed(kPowerSaveTimes, 45));

}  // namespace tarn5::pjl
