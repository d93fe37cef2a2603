// test_chart_gen: draws the project's printer test chart, examples/test_chart.png, which
// `make demo` prints with `tarn5 print`. Run from the repository root:
//
//   build/release/gen/test_chart_gen examples/test_chart.png
//
// The chart is 480 x 360 pixels, drawn by rule so that every part shows one thing: a grey
// ramp (tone curve and screen), ramps of the six primaries (each ink alone and in pairs), solid
// patches of white, black and the primaries, a hue wheel (smooth colour, the black
// generation), groups of fine lines one to four pixels apart, and the chart's title in a
// 5 x 7 dot font.
#include <png.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

constexpr int kWidth = 480, kHeight = 360;

struct Canvas {
  std::vector<uint8_t> rgb = std::vector<uint8_t>(kWidth * kHeight * 3, 255);
  void Set(int x, int y, uint8_t r, uint8_t g, uint8_t b) {
    if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) return;
    uint8_t* p = rgb.data() + (y * kWidth + x) * 3;
    p[0] = r;
    p[1] = g;
    p[2] = b;
  }
  void Fill(int x0, int y0, int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    for (int y = y0; y < y0 + h; ++y)
      for (int x = x0; x < x0 + w; ++x) Set(x, y, r, g, b);
  }
};

// The title's letters, 5 x 7, one row per byte, bit 4 leftmost.
struct Glyph {
  char c;
  uint8_t rows[7];
};
constexpr Glyph kFont[] = {
    {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'N', {0x11, 0x19, 0x15, 0x13, 0x11, 0x11, 0x11}},
    {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}},
    {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {' ', {0, 0, 0, 0, 0, 0, 0}},
};

void Text(Canvas& c, int x, int y, int dot, std::string_view text) {
  for (char ch : text) {
    for (const Glyph& g : kFont) {
      if (g.c != ch) continue;
      for (int r = 0; r < 7; ++r)
        for (int k = 0; k < 5; ++k)
          if (g.rows[r] & (0x10 >> k)) c.Fill(x + k * dot, y + r * dot, dot, dot, 0, 0, 0);
    }
    x += 6 * dot;
  }
}

void Hsv(double h, double s, double v, uint8_t out[3]) {
  const double c = v * s, hp = std::fmod(h / 60.0, 6.0),
               x = c * (1 - std::fabs(std::fmod(hp, 2) - 1));
  double r = 0, g = 0, b = 0;
  if (hp < 1)
    r = c, g = x;
  else if (hp < 2)
    r = x, g = c;
  else if (hp < 3)
    g = c, b = x;
  else if (hp < 4)
    g = x, b = c;
  else if (hp < 5)
    r = x, b = c;
  else
    r = c, b = x;
  const double m = v - c;
  out[0] = uint8_t(std::lround((r + m) * 255));
  out[1] = uint8_t(std::lround((g + m) * 255));
  out[2] = uint8_t(std::lround((b + m) * 255));
}

Canvas Draw() {
  Canvas c;
  Text(c, 12, 10, 3, "TARN5 TEST CHART");
  // Grey ramp, black to white.
  for (int x = 0; x < 456; ++x) {
    const uint8_t v = uint8_t(x * 255 / 455);
    c.Fill(12 + x, 40, 1, 30, v, v, v);
  }
  // Primary ramps, white to full: cyan, magenta, yellow, red, green, blue.
  static constexpr uint8_t kPrimaries[6][3] = {{0, 255, 255}, {255, 0, 255}, {255, 255, 0},
                                               {255, 0, 0},   {0, 255, 0},   {0, 0, 255}};
  for (int i = 0; i < 6; ++i)
    for (int x = 0; x < 456; ++x) {
      uint8_t p[3];
      for (int k = 0; k < 3; ++k) p[k] = uint8_t(255 - (255 - kPrimaries[i][k]) * x / 455);
      c.Fill(12 + x, 76 + i * 16, 1, 14, p[0], p[1], p[2]);
    }
  // Solid patches: white (framed), black, then the primaries.
  c.Fill(12, 176, 48, 48, 0, 0, 0);
  c.Fill(13, 177, 46, 46, 255, 255, 255);
  c.Fill(66, 176, 48, 48, 0, 0, 0);
  for (int i = 0; i < 6; ++i)
    c.Fill(120 + i * 54, 176, 48, 48, kPrimaries[i][0], kPrimaries[i][1], kPrimaries[i][2]);
  // Hue wheel: hue around, saturation outwards.
  const int cx = 80, cy = 290, radius = 62;
  for (int y = cy - radius; y <= cy + radius; ++y)
    for (int x = cx - radius; x <= cx + radius; ++x) {
      const double dx = x - cx, dy = y - cy, d = std::sqrt(dx * dx + dy * dy);
      if (d > radius) continue;
      uint8_t p[3];
      Hsv(std::atan2(dy, dx) * 180 / 3.14159265358979 + 180, d / radius, 1.0, p);
      c.Set(x, y, p[0], p[1], p[2]);
    }
  // Fine lines: vertical and horizontal groups, one to four pixels apart.
  for (int g = 0; g < 4; ++g) {
    const int step = g + 1, x0 = 164 + g * 76;
    for (int k = 0; k < 60; k += step + 1) c.Fill(x0 + k, 236, 1, 56, 0, 0, 0);
    for (int k = 0; k < 56; k += step + 1) c.Fill(x0, 296 + k * 1, 60, 1, 0, 0, 0);
  }
  return c;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h")) {
    std::fputs("usage: test_chart_gen OUT.png\n  draws the printer test chart (480 x 360) as PNG\n",
               argc == 2 ? stdout : stderr);
    return argc == 2 ? 0 : 2;
  }
  const Canvas c = Draw();
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = kWidth;
  image.height = kHeight;
  image.format = PNG_FORMAT_RGB;
  if (!png_image_write_to_file(&image, argv[1], 0, c.rgb.data(), 0, nullptr)) {
    std::fprintf(stderr, "test_chart_gen: cannot write %s: %s\n", argv[1], image.message);
    return 1;
  }
  return 0;
}
