/*
 * Compares a rendered image with a stored PNG and reports the first differing pixel, or rewrites
 * the PNG when the environment asks for it.
 */
#include "tests/renderers/RenderTestSupport.h"

#include <cstdlib>

namespace ravelo::test {

::testing::AssertionResult MatchesGolden(const QImage& image, const std::string& name) {
  const QString path = QString::fromStdString(std::string(RENDERERS_GOLDEN_DIR) + "/" + name + ".png");
  if (std::getenv("RAVELO_WRITE_GOLDEN")) {
    if (!image.save(path, "PNG")) return ::testing::AssertionFailure() << "cannot write " << path.toStdString();
    return ::testing::AssertionSuccess();
  }
  QImage golden(path);
  if (golden.isNull()) return ::testing::AssertionFailure() << "no golden image " << path.toStdString();
  // A loaded PNG may have another pixel format; RGB32 makes every alpha read 255, as in Render's
  // images.
  golden = golden.convertToFormat(QImage::Format_RGB32);
  // Equal sizes keep golden.pixel in range below.
  if (golden.size() != image.size()) return ::testing::AssertionFailure() << name << ": size differs";
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (golden.pixel(x, y) != image.pixel(x, y))
        return ::testing::AssertionFailure() << name << ": first difference at (" << x << ", " << y << ")";
  return ::testing::AssertionSuccess();
}

}  // namespace ravelo::test
