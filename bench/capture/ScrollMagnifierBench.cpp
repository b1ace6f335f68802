// The per-page work of a scrolling capture of a 1920 x 1080 window (grabbing a page, comparing
// two views, stitching 20 pages) and one magnifier frame (grab, stretch, colour) at lens sizes
// 100, 300 and 600 pixels and zoom 1, 8 and 32. The grabs read the X display of $DISPLAY, whose
// screen must be at least 1920 x 1080 (for example `Xvfb :39 -screen 0 1920x1080x24`).
#include <benchmark/benchmark.h>

#include <QImage>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "capture/Cppmagnifier.h"
#include "capture/Screenpixels.h"
#include "capture/Scrollcapture.h"

namespace ravelo {
namespace {

const QRect kPage(0, 0, 1920, 1080);

std::unique_ptr<TRawBMP> Page(std::uint8_t value) {
  auto page = std::make_unique<TRawBMP>();
  page->SetSize(kPage.width(), kPage.height());
  std::memset(page->Bits(), value, page->Size());
  return page;
}

void BM_ScrollPageGrab(benchmark::State& state) {
  TRawBMP page;
  for (auto _ : state)
    if (!GrabScreenInto(page, kPage)) {
      state.SkipWithError("the screen cannot be read");
      break;
    }
}
BENCHMARK(BM_ScrollPageGrab)->Unit(benchmark::kMillisecond);

// Two equal views: every row is compared (the case of a view that holds still).
void BM_ScrollViewsAgree(benchmark::State& state) {
  const auto a = Page(7), b = Page(7);
  for (auto _ : state) benchmark::DoNotOptimize(ViewsAgree(*a, *b));
}
BENCHMARK(BM_ScrollViewsAgree)->Unit(benchmark::kMillisecond);

void BM_ScrollStitch20Pages(benchmark::State& state) {
  TScrollPages taken;
  for (int i = 0; i < 20; ++i) {
    taken.pages.push_back(Page(static_cast<std::uint8_t>(i)));
    taken.moves.push_back(i == 0 ? std::optional(0) : std::nullopt);
  }
  for (auto _ : state) benchmark::DoNotOptimize(StitchScrollPages(taken, 5, 0x0000FF));
  state.SetItemsProcessed(20 * state.iterations());  // pages
}
BENCHMARK(BM_ScrollStitch20Pages)->Unit(benchmark::kMillisecond);

// One refresh of a square lens control: the grab of the lens, its stretch over the control and
// the colour under the cursor.
void BM_MagnifierFrame(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0)), zoom = static_cast<int>(state.range(1));
  const QRect screen = kPage;
  QImage canvas(size, size, QImage::Format_RGB32);
  TRawBMP pixels;
  const QPoint cursor = screen.center();
  for (auto _ : state) {
    const QRect lens = LensRect(cursor, canvas.size(), zoom, screen);
    if (!GrabScreenInto(pixels, lens)) {
      state.SkipWithError("the screen cannot be read");
      break;
    }
    StretchLens(pixels, canvas, ThkCopyMode::thkSrcCopy, 0);
    const QPoint at = cursor - lens.topLeft();
    benchmark::DoNotOptimize(pixels.Bits()[static_cast<std::size_t>(at.y()) * pixels.RowInc() + 3 * at.x()]);
  }
}
BENCHMARK(BM_MagnifierFrame)->ArgsProduct({{100, 300, 600}, {1, 8, 32}})->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace ravelo
