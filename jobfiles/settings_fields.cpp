#include "jobfiles/settings_fields.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <vector>

#include "include/job_settings.h"

namespace tarn5::tools {
namespace {

namespace s = tarn5::settings;

// The colour-matching inputs have no names of their own in the record; they are named by
// their offsets, which is also the order in which the colour module receives them.
constexpr std::array kFields = {
    SettingsField{"Resolution", s::Resolution, 4, 0, "dots per inch: 300, 600 or 1200"},
    SettingsField{"RetMode", s::RetMode, 4, 0, "0 off, 1 on, 2 grey"},
    SettingsField{"Copies", s::Copies, 4, 0, "copies per page"},
    SettingsField{"PaperIndex", s::PaperIndex, 4, 0, "paper size 0..14 (5 A4, 12 C6, 14 custom)"},
    SettingsField{"PaperSource", s::PaperSource, 4, 0, "0/1 manual, 2 first, 3 second, 4 auto"},
    SettingsField{"ColourMatchInput20", s::ColourMatchInput20, 4, 0, "passed to the colour module"},
    SettingsField{"ColourMatchInput28", s::ColourMatchInput28, 4, 0, "passed to the colour module"},
    SettingsField{"ColourMatchInput32", s::ColourMatchInput32, 4, 0, "passed to the colour module"},
    SettingsField{"ColourMatchMode", s::ColourMatchMode, 4, 0,
                  "2 = match through the colour module"},
    SettingsField{"PaperType", s::PaperType, 4, 0, "1 normal .. 8 envelope"},
    SettingsField{"Altitude", s::Altitude, 4, 0, "1 = high altitude"},
    SettingsField{"Density", s::Density, 4, 0, "print density"},
    SettingsField{"ColourMatchInput60", s::ColourMatchInputs60 + 0, 4, 0,
                  "passed to the colour module"},
    SettingsField{"ColourMatchInput64", s::ColourMatchInputs60 + 4, 4, 0,
                  "passed to the colour module"},
    SettingsField{"ColourMatchInput68", s::ColourMatchInputs60 + 8, 4, 0,
                  "passed to the colour module"},
    SettingsField{"ColourMatchInput72", s::ColourMatchInputs60 + 12, 4, 0,
                  "passed to the colour module"},
    SettingsField{"ColourMatchInput76", s::ColourMatchInputs60 + 16, 4, 0,
                  "passed to the colour module"},
    SettingsField{"ColourMatchInput80", s::ColourMatchInputs60 + 20, 4, 0,
                  "passed to the colour module"},
    SettingsField{"ColourMatchInput84", s::ColourMatchInputs60 + 24, 4, 0,
                  "passed to the colour module"},
    SettingsField{"EconoMode", s::EconoMode, 4, 0, "toner saving"},
    SettingsField{"PowerSaveTime", s::PowerSaveTime, 4, 0, "minutes, 0 = off"},
    SettingsField{"PagesPerSheet", s::PagesPerSheet, 4, 0, "1, 2, 4, 9 or 16"},
    SettingsField{"Orientation", s::Orientation, 4, 0, "0 portrait, else landscape"},
    SettingsField{"OverlayName", s::OverlayName, 2 * s::OverlayNameUnits, s::OverlayNameUnits,
                  "overlay file path (text)"},
    SettingsField{"OverlayMode", s::OverlayMode, 4, 0, "nonzero = create an overlay"},
    SettingsField{"OverlayConfirm", s::OverlayConfirm, 4, 0, "nonzero = ask before using it"},
    SettingsField{"WatermarkMode", s::WatermarkMode, 4, 0, "0 none, 1 create, 2 apply"},
    SettingsField{"ManualDuplexMode", s::ManualDuplexMode, 4, 0, "nonzero = manual duplex"},
    SettingsField{"BookletMode", s::BookletMode, 4, 0, "1 = booklet"},
    SettingsField{"PosterTiles", s::PosterTiles, 4, 0, "tiles per side, 0 = no poster"},
    SettingsField{"PosterOverlap", s::PosterOverlap, 4, 0, "overlap of poster tiles in dots"},
    SettingsField{"CustomWidth", s::CustomWidth, 4, 0, "custom paper width in dots"},
    SettingsField{"CustomHeight", s::CustomHeight, 4, 0, "custom paper height in rows"},
    SettingsField{"AltPaperSettings", s::AltPaperSettings, 4, 0, "nonzero = later pages use Alt*"},
    SettingsField{"AltPaperIndex", s::AltPaperIndex, 4, 0, "paper size of later pages"},
    SettingsField{"AltPaperSource", s::AltPaperSource, 4, 0, "paper source of later pages"},
    SettingsField{"AltPaperType", s::AltPaperType, 4, 0, "paper type of later pages"},
    SettingsField{"PageOrderMode", s::PageOrderMode, 4, 0, "0 off, 1 reverse, 2 odd, 3 even"},
    SettingsField{"DuplexHelpPage", s::DuplexHelpPage, 4, 0, "print the duplex instruction page"},
    SettingsField{"BookletHelpPage", s::BookletHelpPage, 4, 0,
                  "print the booklet instruction page"},
    SettingsField{"WatermarkFirstPageOnly", s::WatermarkFirstPageOnly, 4, 0,
                  "nonzero = page 1 only"},
    SettingsField{"MonoMode", s::MonoMode, 4, 0, "nonzero = monochrome (black plane only)"},
    SettingsField{"JamRecovery", s::JamRecovery, 4, 0, "1 = on"},
    SettingsField{"PageBorders", s::PageBorders, 4, 0, "nonzero = frame every logical page"},
    SettingsField{"Timeout", s::Timeout, 4, 0, "I/O time-out in seconds"},
    SettingsField{"SecondPassForward", s::SecondPassForward, 4, 0, "direction of the second pass"},
    SettingsField{"Reprint", s::Reprint, 4, 0, "nonzero = on"},
    SettingsField{"PortName", s::PortName, 2 * s::PortNameUnits, s::PortNameUnits,
                  "printer port name (text)"},
};

static_assert(
    [] {
      for (std::size_t i = 1; i < kFields.size(); ++i)
        if (kFields[i].offset < kFields[i - 1].offset + kFields[i - 1].bytes) return false;
      return kFields.back().offset + kFields.back().bytes <= kSettingsSize;
    }(),
    "settings fields must be in record order and must not overlap");

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::size_t EditDistance(const std::string& a, const std::string& b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diag = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t up = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diag = up;
    }
  }
  return row[b.size()];
}

}  // namespace

std::span<const SettingsField> AllSettingsFields() { return kFields; }

const SettingsField* FindSettingsField(std::string_view name) {
  for (const auto& f : kFields)
    if (f.name == name) return &f;
  return nullptr;
}

std::string_view SuggestSettingsField(std::string_view name) {
  const std::string wanted = Lower(name);
  std::string_view best;
  std::size_t bestDistance = 4;  // farther than three edits is no longer a typo
  for (const auto& f : kFields) {
    const std::size_t d = EditDistance(wanted, Lower(f.name));
    if (d < bestDistance) {
      bestDistance = d;
      best = f.name;
    }
  }
  return best;
}

}  // namespace tarn5::tools
