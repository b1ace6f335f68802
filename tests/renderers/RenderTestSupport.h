#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <string>

#include "renderers/Canvas.h"
#include "renderers/ControlModel.h"

namespace ravelo::test {

// Counts what a model asks of its view.
class CountingView : public TControlModel::View {
 public:
  void Invalidate() override { ++invalidated; }
  void RepaintNow() override { ++repainted; }
  void BoundsChanged() override { ++moved; }
  void CursorChanged() override { ++cursorChanges; }
  int invalidated = 0;
  int repainted = 0;
  int moved = 0;
  int cursorChanges = 0;
};

// Paints a model onto a white RGB32 image of its own size.
inline QImage Render(const TControlModel& model, QRgb background = 0xFFFFFFFF) {
  QImage image(model.Width(), model.Height(), QImage::Format_RGB32);
  image.fill(background);
  QPainter painter(&image);
  model.Paint(painter);
  return image;
}

// The 0x00BBGGRR colour of a pixel, to compare with the models' colours.
inline TColor PixelColor(const QImage& image, int x, int y) {
  const QRgb p = image.pixel(x, y);
  return RGB(qRed(p), qGreen(p), qBlue(p));
}

// Compares an image with tests/renderers/golden/<name>.png; with RAVELO_WRITE_GOLDEN set in
// the environment it writes the file instead, to be looked at and committed.
::testing::AssertionResult MatchesGolden(const QImage& image, const std::string& name);

}  // namespace ravelo::test
