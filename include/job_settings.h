// The front end's 3340-byte job settings record: field offsets, the table of the fields the
// module reads (with the width read at each moment) and a plain job's record.
// The layout is an interface between two separately built modules, so the offsets are binding.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "include/byte_order.h"

namespace tarn5 {

inline constexpr std::size_t kSettingsSize = 3340;
using SettingsView = std::span<const uint8_t, kSettingsSize>;

namespace settings {
inline constexpr std::size_t Resolution = 0;
inline constexpr std::size_t RetMode = 4;
inline constexpr std::size_t Copies = 8;
inline constexpr std::size_t PaperIndex = 12;
inline constexpr std::size_t PaperSource = 16;
inline constexpr std::size_t ColourMatchInput20 = 20;
inline constexpr std::size_t ColourMatchInput28 = 28;
inline constexpr std::size_t ColourMatchInput32 = 32;
inline constexpr std::size_t ColourMatchMode = 36;
inline constexpr std::size_t PaperType = 48;
inline constexpr std::size_t Altitude = 52;
inline constexpr std::size_t Density = 56;
inline constexpr std::size_t ColourMatchInputs60 = 60;  // seven slots, 60 to 84
inline constexpr std::size_t EconoMode = 88;
inline constexpr std::size_t PowerSaveTime = 92;
inline constexpr std::size_t PagesPerSheet = 96;
inline constexpr std::size_t Orientation = 100;
inline constexpr std::size_t OverlayName = 108;  // 512 UTF-16 units with the terminator
inline constexpr std::size_t OverlayNameUnits = 512;
inline constexpr std::size_t OverlayMode = 1132;
inline constexpr std::size_t OverlayConfirm = 1136;
inline constexpr std::size_t WatermarkMode = 1140;
inline constexpr std::size_t ManualDuplexMode = 1144;
inline constexpr std::size_t BookletMode = 1148;
inline constexpr std::size_t PosterTiles = 1152;
inline constexpr std::size_t PosterOverlap = 1156;
inline constexpr std::size_t CustomWidth = 1160;
inline constexpr std::size_t CustomHeight = 1164;
inline constexpr std::size_t AltPaperSettings = 1172;
inline constexpr std::size_t AltPaperIndex = 1176;
inline constexpr std::size_t AltPaperSource = 1180;
inline constexpr std::size_t AltPaperType = 1184;
inline constexpr std::size_t PageOrderMode = 1188;
inline constexpr std::size_t DuplexHelpPage = 1196;
inline constexpr std::size_t BookletHelpPage = 1200;
inline constexpr std::size_t WatermarkFirstPageOnly = 1208;
inline constexpr std::size_t MonoMode = 1228;
inline constexpr std::size_t JamRecovery = 1236;
inline constexpr std::size_t PageBorders = 1240;
inline constexpr std::size_t Timeout = 1244;
inline constexpr std::size_t SecondPassForward = 1248;
inline constexpr std::size_t Reprint = 1256;
inline constexpr std::size_t PortName = 2820;  // 260 UTF-16 units with the terminator
inline constexpr std::size_t PortNameUnits = 260;
}  // namespace settings

// ---------------------------------------------------------------------------------------------
// The fields the module reads, with the width that each moment reads of its slot.
//
// JobStart: DrvFBStartDoc and TakeOverSettings (also the new set-up of DrvFBUpdatePInfo).
// PageStart: DrvFBStartPage and the start of every sheet.
// Update: DrvFBUpdatePInfo with settings that keep the set-up.
// `tested` is the width at which a decision reads the raw slot (a comparison, a mode
// switch), when that is not the width the job keeps.

enum class SlotWidth : uint8_t { None, Low8, Low16, Whole32, Wide };
enum class SettingsMoment : uint8_t { JobStart, PageStart, Update };

struct SettingsField {
  std::string_view name;
  std::size_t offset;
  std::size_t bytes;  // 4 for a 32-bit slot; 2 x units for a wide text
  SlotWidth jobStart, pageStart, update, tested;
  std::string_view why;      // why the widths differ, where they do
  std::string_view meaning;  // one line, for the tools' help
  constexpr std::size_t WideUnits() const { return jobStart == SlotWidth::Wide ? bytes / 2 : 0; }
};

namespace settings_table {
using enum SlotWidth;
namespace s = settings;
inline constexpr SlotWidth _ = None;
// clang-format off
inline constexpr SettingsField kFields[] = {
    {"Resolution", s::Resolution, 4, Low16, Low16, _, Whole32,
     "a settings update keeps the set-up only when the whole slot equals the kept resolution",
     "dots per inch: 300, 600 or 1200"},
    {"RetMode", s::RetMode, 4, Low16, _, _, _, "", "0 off, 1 on, 2 grey"},
    {"Copies", s::Copies, 4, Low16, Low16, Low16, _, "", "copies per page"},
    {"PaperIndex", s::PaperIndex, 4, Low8, Low16, Low8, Low8,
     "the set-up and a settings update index the 15-entry paper table with the low byte; the "
     "page start keeps 16 bits, which the page header names (an index past 255 prints LETTER)",
     "paper size 0..14 (5 A4, 12 C6, 14 custom)"},
    {"PaperSource", s::PaperSource, 4, Low16, Low16, Low16, _, "", "0/1 manual, 2 first, 3 second, 4 auto"},
    {"ColourMatchInput20", s::ColourMatchInput20, 4, Low16, _, _, _, "", "passed to the colour module"},
    {"ColourMatchInput28", s::ColourMatchInput28, 4, Low16, _, _, _, "", "passed to the colour module"},
    {"ColourMatchInput32", s::ColourMatchInput32, 4, Low16, _, _, _, "", "passed to the colour module"},
    {"ColourMatchMode", s::ColourMatchMode, 4, Low16, _, _, _, "", "2 = match through the colour module"},
    {"PaperType", s::PaperType, 4, Low16, Low16, Low16, _, "", "1 normal .. 8 envelope"},
    {"Altitude", s::Altitude, 4, Low16, _, _, _, "", "1 = high altitude"},
    {"Density", s::Density, 4, Low16, _, _, _, "", "print density"},
    {"ColourMatchInput60", s::ColourMatchInputs60 + 0, 4, Low16, _, _, _, "", "passed to the colour module"},
    {"ColourMatchInput64", s::ColourMatchInputs60 + 4, 4, Low16, _, _, _, "", "passed to the colour module"},
    {"ColourMatchInput68", s::ColourMatchInputs60 + 8, 4, Low16, _, _, _, "", "passed to the colour module"},
    {"ColourMatchInput72", s::ColourMatchInputs60 + 12, 4, Low16, _, _, _, "", "passed to the colour module"},
    {"ColourMatchInput76", s::ColourMatchInputs60 + 16, 4, Low16, _, _, _, "", "passed to the colour module"},
    {"ColourMatchInput80", s::ColourMatchInputs60 + 20, 4, Low16, _, _, _, "", "passed to the colour module"},
    {"ColourMatchInput84", s::ColourMatchInputs60 + 24, 4, Low16, _, _, _, "", "passed to the colour module"},
    {"EconoMode", s::EconoMode, 4, Low16, _, _, _, "", "toner saving"},
    {"PowerSaveTime", s::PowerSaveTime, 4, Low16, _, _, _, "", "minutes, 0 = off"},
    {"PagesPerSheet", s::PagesPerSheet, 4, Low16, _, _, Whole32,
     "kept as 16 bits; a settings update compares the whole slot, so a slot with its high half "
     "set asks for a new set-up",
     "1, 2, 4, 9 or 16"},
    {"Orientation", s::Orientation, 4, Low16, Low16, Low16, _, "", "0 portrait, else landscape"},
    {"OverlayName", s::OverlayName, 2 * s::OverlayNameUnits, Wide, _, _, _, "", "overlay file path (text)"},
    {"OverlayMode", s::OverlayMode, 4, Whole32, _, _, Whole32, "", "nonzero = create an overlay"},
    {"OverlayConfirm", s::OverlayConfirm, 4, Whole32, _, _, _, "", "nonzero = ask before using it"},
    {"WatermarkMode", s::WatermarkMode, 4, Low16, _, _, Whole32,
     "kept as 16 bits; the create-job decision and a settings update compare the whole slot",
     "0 none, 1 create, 2 apply"},
    {"ManualDuplexMode", s::ManualDuplexMode, 4, Low16, _, _, _, "", "nonzero = manual duplex"},
    {"BookletMode", s::BookletMode, 4, Low16, _, _, Whole32,
     "kept as 16 bits; only a whole slot of 1 turns manual duplex off",
     "1 = booklet"},
    {"PosterTiles", s::PosterTiles, 4, Low16, _, _, _, "", "tiles per side, 0 = no poster"},
    {"PosterOverlap", s::PosterOverlap, 4, Low16, Low16, _, _, "", "overlap of poster tiles in dots"},
    {"CustomWidth", s::CustomWidth, 4, Low16, _, _, _, "", "custom paper width in dots"},
    {"CustomHeight", s::CustomHeight, 4, Low16, _, _, _, "", "custom paper height in rows"},
    {"AltPaperSettings", s::AltPaperSettings, 4, _, _, _, Whole32, "", "nonzero = later pages use Alt*"},
    {"AltPaperIndex", s::AltPaperIndex, 4, _, Low16, _, _, "", "paper size of later pages"},
    {"AltPaperSource", s::AltPaperSource, 4, _, Low16, _, _, "", "paper source of later pages"},
    {"AltPaperType", s::AltPaperType, 4, _, Low16, _, _, "", "paper type of later pages"},
    {"PageOrderMode", s::PageOrderMode, 4, Low16, _, _, _, "", "0 off, 1 reverse, 2 odd, 3 even"},
    {"DuplexHelpPage", s::DuplexHelpPage, 4, Whole32, _, _, _, "", "print the duplex instruction page"},
    {"BookletHelpPage", s::BookletHelpPage, 4, Whole32, _, _, _, "", "print the booklet instruction page"},
    {"WatermarkFirstPageOnly", s::WatermarkFirstPageOnly, 4, Whole32, _, _, _, "", "nonzero = page 1 only"},
    {"MonoMode", s::MonoMode, 4, Low16, _, _, _, "", "nonzero = monochrome (black plane only)"},
    {"JamRecovery", s::JamRecovery, 4, Whole32, _, _, _, "", "1 = on"},
    {"PageBorders", s::PageBorders, 4, Whole32, _, _, _, "", "nonzero = frame every logical page"},
    {"Timeout", s::Timeout, 4, Whole32, _, _, _, "", "I/O time-out in seconds"},
    {"SecondPassForward", s::SecondPassForward, 4, Whole32, _, _, _, "", "direction of the second pass"},
    {"Reprint", s::Reprint, 4, Whole32, _, _, _, "", "nonzero = on"},
    {"PortName", s::PortName, 2 * s::PortNameUnits, Wide, _, _, _, "", "printer port name (text)"},
};
// clang-format on

constexpr bool InRecordOrder() {
  for (std::size_t i = 1; i < std::size(kFields); ++i)
    if (kFields[i].offset < kFields[i - 1].offset + kFields[i - 1].bytes) return false;
  return kFields[std::size(kFields) - 1].offset + kFields[std::size(kFields) - 1].bytes <=
         kSettingsSize;
}
static_assert(InRecordOrder(), "settings fields must be in record order and must not overlap");

// A field read at more than one width names its reason.
constexpr bool DifferencesExplained() {
  for (const SettingsField& f : kFields) {
    SlotWidth seen = None;
    bool differs = false;
    for (SlotWidth w : {f.jobStart, f.pageStart, f.update, f.tested}) {
      if (w == None) continue;
      if (seen != None && w != seen) differs = true;
      seen = w;
    }
    if (differs == f.why.empty()) return false;
  }
  return true;
}
static_assert(DifferencesExplained(), "every field read at several widths says why");

// An offset that names no field gives an index past the table, which no constant expression
// may read: the read does not compile.
consteval std::size_t FieldIndex(std::size_t offset) {
  std::size_t i = 0;
  while (i < std::size(kFields) && kFields[i].offset != offset) ++i;
  return i;
}
consteval const SettingsField& FieldAt(std::size_t offset) { return kFields[FieldIndex(offset)]; }

constexpr SlotWidth WidthAt(const SettingsField& f, SettingsMoment m) {
  return m == SettingsMoment::JobStart    ? f.jobStart
         : m == SettingsMoment::PageStart ? f.pageStart
                                          : f.update;
}

template <SlotWidth W>
constexpr auto ReadSlot(const uint8_t* record, std::size_t offset) {
  static_assert(W == Low8 || W == Low16 || W == Whole32, "a number field is read here");
  if constexpr (W == Low8)
    return uint8_t(record[offset]);
  else if constexpr (W == Low16)
    return LoadLe16(record + offset);
  else
    return LoadLe32(record + offset);
}

}  // namespace settings_table

// The value the job keeps of the field at `Offset` at moment `M`, at the table's width.
template <std::size_t Offset, SettingsMoment M>
constexpr auto TakeSetting(const uint8_t* record) {
  return settings_table::ReadSlot<settings_table::WidthAt(settings_table::FieldAt(Offset), M)>(
      record, Offset);
}
// The field's slot as a decision reads it.
template <std::size_t Offset>
constexpr auto TestSetting(const uint8_t* record) {
  return settings_table::ReadSlot<settings_table::FieldAt(Offset).tested>(record, Offset);
}

inline constexpr std::span<const SettingsField> kSettingsFields = settings_table::kFields;

// A plain job's settings: 600 dpi, A4, colour, one copy, automatic source, normal paper,
// one page per sheet; every other byte zero. The tools, tests, fuzzers and benchmarks start
// from it.
using SettingsRecord = std::array<uint8_t, kSettingsSize>;
constexpr SettingsRecord PlainJobSettings() {
  SettingsRecord s{};
  StoreLe32(s.data() + settings::Resolution, 600);
  StoreLe32(s.data() + settings::Copies, 1);
  StoreLe32(s.data() + settings::PaperIndex, 5);   // A4
  StoreLe32(s.data() + settings::PaperSource, 4);  // automatic
  StoreLe32(s.data() + settings::PaperType, 1);    // normal paper
  StoreLe32(s.data() + settings::PagesPerSheet, 1);
  return s;
}
static_assert(
    TakeSetting<settings::PaperIndex, SettingsMoment::JobStart>(PlainJobSettings().data()) == 5);

// Wide-character field: copies up to `units` UTF-16 units, stopping at the terminator;
// the destination is always terminated. Returns the number of units copied.
inline std::size_t ReadWide(const uint8_t* record, std::size_t offset, std::size_t units,
                            char16_t* out, std::size_t outUnits) {
  std::size_t n = 0;
  while (n < units && n + 1 < outUnits) {
    const char16_t c = char16_t(LoadLe16(record + offset + 2 * n));
    if (c == 0) break;
    out[n++] = c;
  }
  if (outUnits) out[n] = 0;
  return n;
}

}  // namespace tarn5
