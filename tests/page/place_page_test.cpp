/*
 * Pins the row and column origins that PlacePage stores in the job, and the offsets and scale
 * FitHalfSheet returns for two pages per sheet. DeriveGeometry and PlacePage take no arguments and
 * work on the current job, so each test constructs its TestJob first. Paper and resolution must be
 * set before DeriveGeometry, and the layout fields before PlacePage.
 */
#include <gtest/gtest.h>

#include "entry/job_setup.h"
#include "page/page_layout.h"
#include "tests/support/test_job.h"

namespace tarn5 {
namespace {

struct PlacementCase {
  const char* name;
  uint16_t paper, dpi, pagesPerSheet, pagesOnSheet, orientation, sheetOrientation;
  int16_t row, column;
};

// Slot 3 of 4-up is the lower right cell: on 6400 rows by 4928 columns, 3200 + 70 gives row 3270
// and 2464 + 56 gives column 2520.
const PlacementCase kCases[] = {
    {"4-up slot 3", 1, 600, 4, 3, 0, 0, 3270, 2520},
    {"4-up turned page takes slot 2", 1, 600, 4, 3, 1, 0, -56, 2510},
    {"2-up slot 0", 1, 600, 2, 0, 0, 0, 128, 530},
    {"2-up slot 1", 1, 600, 2, 1, 0, 0, 3328, 530},
    {"2-up A4 centred", 5, 600, 2, 0, 0, 0, 128, 132},
    {"9-up A4 at 300 slot 5", 5, 300, 9, 5, 0, 0, 1157, 1616},
    {"one per sheet", 5, 600, 1, 0, 0, 0, 0, 0},
    {"odd count per sheet at origin", 5, 600, 3, 2, 0, 0, 0, 0},
};

class PlacePageTest : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(PlacePageTest, PutsThePageInItsCell) {
  const PlacementCase& c = GetParam();
  testing::TestJob job({.displayList = false});
  job->PaperIndex = c.paper;
  job->Resolution = c.dpi;
  DeriveGeometry();
  job->PagesPerSheet = c.pagesPerSheet;
  job->PagesOnSheet = c.pagesOnSheet;
  job->Orientation = c.orientation;
  job->SheetOrientation = c.sheetOrientation;
  PlacePage();
  EXPECT_EQ(job->RowOrigin, c.row);
  EXPECT_EQ(job->ColumnOrigin, c.column);
}

INSTANTIATE_TEST_SUITE_P(Sheets, PlacePageTest, ::testing::ValuesIn(kCases), [](const auto& info) {
  // Test names may hold only letters, digits and underscores, so case names must still differ
  // after the replacement.
  std::string n = info.param.name;
  for (char& ch : n)
    if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return n;
});

TEST(FitHalfSheet, ReducesAndCentresTheTurnedPage) {
  HalfSheetFit fit = FitHalfSheet(6400, 4900);
  EXPECT_EQ(fit.rowOffset, 128u);
  // At 60 % the 6400 dots become 3840, leaving 530 on either side of 4900.
  EXPECT_EQ(fit.columnOffset, 530u);
  EXPECT_EQ(fit.scale, 60u);
  fit = FitHalfSheet(6814, 4760);  // e = f = 66
  EXPECT_EQ(fit.scale, 66u);
  EXPECT_EQ(fit.columnOffset, 132u);
}

TEST(PlacePage, BookletAlternatesSlotOneAndZero) {
  testing::TestJob job({.displayList = false});
  job->PaperIndex = 1;
  job->Resolution = 600;
  DeriveGeometry();
  job->PagesPerSheet = 2;
  job->BookletMode = 1;
  int16_t rows[3];
  for (uint16_t k = 0; k < 3; ++k) {
    job->PagesOnSheet = k;
    PlacePage();
    rows[k] = job->RowOrigin;
  }
  // Count 0 takes the lower half, 3200 rows below 128.
  EXPECT_EQ(rows[0], 3328);
  EXPECT_EQ(rows[1], 128);
  EXPECT_EQ(rows[2], 3328);
}

TEST(PlacePage, ResolutionOfNoSizeDoesNotDivideByZero) {
  testing::TestJob job({.displayList = false});
  job->PaperIndex = 1;
  job->Resolution = 0;
  DeriveGeometry();
  job->PagesPerSheet = 2;
  PlacePage();
  EXPECT_EQ(job->ColumnOrigin, 530);  // placed as at 600 dpi
}

}  // namespace
}  // namespace tarn5
