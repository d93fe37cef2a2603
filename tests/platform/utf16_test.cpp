/*
 * Checks the conversions between UTF-8 and UTF-16, and the copies into fixed buffers. Random valid
 * texts, built from characters that DrawCharacter takes from Rng, must survive the way there and
 * back. Fixed cases give the exact result for known and for malformed input, which is expected to
 * turn into U+FFFD rather than to fail. The case number is the seed, so a failing random case can
 * be drawn again without the ones before it.
 */
#include "platform/utf16.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace tarn5::platform {
namespace {

// A small PRNG of our own, so that case n draws the same text on every library.
struct Rng {
  uint64_t s;
  // The added 1 keeps seed 0 from giving state 0, which the shifts and XORs in Next would never
  // leave.
  explicit Rng(uint64_t seed) : s(seed * 0x9E3779B97F4A7C15ull + 1) {}
  uint32_t Next() {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return uint32_t(s >> 11);
  }
};

// Any valid character: ASCII, two- and three-unit UTF-8, and pairs.
char32_t DrawCharacter(Rng& rng) {
  switch (rng.Next() % 4) {
    case 0: return 1 + rng.Next() % 0x7F;
    case 1: return 0x80 + rng.Next() % (0x800 - 0x80);
    case 2: {
      char32_t c = 0x800 + rng.Next() % (0x10000 - 0x800);
      // Moves a surrogate down out of its range: 0xD800 becomes 0xD000 and 0xDFFF becomes 0xD7FF.
      return c >= 0xD800 && c <= 0xDFFF ? c - 0x800 : c;
    }
    default: return 0x10000 + rng.Next() % 0x100000;
  }
}

TEST(Utf16, RandomTextsRoundTrip) {
  for (int n = 0; n < 500; ++n) {
    Rng rng(n);
    std::u16string text;
    const int length = rng.Next() % 40;
    for (int i = 0; i < length; ++i) {
      const char32_t c = DrawCharacter(rng);
      if (c < 0x10000) {
        text += char16_t(c);
      } else {
        // Splits the character into a pair by hand, independently of the code under test: U+1F600
        // leaves 0xF600, which gives D83D and DE00.
        text += char16_t(0xD800 + ((c - 0x10000) >> 10));
        text += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
      }
    }
    const std::string utf8 = Utf16ToUtf8(text);
    ASSERT_EQ(Utf8ToUtf16(utf8), text) << "case " << n;
    ASSERT_EQ(Utf16ToUtf8(Utf8ToUtf16(utf8)), utf8) << "case " << n;
  }
}

TEST(Utf16, KnownEncodings) {
  EXPECT_EQ(Utf16ToUtf8(u"A\u00E9\u20AC\U0001F600"), "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
  EXPECT_EQ(Utf8ToUtf16("/tmp/\xC3\xA9t\xC3\xA9"), u"/tmp/\u00E9t\u00E9");
}

TEST(Utf16, InvalidUtf8BecomesReplacementCharacters) {
  struct Case {
    const char* name;
    std::string in;
    std::u16string out;
  };
  // Bytes that could begin a valid character share one mark, so E2 82 gives a single U+FFFD. E0 80
  // can begin none, so each of its bytes gets its own. The byte that breaks a sequence is read
  // afresh, which keeps the z.
  const Case cases[] = {
      {"lone continuation", "a\x80z", u"a\uFFFDz"},
      {"bad lead bytes", "\xC0\xC1\xF5\xFF", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"overlong three-byte", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
      {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"cut at the end", "ab\xE2\x82", u"ab\uFFFD"},
      {"cut before ASCII", "\xF0\x9F\x98z", u"\uFFFDz"},
      {"zero byte kept", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8ToUtf16(c.in), c.out) << c.name;
}

TEST(Utf16, LoneSurrogatesBecomeReplacementCharacters) {
  const char16_t high[] = {u'a', 0xD83D, u'b', 0};
  const char16_t low[] = {0xDE00, u'c', 0};
  // Has no terminator, so the length must keep the converter from looking for the second half of
  // the pair.
  const char16_t endsHigh[] = {u'x', 0xD83D};
  // The limit is larger than the array, so the zero unit has to end the read.
  EXPECT_EQ(Utf16ToUtf8(high, 100),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(Utf16ToUtf8(low, 100),
            "\xEF\xBF\xBD"
            "c");
  EXPECT_EQ(Utf16ToUtf8(std::u16string_view(endsHigh, 2)), "x\xEF\xBF\xBD");
}

TEST(Utf16, NothingIsReadPastATerminatorOrTheLimit) {
  // Poison after the limit: a read of it would show in the result (and in ASan).
  const char16_t unterminated[4] = {u'a', u'b', u'c', u'd'};
  EXPECT_EQ(BoundedLength(unterminated, 3), 3u);
  EXPECT_EQ(Utf16ToUtf8(unterminated, 3), "abc");
  const char16_t early[] = {u'a', 0, u'z', 0};
  EXPECT_EQ(Utf16ToUtf8(early, 4), "a");
  EXPECT_EQ(BoundedLength(nullptr, 10), 0u);
  EXPECT_EQ(Utf16ToUtf8(nullptr, 10), "");
}

TEST(Utf16, CopiesIntoFixedBuffersAreCutBetweenCharacters) {
  char16_t buffer[4];
  EXPECT_EQ(CopyUtf8ToUtf16("abcdef", buffer), 3u);
  EXPECT_EQ(std::u16string(buffer), u"abc");
  // A pair would need units 2 and 3; only unit 2 is free before the terminator.
  EXPECT_EQ(CopyUtf8ToUtf16("ab\xF0\x9F\x98\x80", buffer), 2u);
  EXPECT_EQ(std::u16string(buffer), u"ab");
  // The pair, the z and the terminator fill the four units exactly.
  EXPECT_EQ(CopyUtf16(u"\U0001F600z", buffer), 3u);
  EXPECT_EQ(std::u16string(buffer), u"\U0001F600z");
  // One unit has room for the terminator alone, which replaces the D83D left by the copy before.
  EXPECT_EQ(CopyUtf16(u"xyz", std::span<char16_t>(buffer, 1)), 0u);
  EXPECT_EQ(buffer[0], 0);
  // An empty span cannot take even a terminator.
  EXPECT_EQ(CopyUtf16(u"xyz", std::span<char16_t>()), 0u);
}

}  // namespace
}  // namespace tarn5::platform
