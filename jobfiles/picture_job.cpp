#include "jobfiles/picture_job.h"

#include <algorithm>

#include "dltext/dl_writer.h"
#include "include/job_settings.h"
#include "include/paper_tables.h"

namespace tarn5::tools {
namespace {

// Samples of a colour raster column down the page: the picture's own rows, but no more than
// this many per inch of the page (the printer repeats them to the column's dots), which keeps
// a full page's list to some tens of MiB.
constexpr uint32_t kColumnSamplesPerInch = 150;
constexpr uint32_t kMaxColourSamples = 16383;  // the writer's limit for a colour column
// Each bitmap record carries at most this many bytes of pixels, well below the longest
// command the module takes whole.
constexpr uint32_t kRecordPixelBytes = 1u << 20;

constexpr uint8_t kRopSource = 0xCC;  // the picture replaces what lies under it

JobStep Assign(std::size_t offset, uint32_t value, const char* field) {
  JobStep s;
  s.kind = JobStep::Kind::Assign;
  s.offset = offset;
  s.value = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
  s.field = field;
  return s;
}

// Moves the blocks the writer has finished into the page's write step, so that the list is
// held once, not twice; the blocks are those the whole list would be cut into.
void Drain(DisplayListWriter& dl, JobStep& write, bool all) {
  for (DisplayListWriter::OwnedBlock& b : all ? dl.TakeAllBlocks() : dl.TakeFullBlocks()) {
    if (b.bytes.empty()) continue;
    write.blocks.push_back(DlBlock{write.data.size(), b.bytes.size(), b.tag});
    write.data.insert(write.data.end(), b.bytes.begin(), b.bytes.end());
  }
}

JobStep Step(JobStep::Kind kind, uint32_t number = 0) {
  JobStep s;
  s.kind = kind;
  s.number = number;
  return s;
}

// Colour: one column per dot column, from the picture's right edge leftwards (each raster
// column moves the column left by one), every column drawn upwards from the picture's bottom
// row. Sample k of a column is the picture row that the printer's repetition gives the k-th
// dot from the bottom. Inks by full black generation: black takes what cyan, magenta and
// yellow share; the samples are lightnesses (255 = no ink) in the order black, yellow,
// magenta, cyan.
bool WriteColumns(const Picture& pic, const PicturePlacement& at, uint32_t dpi,
                  DisplayListWriter& dl, JobStep& write, std::string& error) {
  const uint32_t perInch = (uint64_t(at.rows) * kColumnSamplesPerInch + dpi - 1) / dpi;
  const uint32_t n = std::max<uint32_t>(1, std::min({pic.height, perInch, kMaxColourSamples}));
  dl.SetRow(uint16_t(at.row + at.rows - 1));
  dl.SetColumn(uint16_t(at.column + at.width - 1));
  std::vector<uint8_t> samples(std::size_t(n) * 4);
  // Each column is 7 bytes of command and 16 bytes a sample (n = 4 x samples, 4 x n bytes).
  write.data.reserve(std::size_t(at.width) * (7 + std::size_t(n) * 16) + 64);
  for (uint32_t x = at.width; x-- > 0;) {
    const uint32_t sourceColumn = uint32_t(uint64_t(x) * pic.width / at.width);
    for (uint32_t k = 0; k < n; ++k) {
      const uint32_t fromBottom = uint32_t(uint64_t(k) * pic.height / n);
      const uint8_t* p = pic.Pixel(pic.height - 1 - fromBottom, sourceColumn);
      const uint8_t c = 255 - p[0], m = 255 - p[1], y = 255 - p[2];
      const uint8_t black = std::min({c, m, y});
      uint8_t* s = samples.data() + std::size_t(k) * 4;
      s[0] = uint8_t(255 - black);
      s[1] = uint8_t(255 - (y - black));
      s[2] = uint8_t(255 - (m - black));
      s[3] = uint8_t(255 - (c - black));
    }
    if (!dl.RasterColumnSamples(uint16_t(at.rows), samples)) {
      error = "the display-list writer refused a raster column";
      return false;
    }
    if (x % 64 == 0) Drain(dl, write, false);
  }
  return true;
}

// Monochrome: the picture's greys as eight-bit records (0 black, 255 white), cut into strips
// of whole source rows; each strip covers the page rows that its source rows scale to.
bool WriteRecords(const Picture& pic, const PicturePlacement& at, DisplayListWriter& dl,
                  JobStep& write, std::string& error) {
  const uint32_t rowBytes = (pic.width + 3) / 4 * 4;
  const uint32_t stripRows = std::max<uint32_t>(1, kRecordPixelBytes / rowBytes);
  std::vector<uint8_t> pixels;
  for (uint32_t first = 0; first < pic.height; first += stripRows) {
    const uint32_t end = std::min(pic.height, first + stripRows);
    const uint32_t top = uint32_t(uint64_t(first) * at.rows / pic.height);
    const uint32_t bottom = uint32_t(uint64_t(end) * at.rows / pic.height);
    if (bottom == top) continue;
    pixels.assign(std::size_t(end - first) * rowBytes, 255);
    for (uint32_t r = first; r < end; ++r)
      for (uint32_t x = 0; x < pic.width; ++x)
        pixels[std::size_t(r - first) * rowBytes + x] = GreyOf(pic.Pixel(r, x));
    BitmapHeader h;
    h.depth = 8;
    h.sourceRows = uint16_t(end - first);
    h.sourceWidth = uint16_t(pic.width);
    h.targetRows = uint16_t(bottom - top);
    h.targetWidth = uint16_t(at.width);
    dl.SetRow(uint16_t(at.row + top));
    dl.SetColumn(uint16_t(at.column));
    if (!dl.Bitmap(h, pixels)) {
      error = "the display-list writer refused a bitmap record";
      return false;
    }
    Drain(dl, write, false);
  }
  return true;
}

}  // namespace

int PaperIndexOf(std::string_view name) {
  for (const PaperName& p : kPaperNames) {
    if (p.name.size() != name.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < name.size() && same; ++i) {
      const char c = name[i] >= 'A' && name[i] <= 'Z' ? char(name[i] - 'A' + 'a') : name[i];
      same = c == p.name[i];
    }
    if (same) return p.index;
  }
  return -1;
}

void PrintableArea(uint8_t paperIndex, uint32_t dpi, uint32_t& width, uint32_t& rows) {
  const PaperEntry& e = kGeometryPaper[paperIndex < kPaperCount ? paperIndex : 5];
  width = uint32_t(e.Width) * dpi / 600;
  rows = uint32_t(e.Rows) * dpi / 600;
}

bool PlacePicture(const Picture& pic, const PictureJobOptions& o, PicturePlacement& at,
                  std::string& error) {
  PrintableArea(o.paperIndex, o.dpi, at.pageWidth, at.pageRows);
  uint64_t w = 0, h = 0;
  if (o.scalePercent == 0) {
    // The larger of the two sizes that fit, keeping the aspect ratio.
    if (uint64_t(pic.width) * at.pageRows <= uint64_t(pic.height) * at.pageWidth) {
      h = at.pageRows;
      w = uint64_t(pic.width) * at.pageRows / pic.height;
    } else {
      w = at.pageWidth;
      h = uint64_t(pic.height) * at.pageWidth / pic.width;
    }
  } else {
    const uint64_t perPixel = uint64_t(o.dpi) * o.scalePercent;  // dots x 100 x 150
    w = uint64_t(pic.width) * perPixel / (100 * kPicturePixelsPerInch);
    h = uint64_t(pic.height) * perPixel / (100 * kPicturePixelsPerInch);
    if (w > at.pageWidth || h > at.pageRows) {
      error = "at " + std::to_string(o.scalePercent) + "% the picture is " + std::to_string(w) +
              " x " + std::to_string(h) + " dots, larger than the printable area of " +
              std::to_string(at.pageWidth) + " x " + std::to_string(at.pageRows) +
              "; use --fit or a smaller --scale";
      return false;
    }
  }
  // A picture smaller than a dot still prints as one.
  w = std::max<uint64_t>(w, 1);
  h = std::max<uint64_t>(h, 1);
  at.width = uint32_t(w);
  at.rows = uint32_t(h);
  at.column = (at.pageWidth - at.width) / 2;
  at.row = (at.pageRows - at.rows) / 2;
  return true;
}

bool BuildPictureJob(const Picture& pic, const PictureJobOptions& o, JobDescription& job,
                     PicturePlacement& at, std::string& error) {
  if (pic.width == 0 || pic.height == 0 ||
      pic.rgb.size() != std::size_t(pic.width) * pic.height * 3) {
    error = "the picture has no pixels";
    return false;
  }
  if (o.dpi != 300 && o.dpi != 600 && o.dpi != 1200) {
    error = "the resolution must be 300, 600 or 1200 dpi";
    return false;
  }
  if (!PlacePicture(pic, o, at, error)) return false;

  DisplayListWriter dl(o.mono);
  JobStep write = Step(JobStep::Kind::Write);
  dl.SetRop(kRopSource);
  if (!(o.mono ? WriteRecords(pic, at, dl, write, error)
               : WriteColumns(pic, at, o.dpi, dl, write, error)))
    return false;
  Drain(dl, write, true);

  job = JobDescription{};
  job.fileName = "picture";
  job.steps.push_back(Assign(settings::Resolution, o.dpi, "Resolution"));
  job.steps.push_back(Assign(settings::PaperIndex, o.paperIndex, "PaperIndex"));
  job.steps.push_back(Assign(settings::MonoMode, o.mono ? 1 : 0, "MonoMode"));
  JobStep start = Step(JobStep::Kind::StartDoc);
  start.documentName = o.documentName;
  job.steps.push_back(std::move(start));
  job.steps.push_back(Step(JobStep::Kind::StartPage));
  job.steps.push_back(std::move(write));
  job.steps.push_back(Step(JobStep::Kind::EndPage, 1));
  job.steps.push_back(Step(JobStep::Kind::EndDoc));
  return true;
}

}  // namespace tarn5::tools
