// Speed of the effects on a full-HD picture: every named effect at a typical amount, the
// rotations, the colour adjustments and the alpha effects.
#include <benchmark/benchmark.h>

#include <string>

#include <QImage>

#include "foundation/Random.h"
#include "foundation/Sharedmodule.h"
#include "imaging/Effectfilters.h"
#include "imaging/Effects.h"
#include "imaging/Fracture.h"
#include "imaging/Managereffetti.h"
#include "imaging/Pngcodec.h"

namespace ravelo {
namespace {

// Benchmarks here are registered by a static initialiser, which turns a table of effect names and
// some direct calls into named runs before main starts. All runs read one shared, computed picture
// that stays unchanged, and write into a target or result image of their own, so their order does
// not affect the input. Settings, recipes and masks are prepared ahead of the timed loops.
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// A picture with gradients and some detail, so that no effect meets a flat area only.
void FillPicture(TRawBMP& bitmap) {
  bitmap.SetSize(kWidth, kHeight);
  for (int y = 0; y < kHeight; ++y) {
    std::uint8_t* p = bitmap.Rows()[y];
    for (int x = 0; x < kWidth; ++x, p += 3) {
      // Integer scaling keeps both gradients inside a byte: x = 960 gives 127 and the last column,
      // 1919, gives 254.
      p[0] = std::uint8_t(x * 255 / kWidth);
      p[1] = std::uint8_t(y * 255 / kHeight);
      // The exclusive or changes from pixel to pixel, which gives the fine detail: x = 300, y = 5
      // gives 297, masked to 41.
      p[2] = std::uint8_t((x ^ y) & 0xFF);
    }
  }
}

const TRawBMP& Source() {
  static TRawBMP source;
  // Zero width marks the bitmap as not yet filled, so the pixels are computed on the first call
  // only.
  if (source.Width() == 0) FillPicture(source);
  return source;
}

void LoadShippedRecipes() {
  SetUserDataDir(std::string(RAVELO_DATA_DIR) + "/");
  LoadLenses();
  LoadChains();
}

void NamedEffect(benchmark::State& state, const std::string& name, int amount) {
  LoadShippedRecipes();
  // A fixed seed makes effects that draw from this generator repeat the same sequence in each run.
  RandomSource::ForThisThread().Seed(1);
  TRawBMP target;
  target.SetSize(kWidth, kHeight);
  for (auto _ : state) {
    ApplyNamedEffect(target, Source(), name, amount);
    benchmark::DoNotOptimize(target.Bits());
  }
}

void Rotation(benchmark::State& state, bool smooth) {
  TRawBMP target;
  target.SetSize(kWidth, kHeight);
  for (auto _ : state) {
    if (smooth)
      SmoothRotateFilter(Source(), target, kWidth / 2, kHeight / 2, 30);
    else
      RotateFilter(Source(), target, kWidth / 2, kHeight / 2, 30);
    benchmark::DoNotOptimize(target.Bits());
  }
}

void ColourAdjustments(benchmark::State& state) {
  TRawBMP target;
  target.SetSize(kWidth, kHeight);
  for (auto _ : state) {
    // The adjustments work in place, so each pass starts from a fresh copy; otherwise the changes
    // would pile up, with lightness falling by 30 again every time. The copy is part of the
    // measured time.
    std::memcpy(target.Bits(), Source().Bits(), Source().Size());
    AdjustRgb(target, 10, -5, 20);
    AdjustContrast(target, 40);
    AdjustLightness(target, -30);
    AdjustSaturation(target, 300);
    benchmark::DoNotOptimize(target.Bits());
  }
}

// The deep copy owns its pixels, independent of the shared bitmap's memory.
QImage Picture() { return Source().MemoryImage().copy(); }

void Fracture(benchmark::State& state) {
  const QImage picture = Picture();
  TFracture f;
  InitFracture(f);
  for (auto _ : state) benchmark::DoNotOptimize(ApplyFracture(picture, f));
}

void DropShadow(benchmark::State& state) {
  const QImage picture = Picture();
  TFracture f;
  InitFracture(f);
  for (auto _ : state) benchmark::DoNotOptimize(ApplyDropShadow(picture, f));
}

void TransparencyMask(benchmark::State& state) {
  const QImage picture = Picture();
  TPngPicture mask;
  // Loaded once before the loop, so reading and decoding the file is not timed.
  mask.LoadFromFile(std::string(RAVELO_DATA_DIR) + "/Masks/Vignetta.PNG");
  for (auto _ : state) benchmark::DoNotOptimize(ApplyTransparencyMask(picture, mask));
}

const struct {
  const char* name;
  int amount;
} kNamedEffects[] = {
    {"GaussianBlur", 5}, {"HShift", 300},   {"VShift", 500},   {"SplitBlur", 5},       {"Sharpen", 3},
    {"Mosaic", 10},      {"MonoNoise", 50}, {"ColorNoise", 50}, {"FishEye", 2},        {"Spray", 5},
    {"Twist", 5},        {"Grayscale", 1},  {"OilPaint", 10},  {"Fog", 5},             {"Invert", 1},
    {"Flip", 1},         {"Flop", 1},       {"Emboss", 1},     {"Lens_Seppia", 50},    {"Lens_Vivace", 50},
    {"Chain_Vecchiafoto", 50}, {"Chain_Acquerello", 50}, {"Chain_Sogno", 50}, {"Chain_Vortice", 50},
};

// The value is unused; initialising it is what runs the registrations.
const int kRegistered = [] {
  for (const auto& e : kNamedEffects)
    benchmark::RegisterBenchmark((std::string("NamedEffect/") + e.name).c_str(), NamedEffect, std::string(e.name),
                                 e.amount)
        ->Unit(benchmark::kMillisecond);
  // One function serves both rotations, with the flag choosing the filter.
  benchmark::RegisterBenchmark("RotateFilter", Rotation, false)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("SmoothRotateFilter", Rotation, true)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("ColourAdjustments", ColourAdjustments)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("ApplyFracture", Fracture)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("ApplyDropShadow", DropShadow)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("ApplyTransparencyMask", TransparencyMask)->Unit(benchmark::kMillisecond);
  return 0;
}();

}  // namespace
}  // namespace ravelo
