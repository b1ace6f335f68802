#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/ScreenSource.h"

// A grab of 1920x1080 pixels into 24-bit memory laid out as the imaging bitmaps keep it, by
// MIT-SHM and by plain GetImage, beside ImageMagick's `import -window root` and `scrot`, which
// also encode and write a PNG file. Run against a server whose screen is at least 1920x1080:
//   Xvfb :NN -screen 0 1920x1080x24 & DISPLAY=:NN build/bench/bench_platform
namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

bool ScreenIsLargeEnough(benchmark::State& state, ravelo::platform::ScreenSource& source) {
  const QSize size = source.ScreenSize();
  if (size.width() >= kWidth && size.height() >= kHeight) return true;
  state.SkipWithError("needs a display of at least 1920x1080 in $DISPLAY");
  return false;
}

void BM_Grab1920x1080(benchmark::State& state) {
  auto source = ravelo::platform::CreateX11ScreenSource(state.range(0) != 0);
  if (!ScreenIsLargeEnough(state, *source)) return;
  const int stride = (kWidth * 3 + 3) / 4 * 4;
  std::vector<std::uint8_t> bits(static_cast<std::size_t>(stride) * kHeight);
  const ravelo::platform::Bgr24Target target{bits.data(), kWidth, kHeight, stride};
  for (auto _ : state) {
    if (!source->Grab(QPoint(0, 0), target)) state.SkipWithError("the grab failed");
    benchmark::DoNotOptimize(bits.data());
  }
}
BENCHMARK(BM_Grab1920x1080)->ArgName("shm")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_PixelAt(benchmark::State& state) {
  auto source = ravelo::platform::CreateX11ScreenSource();
  for (auto _ : state) benchmark::DoNotOptimize(source->PixelAt(QPoint(100, 100)));
}
BENCHMARK(BM_PixelAt)->Unit(benchmark::kMicrosecond);

// An outside tool writing the screen to a PNG file; skipped when the tool is not installed.
void RunTool(benchmark::State& state, const std::string& tool, const std::string& arguments) {
  auto source = ravelo::platform::CreateX11ScreenSource();
  if (!ScreenIsLargeEnough(state, *source)) return;
  if (std::system(("command -v " + tool + " >/dev/null").c_str()) != 0) {
    state.SkipWithError((tool + " is not installed").c_str());
    return;
  }
  const std::string file = "/tmp/ravelo-bench-" + std::to_string(::getpid()) + ".png";
  for (auto _ : state)
    if (std::system((tool + " " + arguments + " " + file).c_str()) != 0)
      state.SkipWithError((tool + " failed").c_str());
  ::unlink(file.c_str());
}

void BM_ImportWindowRoot(benchmark::State& state) { RunTool(state, "import", "-window root"); }
BENCHMARK(BM_ImportWindowRoot)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Scrot(benchmark::State& state) { RunTool(state, "scrot", "-o"); }
BENCHMARK(BM_Scrot)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
