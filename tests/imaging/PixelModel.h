#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "imaging/Rawbmp.h"

// A plain picture model for the effect tests: pixels as integers B, G, R, indexed by column
// and row (row 0 at the bottom, as in the bitmaps), so that an expected result can be
// written straight from a formula.
namespace ravelo::test {

using Rgb = std::array<int, 3>;

struct Model {
  int w = 0;
  int h = 0;
  std::vector<Rgb> px;

  Model() = default;
  Model(int width, int height) : w(width), h(height), px(static_cast<std::size_t>(width) * height) {}
  Rgb& at(int x, int y) { return px[static_cast<std::size_t>(y) * w + x]; }
  const Rgb& at(int x, int y) const { return px[static_cast<std::size_t>(y) * w + x]; }
  bool operator==(const Model&) const = default;
};

inline Model FromBitmap(const TRawBMP& bitmap) {
  Model m(bitmap.Width(), bitmap.Height());
  for (int y = 0; y < m.h; ++y)
    for (int x = 0; x < m.w; ++x) {
      const std::uint8_t* p = bitmap.Rows()[y] + 3 * x;
      m.at(x, y) = {p[0], p[1], p[2]};
    }
  return m;
}

inline void ToBitmap(const Model& m, TRawBMP& bitmap) {
  bitmap.SetSize(m.w, m.h);
  for (int y = 0; y < m.h; ++y)
    for (int x = 0; x < m.w; ++x) {
      std::uint8_t* p = bitmap.Rows()[y] + 3 * x;
      for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>(m.at(x, y)[c]);
    }
}

// A gradient whose three channels change differently with column and row, so that a mixed-up
// axis or channel shows.
inline Model GradientModel(int w, int h) {
  Model m(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) m.at(x, y) = {(20 + 30 * x) % 256, (15 + 50 * y) % 256, (37 * x + 53 * y) % 256};
  return m;
}

inline void MakeGradient(TRawBMP& bitmap, int w, int h) { ToBitmap(GradientModel(w, h), bitmap); }

inline void CopyBitmap(const TRawBMP& source, TRawBMP& target) {
  target.SetSize(source.Width(), source.Height());
  if (source.Size()) std::memcpy(target.Bits(), source.Bits(), source.Size());
}

// Compares pixel by pixel and names the first few differences.
inline ::testing::AssertionResult SamePixels(const Model& expected, const Model& actual) {
  if (expected.w != actual.w || expected.h != actual.h)
    return ::testing::AssertionFailure() << "size " << actual.w << "x" << actual.h << ", expected " << expected.w
                                         << "x" << expected.h;
  int shown = 0;
  auto failure = ::testing::AssertionFailure();
  for (int y = 0; y < expected.h; ++y)
    for (int x = 0; x < expected.w; ++x)
      if (expected.at(x, y) != actual.at(x, y) && shown++ < 5) {
        const Rgb& e = expected.at(x, y);
        const Rgb& a = actual.at(x, y);
        failure << "(" << x << "," << y << "): " << a[0] << " " << a[1] << " " << a[2] << " expected " << e[0] << " "
                << e[1] << " " << e[2] << "; ";
      }
  return shown ? failure : ::testing::AssertionSuccess();
}

}  // namespace ravelo::test
