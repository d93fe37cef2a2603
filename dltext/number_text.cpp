/*
 * Turns one whole token into a signed integer, digit by digit in base 10 or 16, and refuses it at
 * the first character that does not fit.
 */
#include "dltext/number_text.h"

namespace tarn5::tools {

std::optional<int64_t> ParseNumber(std::string_view t) {
  if (t.size() == 3 && t.front() == '\'' && t.back() == '\'' && t[1] >= 0x20 && t[1] < 0x7F)
    return int64_t(t[1]);
  bool negative = false;
  if (!t.empty() && (t[0] == '-' || t[0] == '+')) {
    negative = t[0] == '-';
    t.remove_prefix(1);
  }
  int base = 10;
  // A bare "0x" is too short to count as hex and fails below at the 'x'.
  if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
    base = 16;
    t.remove_prefix(2);
  }
  if (t.empty() || t.size() > 16) return std::nullopt;
  int64_t v = 0;
  for (char c : t) {
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      return std::nullopt;
    v = v * base + d;
    // Checking after each digit keeps the next multiplication far from overflowing 64 bits.
    if (v > (int64_t(1) << 40)) return std::nullopt;
  }
  return negative ? -v : v;
}

}  // namespace tarn5::tools
