// The page images: the preview's ink-on-paper colours, its shrinking, and the PNG and PBM files.
#include <png.h>

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "streamreader/pbm_output.h"
#include "streamreader/png_preview.h"

namespace tarn5::tools {
namespace {

// Builds a white page with one zeroed plane for each letter, in the order given. With no rows the
// planes exist but hold no bytes.
PageRaster Page(uint32_t rows, uint32_t bytesPerRow, const char* letters) {
  PageRaster page;
  page.rows = rows;
  page.bytesPerRow = bytesPerRow;
  for (const char* l = letters; *l; ++l)
    page.planes.push_back({*l, std::vector<uint8_t>(std::size_t(rows) * bytesPerRow)});
  return page;
}

// The leftmost dot is the highest bit of its byte: column 10 sets 0x20 in byte 1. A letter the
// page does not have changes nothing.
void SetDot(PageRaster& page, char letter, uint32_t row, uint32_t col) {
  for (PlaneBitmap& p : page.planes)
    if (p.letter == letter) p.bits[row * page.bytesPerRow + col / 8] |= uint8_t(0x80 >> col % 8);
}

// Creates the base directory but no directories named inside `name`, which is what lets
// "no/such/dir" stand for a place that cannot be written.
std::string TempPath(const std::string& name) {
  const std::string dir =
      ::testing::TempDir() + "tarn5_decode_images_" + std::to_string(::getpid());
  std::filesystem::create_directories(dir);
  return dir + "/" + name;
}

TEST(PreviewColours, InkOnWhitePaperForEveryCombinationOfPlanes) {
  // Dot i carries K when bit 0 of i is set, C for bit 1, M for bit 2, Y for bit 3.
  PageRaster page = Page(1, 4, "KCMY");
  // Dots 0 to 15 run through all sixteen combinations: dot 5, binary 0101, carries K and M. Dots
  // 16 to 31 stay without ink.
  for (uint32_t i = 0; i < 16; ++i)
    for (int p = 0; p < 4; ++p)
      if (i >> p & 1) SetDot(page, "KCMY"[p], 0, i);
  std::vector<uint8_t> rgb;
  CompositeRow(page, 0, 1, rgb);
  ASSERT_EQ(rgb.size(), 32u * 3);
  for (uint32_t i = 0; i < 32; ++i) {
    const bool k = i < 16 && (i & 1), c = i < 16 && (i & 2), m = i < 16 && (i & 4),
               y = i < 16 && (i & 8);
    // Cyan takes the red, magenta the green and yellow the blue, while black takes all three. Dot
    // 6, cyan with magenta, comes out as 0, 0, 255.
    const uint8_t want[3] = {uint8_t(k || c ? 0 : 255), uint8_t(k || m ? 0 : 255),
                             uint8_t(k || y ? 0 : 255)};
    for (int ch = 0; ch < 3; ++ch) EXPECT_EQ(rgb[i * 3 + ch], want[ch]) << "dot " << i;
  }
}

TEST(PreviewColours, ShrinkingAveragesEachCellAndItsPartialEdges) {
  PageRaster page = Page(5, 4, "KC");  // 32 dots wide; scale 3 leaves cells of 2 columns, 2 rows
  SetDot(page, 'K', 0, 0);             // one black dot of nine in the first cell
  for (uint32_t row = 3; row < 5; ++row)
    for (uint32_t col = 30; col < 32; ++col) SetDot(page, 'C', row, col);
  std::vector<uint8_t> rgb;
  CompositeRow(page, 0, 3, rgb);
  // 32 columns in cells of 3 make 11, the last one covering just columns 30 and 31.
  ASSERT_EQ(rgb.size(), 11u * 3);
  // Eight white dots of nine give 2040 / 9 = 226.67; adding 4 before the division rounds it to
  // 227.
  const uint8_t eightNinths = uint8_t((8 * 255 + 4) / 9);
  EXPECT_EQ(rgb[0], eightNinths);
  EXPECT_EQ(rgb[1], eightNinths);
  EXPECT_EQ(rgb[2], eightNinths);
  EXPECT_EQ(rgb[3], 255);
  // This cell has 2 x 2 dots, all cyan. Dividing by nine, or counting the dots beyond the edge as
  // white, would not give the values below.
  CompositeRow(page, 1, 3, rgb);  // rows 3 and 4 only
  EXPECT_EQ(rgb[10 * 3 + 0], 0);  // the last cell is all cyan: no red comes back
  EXPECT_EQ(rgb[10 * 3 + 1], 255);
  EXPECT_EQ(rgb[10 * 3 + 2], 255);
  EXPECT_EQ(rgb[9 * 3 + 0], 255);
  CompositeRow(page, 2, 3, rgb);  // below the page: white
  EXPECT_EQ(rgb, std::vector<uint8_t>(33, 255));
}

TEST(PreviewColours, AbsentPlanesAreWhite) {
  PageRaster page = Page(1, 4, "K");
  // A plane can be listed with no bytes at all, so its bits must not be indexed.
  page.planes.push_back({'C', {}});
  SetDot(page, 'K', 0, 3);
  std::vector<uint8_t> rgb;
  CompositeRow(page, 0, 1, rgb);
  // Red is the channel that cyan would darken, so it shows whether the empty plane added ink.
  for (uint32_t i = 0; i < 32; ++i) EXPECT_EQ(rgb[i * 3], i == 3 ? 0 : 255) << i;
}

TEST(PreviewPng, WritesThePageAndReadsBack) {
  PageRaster page = Page(3, 8, "KCMY");
  SetDot(page, 'K', 0, 0);
  SetDot(page, 'M', 2, 63);
  const std::string path = TempPath("preview.png");
  std::string error;
  ASSERT_TRUE(WritePreviewPng(page, path, 1, &error)) << error;

  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
  EXPECT_EQ(image.width, 64u);
  EXPECT_EQ(image.height, 3u);
  // Set after the header has been read, because that step fills in the file's own format.
  // PNG_IMAGE_SIZE depends on it, so the buffer is sized afterwards.
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
  // A stride of 0 means tightly packed rows. This call also releases what the read had allocated,
  // so no png_image_free follows.
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr));
  for (uint32_t y = 0; y < 3; ++y) {
    std::vector<uint8_t> row;
    // Comparing with CompositeRow shows that the file keeps the rows unchanged; the fixed values
    // after the loop check the colours independently.
    CompositeRow(page, y, 1, row);
    EXPECT_TRUE(std::equal(row.begin(), row.end(), pixels.begin() + y * 64 * 3)) << y;
  }
  EXPECT_EQ(pixels[0], 0);
  EXPECT_EQ(pixels[(2 * 64 + 63) * 3 + 1], 0);  // magenta takes the green
  EXPECT_EQ(pixels[(2 * 64 + 63) * 3 + 0], 255);

  ASSERT_TRUE(WritePreviewPng(page, path, 2, &error)) << error;
  png_image shrunk{};
  shrunk.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&shrunk, path.c_str()));
  EXPECT_EQ(shrunk.width, 32u);
  // Three rows at scale 2 make one full row of cells and one partial row.
  EXPECT_EQ(shrunk.height, 2u);
  png_image_free(&shrunk);
}

TEST(PreviewPng, RefusesWhatCannotBeAnImage) {
  std::string error;
  EXPECT_FALSE(WritePreviewPng(Page(0, 4, "K"), TempPath("empty.png"), 1, &error));
  // A refused page must not leave a file behind.
  EXPECT_FALSE(std::filesystem::exists(TempPath("empty.png")));
  EXPECT_FALSE(WritePreviewPng(Page(1, 4, "K"), TempPath("scale.png"), 0, &error));
  const std::string nowhere = TempPath("no/such/dir/page.png");
  EXPECT_FALSE(WritePreviewPng(Page(1, 4, "K"), nowhere, 1, &error));
  EXPECT_NE(error.find(nowhere), std::string::npos) << error;
}

TEST(PlanePbm, WritesThePlaneBitsUnderAP4Header) {
  PageRaster page = Page(2, 4, "KC");
  SetDot(page, 'C', 0, 0);
  SetDot(page, 'C', 1, 31);
  const std::string path = TempPath("plane-C.pbm");
  std::string error;
  ASSERT_TRUE(WritePlanePbm(page, 'C', path, &error)) << error;
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A set bit is black in PBM, so the plane's bytes go out as they are: 0x80 is the first dot of
  // row 0 and 0x01 the last dot of row 1. The explicit length of 16 keeps the zero bytes from
  // ending the string.
  EXPECT_EQ(bytes, std::string("P4\n32 2\n\x80\0\0\0\0\0\0\x01", 16));

  // A plane the page does not have is written white.
  ASSERT_TRUE(WritePlanePbm(page, 'Y', path, &error)) << error;
  // The same path is written again, so this also shows that the earlier contents are replaced.
  std::ifstream again(path, std::ios::binary);
  const std::string white((std::istreambuf_iterator<char>(again)),
                          std::istreambuf_iterator<char>());
  EXPECT_EQ(white, std::string("P4\n32 2\n", 8) + std::string(8, '\0'));

  const std::string nowhere = TempPath("no/such/dir/page.pbm");
  EXPECT_FALSE(WritePlanePbm(page, 'K', nowhere, &error));
  EXPECT_NE(error.find(nowhere), std::string::npos) << error;
  EXPECT_FALSE(WritePlanePbm(Page(0, 4, "K"), 'K', path, &error));
}

}  // namespace
}  // namespace tarn5::tools
