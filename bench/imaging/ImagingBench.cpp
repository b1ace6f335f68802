// The imaging figures: PNG coding against libpng in the same run, and bitmap scaling.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <utility>

#include <QImage>
#include <QPainter>
#include <png.h>
#include <zlib.h>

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

// A grab of a real screen in use, saved by scripts/bench.sh (a noisy wallpaper under
// terminals full of text) and named by RAVELO_BENCH_SCREEN_FILE; null without one.
const QImage* GrabbedScreen() {
  static const QImage image = [] {
    const char* path = std::getenv("RAVELO_BENCH_SCREEN_FILE");
    return path ? QImage(QString::fromLocal8Bit(path)).convertToFormat(QImage::Format_RGB32) : QImage();
  }();
  return image.isNull() ? nullptr : &image;
}

// The picture a benchmark codes: the drawn screenshot, or the grab.
const QImage* Picture(bool grab) { return grab ? GrabbedScreen() : &Screenshot(); }

// A picture as the 8-bit RGB rows libpng takes, made once: our codec writes from its own
// bitmap, so neither side's timing holds a pixel conversion.
ravelo::test::TRawPng RowsOf(const QImage& picture) {
  ravelo::test::TRawPng made;
  const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
  made.width = rgb.width(), made.height = rgb.height(), made.colorType = PNG_COLOR_TYPE_RGB, made.bitDepth = 8;
  for (int y = 0; y < rgb.height(); ++y)
    made.rows.emplace_back(reinterpret_cast<const char*>(rgb.constScanLine(y)), std::size_t(rgb.width()) * 3);
  return made;
}

const ravelo::test::TRawPng& Rows(bool grab) {
  static const ravelo::test::TRawPng drawn = RowsOf(Screenshot());
  static const ravelo::test::TRawPng grabbed = GrabbedScreen() ? RowsOf(*GrabbedScreen()) : ravelo::test::TRawPng{};
  return grab ? grabbed : drawn;
}

// Written by libpng with the Sub filter at level 7, the codec's defaults.
std::string LibpngEncode(bool grab) { return ravelo::test::LibpngWrite(Rows(grab), PNG_FILTER_SUB, 7); }

bool SkipWithoutPicture(benchmark::State& state, bool grab) {
  if (Picture(grab)) return false;
  state.SkipWithError("no screen grab: run through scripts/bench.sh");
  return true;
}

// The bytes of the image data of a PNG file compressed again as one zlib stream at level 7
// with the strategy for filtered rows:
// what the codec's blocks compressed side by side are measured against.
std::size_t SingleStreamSize(const std::string& png) {
  std::string stream;
  for (std::size_t at = 8; at + 12 <= png.size();) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(png.data() + at);
    const std::size_t length = std::size_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
    if (png.compare(at + 4, 4, "IDAT") == 0) stream.append(png, at + 8, length);
    at += 12 + length;
  }
  std::string rows(std::size_t(1920) * 1080 * 3 + 1080, '\0');
  uLongf size = rows.size();
  uncompress(reinterpret_cast<Bytef*>(rows.data()), &size, reinterpret_cast<const Bytef*>(stream.data()), stream.size());
  z_stream z{};
  deflateInit2(&z, 7, Z_DEFLATED, MAX_WBITS, 8, Z_FILTERED);
  std::string out(deflateBound(&z, size), '\0');
  z.next_in = reinterpret_cast<Bytef*>(rows.data());
  z.avail_in = static_cast<uInt>(size);
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  const std::size_t packed = z.total_out;
  deflateEnd(&z);
  return packed;
}

// Both sides write the picture from memory into memory: level 7, the Sub filter, one IDAT
// stream; ours compresses its blocks side by side on the cores, libpng on one thread.
void PngEncodeOurs(benchmark::State& state, bool grab) {
  if (SkipWithoutPicture(state, grab)) return;
  ravelo::TPngPicture picture;
  picture.AssignHandle(*Picture(grab));
  std::string out;
  for (auto _ : state) {
    out.clear();
    picture.SaveToStream(out);
  }
  state.counters["bytes"] = double(out.size());
  state.counters["single_stream_bytes"] = double(SingleStreamSize(out));
}

void PngEncodeLibpng(benchmark::State& state, bool grab) {
  if (SkipWithoutPicture(state, grab)) return;
  Rows(grab);
  std::size_t size = 0;
  for (auto _ : state) size = LibpngEncode(grab).size();
  state.counters["bytes"] = double(size);
}

// Both sides read libpng's own file from memory into their pixel rows.
void PngDecodeOurs(benchmark::State& state, bool grab) {
  if (SkipWithoutPicture(state, grab)) return;
  const std::string file = LibpngEncode(grab);
  for (auto _ : state) {
    ravelo::TPngPicture picture;
    picture.LoadFromMemory(file);
    benchmark::DoNotOptimize(picture.Scanline(540)[0]);
  }
}

void PngDecodeLibpng(benchmark::State& state, bool grab) {
  if (SkipWithoutPicture(state, grab)) return;
  const std::string file = LibpngEncode(grab);
  for (auto _ : state) benchmark::DoNotOptimize(ravelo::test::LibpngRead(file).rows.size());
}

const int kPngRegistered = [] {
  using TRun = void (*)(benchmark::State&, bool);
  const std::pair<const char*, TRun> runs[] = {{"BM_PngEncodeOurs", PngEncodeOurs},
                                               {"BM_PngEncodeLibpng", PngEncodeLibpng},
                                               {"BM_PngDecodeOurs", PngDecodeOurs},
                                               {"BM_PngDecodeLibpng", PngDecodeLibpng}};
  for (const bool grab : {false, true})
    for (const auto& [name, run] : runs)
      benchmark::RegisterBenchmark((std::string(name) + (grab ? "Grab" : "")).c_str(), run, grab)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
  return 0;
}();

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
