/*
 * Computes each pixel's colour and alpha from its distance to a rounded tile and to the four
 * segments of a stroke. The drawing runs on the first call of window_icon(), and later calls get
 * the same array.
 */
#include "context/window_icon.h"

#include <algorithm>
#include <cmath>

namespace wexa {
namespace {

// The mark is drawn rather than stored: a dark rounded tile with a "W" stroke, anti-aliased by
// coverage from the distance to each shape's edge.
double segment_distance(double px, double py, double ax, double ay, double bx, double by) {
  double dx = bx - ax, dy = by - ay;
  // The clamp keeps the nearest point on the segment. Both ends must differ, or this divides by
  // zero.
  double t = std::clamp(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
  return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

// Negative inside, zero on the edge, positive outside. The centre is fixed at 16, half of the
// 32-pixel icon: with half 15 and radius 6, the point (16, 16) gives -9 - 6 = -15.
double rounded_square_distance(double px, double py, double half, double radius) {
  double qx = std::abs(px - 16.0) - (half - radius);
  double qy = std::abs(py - 16.0) - (half - radius);
  double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
  return outside + std::min(std::max(qx, qy), 0.0) - radius;
}

WindowIcon draw() {
  WindowIcon px{};
  const double w[][2] = {{7.5, 9.5}, {11.5, 23.0}, {16.0, 13.0}, {20.5, 23.0}, {24.5, 9.5}};
  for (int y = 0; y < kWindowIconSize; ++y) {
    for (int x = 0; x < kWindowIconSize; ++x) {
      double cx = x + 0.5, cy = y + 0.5;
      double tile = std::clamp(0.5 - rounded_square_distance(cx, cy, 15.0, 6.0), 0.0, 1.0);
      double d = 1e9;
      for (int i = 0; i + 1 < 5; ++i) d = std::min(d, segment_distance(cx, cy, w[i][0], w[i][1], w[i + 1][0], w[i + 1][1]));
      // Solid up to 0.9 from the line, gone at 1.9. Multiplying by the tile keeps the stroke
      // inside it.
      double stroke = std::clamp(1.9 - d, 0.0, 1.0) * tile;
      // Tile #141414, stroke a warm accent.
      double r = 20 + (232 - 20) * stroke, g = 20 + (168 - 20) * stroke, b = 20 + (84 - 20) * stroke;
      std::uint8_t* p = &px[(y * kWindowIconSize + x) * 4];
      p[0] = static_cast<std::uint8_t>(std::lround(r));
      p[1] = static_cast<std::uint8_t>(std::lround(g));
      p[2] = static_cast<std::uint8_t>(std::lround(b));
      p[3] = static_cast<std::uint8_t>(std::lround(255 * tile));
    }
  }
  return px;
}

}  // namespace

const WindowIcon& window_icon() {
  static const WindowIcon icon = draw();
  return icon;
}

}  // namespace wexa
