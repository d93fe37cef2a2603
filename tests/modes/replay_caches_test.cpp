// Glyphs and brushes downloaded on one page and drawn on another print on every side, whatever
// the order the sides are replayed in: each recorded job prints the stream of a plain job
// whose pages download, in the printed order, what each page found when it was recorded.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/modes/modes_fixture.h"

namespace tarn5 {
namespace {

using testing::PlayDescription;

class ReplayCachesStream : public testing::SideFileTest {};

std::string Bytes(std::size_t n, const char* hex) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i)
    out += (i % 16 == 0 ? "  bytes " : " ") + std::string(hex) + (i % 16 == 15 ? "\n" : "");
  return out + "\n";
}
// Glyph X is 8 solid rows, glyph Y 20 rows of a comb; brush X stripes, brush Y dots.
const std::string kGlyphX = "glyph-def 5 8 32\n" + Bytes(32, "ff");
const std::string kGlyphY = "glyph-def 5 20 32\n" + Bytes(80, "aa");
const std::string kBrushX = "brush-def 1 0\n" + Bytes(128, "f0");
const std::string kBrushY = "brush-def 1 0\n" + Bytes(128, "81");

// Page n draws glyph 5 and a rectangle in brush 1 at rows of its own.
std::string Draws(int n) {
  const std::string row = std::to_string(200 + 160 * n);
  return "rop-colour 0xF0 0x81000000\nrow " + row + "\ncol 100\nglyph 5\n" +
         "rop-colour 0xF0 0x91000001\nrow " + row + "\ncol 400\nrect 40 200\n";
}

std::string Job(const std::string& settings, const std::vector<std::string>& pages) {
  std::string out = settings + "start-doc \"caches\"\n";
  for (const std::string& page : pages) out += "start-page\nwrite dl\n" + page + "end\nend-page\n";
  return out + "end-doc\n";
}

TEST_F(ReplayCachesStream, EachPageFindsWhatItFoundWhenRecorded) {
  // Page 1 downloads X, page 3 downloads Y into the same slots; pages 2 and 4 only draw.
  const std::vector<std::string> recorded = {kGlyphX + kBrushX + Draws(1), Draws(2),
                                             kGlyphY + kBrushY + Draws(3), Draws(4)};
  // What each page found, as a page of its own.
  const std::string seen[5] = {"", kGlyphX + kBrushX, kGlyphX + kBrushX, kGlyphY + kBrushY,
                               kGlyphY + kBrushY};
  const struct {
    const char* name;
    int mode;
    std::vector<int> printed;
  } cases[] = {{"reverse", 1, {4, 3, 2, 1}}, {"odd", 2, {1, 3}}, {"even", 3, {2, 4}}};
  for (const bool mono : {true, false}) {
    const std::string kind = mono ? "MonoMode = 1\nResolution = 300\n" : "Resolution = 300\n";
    for (const auto& c : cases) {
      std::vector<std::string> plain;
      for (int p : c.printed) plain.push_back(seen[p] + Draws(p));
      const testing::PlayedJob job =
          PlayDescription(Job(kind + "PageOrderMode = " + std::to_string(c.mode) + "\n", recorded));
      EXPECT_TRUE(job.result.ok) << job.result.failure;
      EXPECT_EQ(job.stream, PlayDescription(Job(kind, plain)).stream)
          << c.name << (mono ? " mono" : "");
    }
  }
}

// Glyphs downloaded once, on the first page, and drawn on every page: the common case.
TEST_F(ReplayCachesStream, GlyphsOfTheFirstPageServeEveryPage) {
  // A download into a glyph slot past the cache is passed over, as the interpreter does.
  const std::string pastTheCache = "glyph-def 5000 1 8\n  bytes ff 00 00 00\n";
  std::vector<std::string> recorded = {pastTheCache + kGlyphX + kBrushX + Draws(1)};
  for (int p = 2; p <= 6; ++p) recorded.push_back(Draws(p));
  std::vector<std::string> plain;
  for (int p = 6; p >= 1; --p)
    plain.push_back((p == 6 ? kGlyphX + kBrushX : p == 1 ? pastTheCache : "") + Draws(p));
  const std::string kind = "MonoMode = 1\nResolution = 300\n";
  EXPECT_EQ(PlayDescription(Job(kind + "PageOrderMode = 1\n", recorded)).stream,
            PlayDescription(Job(kind, plain)).stream);
}

}  // namespace
}  // namespace tarn5
