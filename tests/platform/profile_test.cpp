/*
 * Checks GetPrivateProfileString as a reader of INI text, against files each test writes to its
 * own temporary directory. Lookups go through Lookup, which supplies the buffer and compares the
 * returned count with the text; only the zero-size case calls the function directly. The tests go
 * from matching sections and keys, through defaults and cutting, to zero units inside a value and
 * four encodings of one text.
 */
#include "platform/profile.h"

#include <gtest/gtest.h>

#include <string>

#include "include/byte_order.h"
#include "tests/platform/temp_dir.h"

namespace tarn5::platform {
namespace {

using testing::TempDir;
using testing::WriteBytes;

// Blanks around section names, keys and values are dropped. One enclosing pair of quotes comes off
// and keeps the blanks inside it, while a lone opening quote stays. Only the first equals sign
// splits a line.
const char kIni[] =
    "; message texts\n"
    "[COLORFB]\n"
    "OVERLAYLOAD_STR = Use the overlay?  \r\n"
    "  overlaycreate_str=Create\n"
    "OVERLAYCREATE_STR1=\n"
    "QUOTED=  \"  kept blanks  \"  \n"
    "HALFQUOTED=\"open\n"
    "NOEQUALS\n"
    ";MODEL_STR=commented out\n"
    "[ Booklet Dialog ]\n"
    "MODEL_STR=Booklet\n"
    "BOOKLET_STR1=Turn the stack over = then press OK\n"
    "[COLORFB]\n"
    "LATER=only the first section counts\n";

// The size counts UTF-16 units, terminator included, and must not exceed the 256 that buffer
// holds.
std::u16string Lookup(const std::u16string& path, const char16_t* section, const char16_t* key,
                      const char16_t* fallback = u"DEFAULT", uint32_t size = 256) {
  char16_t buffer[256];
  // If the call writes nothing, the marker shows in the result; a chance zero there would pass for
  // an empty string.
  buffer[0] = u'#';
  const uint32_t n = GetPrivateProfileString(section, key, fallback, buffer, size, path.c_str());
  EXPECT_EQ(std::u16string(buffer).size(), n);
  return buffer;
}

TEST(Profile, Lookups) {
  TempDir dir;
  WriteBytes(dir.File("tarn5su.dat"), kIni);
  const std::u16string path = dir.Wide("tarn5su.dat");
  struct Case {
    const char16_t* section;
    const char16_t* key;
    const char16_t* expected;
  };
  const Case cases[] = {
      {u"COLORFB", u"OVERLAYLOAD_STR", u"Use the overlay?"},
      {u"colorfb", u"OverlayLoad_Str", u"Use the overlay?"},
      {u"COLORFB", u"OVERLAYCREATE_STR", u"Create"},
      {u"COLORFB", u"OVERLAYCREATE_STR1", u""},  // present but empty: not the default
      {u"COLORFB", u"QUOTED", u"  kept blanks  "},
      {u"COLORFB", u"HALFQUOTED", u"\"open"},
      {u"COLORFB", u"NOEQUALS", u"DEFAULT"},
      {u"COLORFB", u"MODEL_STR", u"DEFAULT"},  // only in a comment
      {u"COLORFB", u"LATER", u"DEFAULT"},
      {u"Booklet Dialog", u"model_str", u"Booklet"},
      {u"BOOKLET DIALOG", u"BOOKLET_STR1", u"Turn the stack over = then press OK"},
      {u"Duplex Dialog", u"MODEL_STR", u"DEFAULT"},      // missing section
      {u"Booklet Dialog", u"BOOKLET_STR2", u"DEFAULT"},  // missing key
      {nullptr, u"MODEL_STR", u"DEFAULT"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Lookup(path, c.section, c.key), c.expected)
        << Utf16ToUtf8(c.section ? c.section : u"(null)") << "/" << Utf16ToUtf8(c.key);
}

TEST(Profile, MissingFileGivesTheDefault) {
  TempDir dir;
  EXPECT_EQ(Lookup(dir.Wide("absent.dat"), u"Booklet Dialog", u"MODEL_STR", u"MODEL_STR"),
            u"MODEL_STR");
  // A default loses its trailing blanks just as a value from a file does.
  EXPECT_EQ(Lookup(dir.Wide("absent.dat"), u"S", u"K", u"trailing blanks go  "),
            u"trailing blanks go");
  EXPECT_EQ(Lookup(dir.Wide("absent.dat"), u"S", u"K", nullptr), u"");
  EXPECT_EQ(Lookup(u"", u"S", u"K"), u"DEFAULT");
}

TEST(Profile, ResultsAreCutToTheBuffer) {
  TempDir dir;
  WriteBytes(dir.File("t.dat"), "[S]\nK=abcdefgh\nP=ab\xF0\x9F\x98\x80\n");
  const std::u16string path = dir.Wide("t.dat");
  // The terminator takes one unit of the size, so five units hold four of the eight letters.
  EXPECT_EQ(Lookup(path, u"S", u"K", u"", 5), u"abcd");
  EXPECT_EQ(Lookup(path, u"S", u"K", u"", 1), u"");
  // The value is four units, a, b and a surrogate pair, but a size of 4 leaves room for three.
  EXPECT_EQ(Lookup(path, u"S", u"P", u"", 4), u"ab");  // the pair does not fit whole
  // Q is absent, so here it is the default that gets cut.
  EXPECT_EQ(Lookup(path, u"S", u"Q", u"default", 4), u"def");
  char16_t untouched = u'#';
  // With no room even for a terminator, nothing may be written.
  EXPECT_EQ(GetPrivateProfileString(u"S", u"K", u"", &untouched, 0, path.c_str()), 0u);
  EXPECT_EQ(untouched, u'#');
}

TEST(Profile, AValueEndsAtAZeroUnit) {
  // The count returned is the length of the text the caller sees, in either encoding.
  TempDir dir;
  // The explicit length keeps the bytes after the embedded zeros, which a plain C string would
  // lose. L's value begins with its zero and so reads as empty.
  WriteBytes(dir.File("z8.dat"), std::string("[S]\nK=ab\0cd \nL=\0x\n", 18));
  WriteBytes(dir.File("z16.dat"), std::string("\xFF\xFE[\0S\0]\0\n\0K\0=\0a\0\0\0b\0", 20));
  EXPECT_EQ(Lookup(dir.Wide("z8.dat"), u"S", u"K"), u"ab");
  EXPECT_EQ(Lookup(dir.Wide("z8.dat"), u"S", u"L"), u"");
  EXPECT_EQ(Lookup(dir.Wide("z16.dat"), u"S", u"K"), u"a");
}

TEST(Profile, Encodings) {
  TempDir dir;
  const std::u16string text =
      u"[Duplex Dialog]\r\nDUPLEX_STR1=Seiten \u00FCber\u00E9 \U0001F5A8\r\n";
  std::string le("\xFF\xFE", 2), be("\xFE\xFF", 2);
  // Going unit by unit stores U+1F5A8 as its two surrogates, each in the file's byte order.
  for (char16_t c : text) {
    uint8_t b[2];
    StoreLe16(b, c);
    le.append(reinterpret_cast<const char*>(b), 2);
    StoreBe16(b, c);
    be.append(reinterpret_cast<const char*>(b), 2);
  }
  const std::string utf8 = Utf16ToUtf8(text);
  const std::pair<const char*, std::string> files[] = {
      {"utf8.dat", utf8}, {"bom.dat", "\xEF\xBB\xBF" + utf8}, {"le.dat", le}, {"be.dat", be}};
  for (const auto& [name, bytes] : files) {
    WriteBytes(dir.File(name), bytes);
    EXPECT_EQ(Lookup(dir.Wide(name), u"duplex dialog", u"duplex_str1"),
              u"Seiten \u00FCber\u00E9 \U0001F5A8")
        << name;
  }
  // Case folding covers Latin-1 letters too.
  WriteBytes(dir.File("latin.dat"),
             "[\xC3\x9C"
             "BER]\nK=v\n");
  // The file spells the section with capital U+00DC, the lookup with small U+00FC.
  EXPECT_EQ(Lookup(dir.Wide("latin.dat"), u"\u00FCber", u"k"), u"v");
}

}  // namespace
}  // namespace tarn5::platform
