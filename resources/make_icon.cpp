// Build tool: draws the 256 × 256 RGBA program icon, a rounded tile of orange stripes and
// spots on dark grey, and writes it as PNG. Usage: make_icon OUTPUT.png
#include <cmath>
#include <cstdio>
#include <vector>

#include <stb/stb_image_write.h>

static double icon_smoothstep(double e0, double e1, double x) {
  double t = (x - e0) / (e1 - e0);
  t = t < 0 ? 0 : (t > 1 ? 1 : t);
  return t * t * (3 - 2 * t);
}

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_icon OUTPUT.png\n");
    return 2;
  }
  const int size = 256;
  const double pi = 3.14159265358979323846;
  std::vector<unsigned char> rgba(static_cast<size_t>(size) * size * 4);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      double u = (x + 0.5 - size / 2.0) / (size / 2.0);
      double v = (y + 0.5 - size / 2.0) / (size / 2.0);
      // Rounded-square outline (corner radius 0.3), anti-aliased over about one pixel.
      double qx = std::fabs(u) - 0.62, qy = std::fabs(v) - 0.62;
      double ox = qx > 0 ? qx : 0, oy = qy > 0 ? qy : 0;
      double inside = std::fmin(std::fmax(qx, qy), 0.0);
      double dist = std::sqrt(ox * ox + oy * oy) + inside - 0.3;
      double alpha = 1.0 - icon_smoothstep(-1.0 / 128, 1.0 / 128, dist);
      // Stripes that wind around the centre and break up into spots towards the rim, the
      // kind of pattern the filter grows.
      double r = std::sqrt(u * u + v * v);
      double theta = std::atan2(v, u);
      double stripes = std::sin(22.0 * r + 2.5 * std::sin(5.0 * theta));
      double spots = std::sin(14.0 * pi * u / 2.0) * std::sin(14.0 * pi * v / 2.0);
      double blend = icon_smoothstep(0.45, 0.9, r);
      double field = (1.0 - blend) * stripes + blend * (spots - 0.3);
      double ink = icon_smoothstep(-0.12, 0.12, field);
      double shade = 1.0 - 0.25 * r;
      double red = (40 + ink * (248 - 40)) * shade;
      double green = (40 + ink * (155 - 40)) * shade;
      double blue = (40 + ink * (24 - 40)) * shade;
      unsigned char* p = &rgba[(static_cast<size_t>(y) * size + x) * 4];
      p[0] = static_cast<unsigned char>(std::lround(std::fmin(std::fmax(red, 0.0), 255.0)));
      p[1] = static_cast<unsigned char>(std::lround(std::fmin(std::fmax(green, 0.0), 255.0)));
      p[2] = static_cast<unsigned char>(std::lround(std::fmin(std::fmax(blue, 0.0), 255.0)));
      p[3] = static_cast<unsigned char>(std::lround(alpha * 255.0));
    }
  }
  if (!stbi_write_png(argv[1], size, size, 4, rgba.data(), size * 4)) {
    std::fprintf(stderr, "make_icon: cannot write %s\n", argv[1]);
    std::remove(argv[1]);
    return 1;
  }
  return 0;
}
