/*
 * Finds settings fields by name in the table that job_settings.h supplies. The lookup compares
 * names as they are, while the suggestion lowercases both sides and ranks them by edit distance.
 */
#include "jobfiles/settings_fields.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "include/job_settings.h"

namespace tarn5::tools {
namespace {

constexpr std::span<const SettingsField> kFields = kSettingsFields;

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::size_t EditDistance(const std::string& a, const std::string& b) {
  // One row of the Levenshtein table is enough: after pass i, row[j] is the cost of turning the
  // first i characters of a into the first j of b.
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diag = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      // The old row[j] becomes the next column's diagonal, so it is saved before being
      // overwritten.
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
    // Strictly less, so the earlier field wins a tie. Two swapped letters cost 2 edits.
    if (d < bestDistance) {
      bestDistance = d;
      best = f.name;
    }
  }
  return best;
}

}  // namespace tarn5::tools
