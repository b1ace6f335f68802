/*
 * Draws a 1920 x 1080 test picture that depends only on the seed, so repeated runs work on equal
 * pixels. QPainter first lays down the gradient and six overlapping windows with text-like bars,
 * then a noisy rectangle is written over them pixel by pixel.
 */
#pragma once

#include <QImage>
#include <QPainter>
#include <cstdint>

// The pictures of the output benchmarks.
namespace ravelo::bench {

// A desktop-like picture: flat windows with borders, a gradient and a noisy photo area.
inline QImage Screenshot(int seed) {
  QImage image(1920, 1080, QImage::Format_RGB32);
  QPainter painter(&image);
  QLinearGradient sky(0, 0, 0, 1080);
  sky.setColorAt(0, QColor(30, 60 + seed % 100, 120));
  sky.setColorAt(1, QColor(200, 220, 240));
  painter.fillRect(image.rect(), sky);
  for (int w = 0; w < 6; ++w) {
    const QRect window(80 + w * 230 + seed % 40, 60 + w * 120, 900, 600);
    painter.fillRect(window, QColor(240, 240, 240));
    // Pulling the bottom edge up by 570 leaves a 30 pixel title bar of the 600.
    painter.fillRect(window.adjusted(0, 0, 0, -570), QColor(50, 90, 160 + w * 10));
    painter.setPen(QColor(120, 120, 120));
    painter.drawRect(window);
    for (int line = 0; line < 25; ++line)
      painter.fillRect(window.left() + 20, window.top() + 50 + line * 20, 200 + (line * 37 + seed) % 600, 8,
                       QColor(40, 40, 40));
  }
  // The painter must let go of the image before its pixels are written directly.
  painter.end();
  std::uint32_t state = 12345u + static_cast<std::uint32_t>(seed);
  for (int y = 700; y < 1000; ++y)
    for (int x = 1400; x < 1850; ++x) {
      state = state * 1664525u + 1013904223u;
      image.setPixel(x, y, qRgb((state >> 24) & 0xFF, (x + y) & 0xFF, (state >> 8) & 0xFF));
    }
  return image;
}

}  // namespace ravelo::bench
