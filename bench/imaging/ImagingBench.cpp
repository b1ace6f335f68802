// The imaging figures: PNG coding against libpng in the same run, and bitmap scaling.
#include <benchmark/benchmark.h>

#include <string>

#include <QImage>
#include <QPainter>
#include <png.h>

#include "imaging/Pngcodec.h"
#include "imaging/Rawbmp.h"
#include "tests/imaging/Libpngreference.h"

namespace {

// A 1920 x 1080 picture with what screenshots hold: flat window areas, frames, lines of
// small dark "glyphs", a gradient bar and a photo-like noisy panel.
const QImage& Screenshot() {
  static const QImage image = [] {
    QImage picture(1920, 1080, QImage::Format_RGB32);
    picture.fill(qRgb(58, 110, 165));
    QPainter painter(&picture);
    std::uint32_t seed = 7;
    auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    for (int w = 0; w < 6; ++w) {
      const QRect window(60 + w * 150, 40 + w * 90, 900, 600);
      painter.fillRect(window, QColor(240, 240, 240));
      painter.fillRect(window.x(), window.y(), window.width(), 28, QColor(0, 84, 153 + w * 10));
      painter.setPen(QColor(160, 160, 160));
      painter.drawRect(window.adjusted(0, 0, -1, -1));
      for (int line = 0; line < 30; ++line)
        for (int x = window.x() + 12; x < window.right() - 200; x += 7) {
          if (next() % 5 == 0) continue;
          painter.fillRect(x, window.y() + 40 + line * 18, 1 + next() % 5, 9, QColor(30, 30, 30));
        }
    }
    QLinearGradient gradient(0, 0, 1920, 0);
    gradient.setColorAt(0, QColor(20, 20, 60));
    gradient.setColorAt(1, QColor(200, 220, 255));
    painter.fillRect(0, 1040, 1920, 40, gradient);
    for (int y = 700; y < 1000; ++y)
      for (int x = 1400; x < 1850; ++x) {
        const int v = (x + y) / 8 % 200 + next() % 24;
        picture.setPixel(x, y, qRgb(v, v / 2 + 40, 255 - v));
      }
    return picture;
  }();
  return image;
}

// The screenshot as 8-bit RGB rows, written by libpng with the Sub filter at level 7, the
// codec's defaults.
std::string LibpngEncode(const QImage& rgb32) {
  ravelo::test::TRawPng raw;
  raw.width = rgb32.width(), raw.height = rgb32.height(), raw.colorType = PNG_COLOR_TYPE_RGB, raw.bitDepth = 8;
  const QImage rgb = rgb32.convertToFormat(QImage::Format_RGB888);
  for (int y = 0; y < rgb.height(); ++y)
    raw.rows.emplace_back(reinterpret_cast<const char*>(rgb.constScanLine(y)), std::size_t(rgb.width()) * 3);
  return ravelo::test::LibpngWrite(raw, PNG_FILTER_SUB, 7);
}

void BM_PngEncodeOurs(benchmark::State& state) {
  ravelo::TPngPicture picture;
  picture.AssignHandle(Screenshot());
  std::size_t size = 0;
  for (auto _ : state) {
    std::string out;
    picture.SaveToStream(out);
    size = out.size();
  }
  state.counters["bytes"] = double(size);
}
BENCHMARK(BM_PngEncodeOurs)->Unit(benchmark::kMillisecond);

void BM_PngEncodeLibpng(benchmark::State& state) {
  std::size_t size = 0;
  for (auto _ : state) size = LibpngEncode(Screenshot()).size();
  state.counters["bytes"] = double(size);
}
BENCHMARK(BM_PngEncodeLibpng)->Unit(benchmark::kMillisecond);

void BM_PngDecodeOurs(benchmark::State& state) {
  const std::string file = LibpngEncode(Screenshot());
  for (auto _ : state) {
    ravelo::TPngPicture picture;
    picture.LoadFromMemory(file);
    benchmark::DoNotOptimize(picture.Scanline(540)[0]);
  }
}
BENCHMARK(BM_PngDecodeOurs)->Unit(benchmark::kMillisecond);

void BM_PngDecodeLibpng(benchmark::State& state) {
  const std::string file = LibpngEncode(Screenshot());
  for (auto _ : state) benchmark::DoNotOptimize(ravelo::test::LibpngRead(file).rows.size());
}
BENCHMARK(BM_PngDecodeLibpng)->Unit(benchmark::kMillisecond);

void Scale(benchmark::State& state, bool smooth) {
  ravelo::TRawBMP source, target;
  source.CopyFromImage(Screenshot());
  target.SetSize(256, 144);
  for (auto _ : state) {
    smooth ? source.SmoothResize(target) : source.Resize(target);
    benchmark::DoNotOptimize(target.Rows()[0][0]);
  }
}
void BM_SmoothResize1920x1080To256x144(benchmark::State& state) { Scale(state, true); }
void BM_Resize1920x1080To256x144(benchmark::State& state) { Scale(state, false); }
BENCHMARK(BM_SmoothResize1920x1080To256x144)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Resize1920x1080To256x144)->Unit(benchmark::kMicrosecond);

}  // namespace
