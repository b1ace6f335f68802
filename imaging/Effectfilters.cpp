#include "imaging/Effectfilters.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <numbers>
#include <vector>

#include "foundation/Random.h"
#include "foundation/StopRequest.h"
#include "foundation/ThreadPool.h"

namespace ravelo {
namespace {

using Byte = std::uint8_t;
using Table = std::array<Byte, 256>;

bool Empty(const TRawRGB& bitmap) { return bitmap.Width() <= 0 || bitmap.Height() <= 0; }

// The filters that also take 8-bit bitmaps work on N bytes a pixel: the three channels of a
// 24-bit bitmap, or the palette index of an 8-bit one as a single channel.
template <int N = 3>
Byte* Pixel(const TRawRGB& bitmap, std::int64_t x, std::int64_t y) {
  return bitmap.Rows()[y] + N * x;
}

Byte ClampWide(std::int64_t value) { return value > 255 ? 255 : value < 0 ? 0 : static_cast<Byte>(value); }

std::int64_t ClampIndex(std::int64_t value, std::int64_t high) { return std::clamp<std::int64_t>(value, 0, high); }

// Random(n) of the filters: 0 for n <= 0; n beyond the generator's range draws from its range.
std::int64_t Random(std::int64_t n) {
  const auto limit = static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max());
  return RandomSource::ForThisThread().Below(static_cast<std::int32_t>(std::min(n, limit)));
}

// Random(n) for many draws in a row: the same values from the same generator, with the
// remainders of the small bounds taken by multiplication instead of division.
class TDraws {
 public:
  // Bounds up to largest get the fast remainder.
  explicit TDraws(std::int64_t largest) {
    const std::int64_t count = std::clamp<std::int64_t>(largest + 1, 0, kMaxTable);
    magic_.resize(static_cast<std::size_t>(count));
    for (std::int64_t n = 1; n < count; ++n) magic_[n] = ~std::uint64_t{0} / static_cast<std::uint64_t>(n) + 1;
  }

  std::int64_t Below(std::int64_t n) {
    if (n <= 0) return 0;
    if (n >= static_cast<std::int64_t>(magic_.size())) return Random(n);
    // The exact remainder of a 32-bit value by n, after Lemire, Kaser and Kurz.
    const std::uint64_t low = magic_[n] * static_cast<std::uint32_t>(source_.Next());
    return static_cast<std::int64_t>((static_cast<unsigned __int128>(low) * static_cast<std::uint64_t>(n)) >> 64);
  }

 private:
  static constexpr std::int64_t kMaxTable = 1 << 16;
  RandomSource& source_ = RandomSource::ForThisThread();
  std::vector<std::uint64_t> magic_;
};

// ((a mod n) + n) mod n: the shift of a wrap-around move, also for negative amounts.
int WrapAmount(int amount, int n) { return ((amount % n) + n) % n; }

void ApplyTables(TRawBMP& bitmap, const Table& blue, const Table& green, const Table& red) {
  ForRowBands(bitmap.Height(), [&](int first, int last) {
    for (int y = first; y < last; ++y) {
      Byte* p = bitmap.Rows()[y];
      for (int x = 0; x < bitmap.Width(); ++x, p += 3) {
        p[0] = blue[p[0]];
        p[1] = green[p[1]];
        p[2] = red[p[2]];
      }
    }
  });
}

void ApplyTable(TRawBMP& bitmap, const Table& table) { ApplyTables(bitmap, table, table, table); }

// Every index byte of an 8-bit bitmap through table.
void ApplyTable(TRaw256& bitmap, const Table& table) {
  if (Empty(bitmap)) return;
  ForRowBands(bitmap.Height(), [&](int first, int last) {
    for (int y = first; y < last; ++y) {
      Byte* p = bitmap.Rows()[y];
      for (int x = 0; x < bitmap.Width(); ++x) p[x] = table[p[x]];
    }
  });
}

Table OffsetTable(int offset) {
  Table table;
  for (int v = 0; v < 256; ++v) table[v] = ClampWide(std::int64_t{v} + offset);
  return table;
}

// Copies the source pixel at (x, y) of the target into the target, when the source has one.
void KeepSourcePixel(const TRawBMP& source, const TRawBMP& target, int x, int y) {
  if (x < source.Width() && y < source.Height()) std::memmove(Pixel(target, x, y), Pixel(source, x, y), 3);
}

// The target of a two-bitmap filter has the source's size.
void MatchSize(const TRawRGB& source, TRawRGB& target) {
  if (&source != &target) target.SetSize(source.Width(), source.Height());
}

// Sample indexes of the wrap-around filters: below 0 an index becomes n - ((-i) mod n) - 1,
// above n - 1 it becomes i mod n.
std::int64_t WrapIndex(std::int64_t i, std::int64_t n) {
  if (i < 0) return n - ((-i) % n) - 1;
  if (i > n - 1) return i % n;
  return i;
}

// Coordinates beyond this are not sampled: they would not convert to an index.
constexpr float kMaxSampleCoordinate = 4.0e18f;

// The two indexes of one axis of a bilinear sample and their weights.
struct AxisSample {
  std::int64_t first = 0;
  std::int64_t second = 0;
  float firstWeight = 0;
  float secondWeight = 0;
};

bool MakeAxisSample(float u, std::int64_t n, AxisSample& sample) {
  if (!std::isfinite(u) || std::fabs(u) >= kMaxSampleCoordinate) return false;
  const float t = std::trunc(u);
  if (u >= 0) {
    sample.firstWeight = 1 - (u - t);
    sample.secondWeight = u - t;
  } else {
    sample.firstWeight = t - u;
    sample.secondWeight = 1 - (t - u);
  }
  sample.first = WrapIndex(static_cast<std::int64_t>(t), n);
  sample.second = sample.first + 1 < n ? sample.first + 1 : 0;
  return true;
}

// Writes the bilinear sample at column u, row v of a width x height picture into out, the
// pixel at column c, row r being pixelAt(c, r); false, writing nothing, when the point cannot
// be sampled (not finite, or too far away to wrap).
template <class PixelAt>
bool SampleBilinear(std::int64_t width, std::int64_t height, float u, float v, const PixelAt& pixelAt, Byte* out) {
  AxisSample col, row;
  if (!MakeAxisSample(u, width, col) || !MakeAxisSample(v, height, row)) return false;
  const Byte* p00 = pixelAt(col.first, row.first);
  const Byte* p10 = pixelAt(col.second, row.first);
  const Byte* p01 = pixelAt(col.first, row.second);
  const Byte* p11 = pixelAt(col.second, row.second);
  const float w00 = col.firstWeight * row.firstWeight;
  const float w10 = col.secondWeight * row.firstWeight;
  const float w01 = col.firstWeight * row.secondWeight;
  const float w11 = col.secondWeight * row.secondWeight;
  // Each channel is stored as a byte of its own: gathered in a small array and copied, the copy
  // would read the bytes just stored back with one wider load, which stalls. All three are
  // worked out first, as out may be one of the pixels read.
  const auto channel = [&](int c) {
    return static_cast<Byte>(std::lrint(p00[c] * w00 + p10[c] * w10 + p01[c] * w01 + p11[c] * w11));
  };
  const Byte blue = channel(0), green = channel(1), red = channel(2);
  out[0] = blue;
  out[1] = green;
  out[2] = red;
  return true;
}

bool SampleBilinear(const TRawBMP& source, float u, float v, Byte* out) {
  return SampleBilinear(source.Width(), source.Height(), u, v,
                        [&](std::int64_t c, std::int64_t r) { return Pixel(source, c, r); }, out);
}

// Sets target pixel (x, y) from the bilinear sample at (u, v); a point that cannot be sampled
// keeps the source pixel of the same place.
void PutSample(const TRawBMP& source, TRawBMP& target, int x, int y, float u, float v) {
  if (!SampleBilinear(source, u, v, Pixel(target, x, y))) KeepSourcePixel(source, target, x, y);
}

// The in-place order of a remap of cols x rows: which pixels are rewritten before the one
// at (x, y). Pixels outside the remapped area are never rewritten.
struct TRowOrder {
  std::int64_t cols, rows;
  bool RewrittenBefore(std::int64_t c, std::int64_t r, int x, int y) const {
    return c < cols && r < rows && (r < y || (r == y && c < x));
  }
};

// Whether the sample at (u, v) for pixel (x, y) reads a pixel rewritten before it.
bool ReadsRewritten(const TRawBMP& picture, const TRowOrder& order, int x, int y, float u, float v) {
  AxisSample col, row;
  if (!MakeAxisSample(u, picture.Width(), col) || !MakeAxisSample(v, picture.Height(), row)) return false;
  for (const std::int64_t r : {row.first, row.second})
    for (const std::int64_t c : {col.first, col.second})
      if (order.RewrittenBefore(c, r, x, y)) return true;
  return false;
}

// The stage of a sample that reads a pixel rewritten before it and is not taken yet.
constexpr std::uint8_t kLater = 255;

// Remaps in place as a pass in row order would, each sample reading the pixels rewritten
// before it. The samples are taken in stages into a buffer, the picture left as it was:
// first, side by side, those that read none of those pixels; then, for a few stages, side by
// side again, those whose pixels rewritten before were all taken in an earlier stage. One
// pass in row order then puts them in and takes the rest from the picture itself, where
// every pixel before the current one is final and every other one still the original.
void RemapInPlace(TRawBMP& picture, const TRowOrder& order, const float* points, std::uint8_t* stage) {
  constexpr std::uint8_t kStages = 2;
  const int cols = static_cast<int>(order.cols), rows = static_cast<int>(order.rows);
  const std::size_t count = static_cast<std::size_t>(cols) * static_cast<std::size_t>(rows);
  const auto taken = std::make_unique_for_overwrite<Byte[]>(3 * count);
  const std::int64_t width = picture.Width(), height = picture.Height();
  ForRowBands(rows, [&](int first, int last) {
    for (int y = first; y < last; ++y) {
      std::size_t i = static_cast<std::size_t>(cols) * static_cast<std::size_t>(y);
      for (int x = 0; x < cols; ++x, ++i) {
        if (stage[i] == kLater) continue;
        Byte* out = taken.get() + 3 * i;
        if (!SampleBilinear(picture, points[2 * i], points[2 * i + 1], out))
          std::memcpy(out, Pixel(picture, x, y), 3);
      }
    }
  });
  // A stage reads the stage marks of other samples while they change; a mark it sees is
  // either still "later" or the current stage, and neither counts as taken.
  const auto stageOf = [&](std::size_t j) {
    return std::atomic_ref<std::uint8_t>(stage[j]).load(std::memory_order_relaxed);
  };
  // Whether the pixels rewritten before pixel i = (x, y) that its sample reads were all taken
  // before stage now.
  const auto readsOnlyTaken = [&](std::size_t i, int x, int y, std::uint8_t now) {
    AxisSample col, row;
    MakeAxisSample(points[2 * i], width, col);
    MakeAxisSample(points[2 * i + 1], height, row);
    for (const std::int64_t r : {row.first, row.second})
      for (const std::int64_t c : {col.first, col.second})
        if (order.RewrittenBefore(c, r, x, y) && stageOf(static_cast<std::size_t>(r * cols + c)) >= now) return false;
    return true;
  };
  for (std::uint8_t now = 1; now <= kStages; ++now) {
    ForRowBands(rows, [&](int first, int last) {
      for (int y = first; y < last; ++y) {
        std::size_t i = static_cast<std::size_t>(cols) * static_cast<std::size_t>(y);
        for (int x = 0; x < cols; ++x, ++i) {
          if (stageOf(i) != kLater || !readsOnlyTaken(i, x, y, now)) continue;
          const auto pixelAt = [&](std::int64_t c, std::int64_t r) {
            return order.RewrittenBefore(c, r, x, y) ? taken.get() + 3 * static_cast<std::size_t>(r * cols + c)
                                                     : Pixel(picture, c, r);
          };
          SampleBilinear(width, height, points[2 * i], points[2 * i + 1], pixelAt, taken.get() + 3 * i);
          std::atomic_ref<std::uint8_t>(stage[i]).store(now, std::memory_order_relaxed);
        }
      }
    });
  }
  // The samples wander over the whole picture, so the pixels of a sample a little ahead are
  // fetched into the cache while this one is taken.
  constexpr std::size_t kAhead = 24;
  const float fwidth = static_cast<float>(width), fheight = static_cast<float>(height);
  const auto prefetch = [&](std::size_t i) {
    if (i >= count || stage[i] != kLater) return;
    const float u = points[2 * i], v = points[2 * i + 1];
    if (u >= 0 && u < fwidth - 1 && v >= 0 && v < fheight - 1) {
      const auto column = static_cast<std::int64_t>(u), row = static_cast<std::int64_t>(v);
      __builtin_prefetch(Pixel(picture, column, row));
      __builtin_prefetch(Pixel(picture, column, row + 1));
    }
  };
  const auto pixelAt = [&](std::int64_t c, std::int64_t r) { return Pixel(picture, c, r); };
  std::size_t i = 0;
  for (int y = 0; y < rows; ++y) {
    ThrowIfStopped();
    Byte* line = Pixel(picture, 0, y);
    for (int x = 0; x < cols; ++x, ++i) {
      prefetch(i + kAhead);
      if (stage[i] != kLater)
        std::memcpy(line + 3 * x, taken.get() + 3 * i, 3);
      else
        SampleBilinear(width, height, points[2 * i], points[2 * i + 1], pixelAt, line + 3 * x);
    }
  }
}

// Sets the target pixels of columns 0 .. cols - 1 and rows 0 .. rows - 1 from the bilinear
// samples at coordinate(x, y, u, v), a point that cannot be sampled keeping its pixel. The
// coordinates, the costly part, are worked out side by side on the shared pool, and so are
// the samples, also in place (see RemapInPlace).
template <class Coordinate>
void Remap(const TRawBMP& source, TRawBMP& target, int cols, int rows, const Coordinate& coordinate) {
  if (cols <= 0 || rows <= 0) return;
  if (&source != &target) {
    ForRowBands(rows, [&](int first, int last) {
      for (int y = first; y < last; ++y)
        for (int x = 0; x < cols; ++x) {
          float u, v;
          coordinate(x, y, u, v);
          PutSample(source, target, x, y, u, v);
        }
    });
    return;
  }
  const TRowOrder order{cols, rows};
  const std::size_t count = static_cast<std::size_t>(cols) * static_cast<std::size_t>(rows);
  const auto points = std::make_unique_for_overwrite<float[]>(2 * count);
  // Each sample's stage: 0 for those that read no pixel rewritten before them, kLater for
  // the others until RemapInPlace takes them.
  const auto stage = std::make_unique_for_overwrite<std::uint8_t[]>(count);
  ForRowBands(rows, [&](int first, int last) {
    for (int y = first; y < last; ++y) {
      const std::size_t at = static_cast<std::size_t>(cols) * static_cast<std::size_t>(y);
      for (int x = 0; x < cols; ++x) {
        float* point = points.get() + 2 * (at + static_cast<std::size_t>(x));
        coordinate(x, y, point[0], point[1]);
        stage[at + static_cast<std::size_t>(x)] = ReadsRewritten(target, order, x, y, point[0], point[1]) ? kLater : 0;
      }
    }
  });
  RemapInPlace(target, order, points.get(), stage.get());
}

// Index of a 16.16 fixed-point coordinate into a dimension of size n, wrapped.
std::int64_t FixedIndex(std::int64_t u, std::int64_t n) {
  if (u >= 0) {
    const std::int64_t i = u >> 16;
    return i > n - 1 ? i % n : i;
  }
  return n - (((-u) >> 16) % n) - 1;
}

std::int64_t RoundEven(double value) { return static_cast<std::int64_t>(std::nearbyint(value)); }

}  // namespace

void AdjustRgb(TRawBMP& bitmap, int red, int green, int blue) {
  if (Empty(bitmap)) return;
  ApplyTables(bitmap, OffsetTable(blue), OffsetTable(green), OffsetTable(red));
}

void AdjustRgb(TRaw256& bitmap, int red, int green, int blue) { bitmap.AdjustColors(red, green, blue); }

namespace {

Table ContrastTable(int amount) {
  Table table;
  for (int v = 0; v < 256; ++v) {
    const std::int64_t d = std::int64_t{amount} * std::abs(128 - v) / 256;
    table[v] = v < 127 ? ClampWide(v - d) : ClampWide(v + d);
  }
  return table;
}

Table LightnessTable(int amount) {
  Table table;
  const std::int64_t a = amount;
  for (int v = 0; v < 256; ++v)
    table[v] = a < 0 ? ClampWide(v - ((v * -a) >> 8)) : ClampWide(v + (((255 - v) * a) >> 8));
  return table;
}

// alpha[v] = (v * amount) >> 8, a negative amount counting as 0.
std::array<std::int64_t, 256> SaturationAlpha(int amount) {
  const std::int64_t a = std::max(amount, 0);
  std::array<std::int64_t, 256> alpha;
  for (int v = 0; v < 256; ++v) alpha[v] = (v * a) >> 8;
  return alpha;
}

}  // namespace

void AdjustContrast(TRawBMP& bitmap, int amount) {
  if (Empty(bitmap)) return;
  ApplyTable(bitmap, ContrastTable(amount));
}

void AdjustContrast(TRaw256& bitmap, int amount) { ApplyTable(bitmap, ContrastTable(amount)); }

void AdjustLightness(TRawBMP& bitmap, int amount) {
  if (Empty(bitmap)) return;
  ApplyTable(bitmap, LightnessTable(amount));
}

void AdjustLightness(TRaw256& bitmap, int amount) { ApplyTable(bitmap, LightnessTable(amount)); }

void AdjustSaturation(TRaw256& bitmap, int amount) {
  const std::array<std::int64_t, 256> alpha = SaturationAlpha(amount);
  Table table;
  for (int v = 0; v < 256; ++v) table[v] = ClampWide(v + alpha[v]);
  ApplyTable(bitmap, table);
}

void AdjustSaturation(TRawBMP& bitmap, int amount) {
  if (Empty(bitmap)) return;
  const std::array<std::int64_t, 256> alpha = SaturationAlpha(amount);
  std::array<std::int64_t, 768> grey;
  for (int s = 0; s < 768; ++s) grey[s] = s / 3 - alpha[s / 3];
  ForRowBands(bitmap.Height(), [&](int first, int last) {
    for (int y = first; y < last; ++y) {
      Byte* p = bitmap.Rows()[y];
      for (int x = 0; x < bitmap.Width(); ++x, p += 3) {
        const std::int64_t g = grey[p[0] + p[1] + p[2]];
        for (int c = 0; c < 3; ++c) p[c] = ClampWide(g + alpha[p[c]]);
      }
    }
  });
}

void GrayscaleFilter(TRawBMP& bitmap) {
  if (Empty(bitmap)) return;
  std::array<Byte, 768> grey;
  for (int s = 0; s < 768; ++s) grey[s] = static_cast<Byte>(s / 3);
  ForRowBands(bitmap.Height(), [&](int first, int last) {
    for (int y = first; y < last; ++y) {
      Byte* p = bitmap.Rows()[y];
      for (int x = 0; x < bitmap.Width(); ++x, p += 3) p[0] = p[1] = p[2] = grey[p[0] + p[1] + p[2]];
    }
  });
}

void GrayscaleFilter(TRaw256& bitmap) {
  // Each entry's grey becomes the pixel's index, over a table of greys.
  Table map;
  std::array<std::uint32_t, 256>& colors = bitmap.Colors();
  for (int i = 0; i < 256; ++i) {
    const std::uint32_t c = colors[i];
    map[i] = static_cast<Byte>(((c >> 16 & 0xFF) + (c >> 8 & 0xFF) + (c & 0xFF)) / 3);
  }
  for (std::uint32_t g = 0; g < 256; ++g) colors[g] = g << 16 | g << 8 | g;
  ApplyTable(bitmap, map);
}

namespace {

template <int N>
void Invert(TRawRGB& bitmap) {
  if (Empty(bitmap)) return;
  for (int y = 0; y < bitmap.Height(); ++y) {
    ThrowIfStopped();
    Byte* p = bitmap.Rows()[y];
    for (int i = 0; i < N * bitmap.Width(); ++i) p[i] = static_cast<Byte>(~p[i]);
  }
}

template <int N>
void Flip(TRawRGB& bitmap) {
  if (Empty(bitmap)) return;
  const int w = bitmap.Width();
  for (int y = 0; y < bitmap.Height(); ++y) {
    ThrowIfStopped();
    for (int i = 0; i <= (w - 1) / 2; ++i)
      std::swap_ranges(Pixel<N>(bitmap, i, y), Pixel<N>(bitmap, i, y) + N, Pixel<N>(bitmap, w - 1 - i, y));
  }
}

template <int N>
void Flop(TRawRGB& bitmap) {
  if (Empty(bitmap)) return;
  const int h = bitmap.Height();
  const std::size_t bytes = N * static_cast<std::size_t>(bitmap.Width());
  std::vector<Byte> buffer(bytes);
  for (int i = 0; i <= (h - 1) / 2; ++i) {
    ThrowIfStopped();
    Byte* a = bitmap.Rows()[i];
    Byte* b = bitmap.Rows()[h - 1 - i];
    std::memcpy(buffer.data(), a, bytes);
    std::memmove(a, b, bytes);
    std::memcpy(b, buffer.data(), bytes);
  }
}

}  // namespace

void InvertFilter(TRawBMP& bitmap) { Invert<3>(bitmap); }
void InvertFilter(TRaw256& bitmap) { Invert<1>(bitmap); }
void FlipFilter(TRawBMP& bitmap) { Flip<3>(bitmap); }
void FlipFilter(TRaw256& bitmap) { Flip<1>(bitmap); }
void FlopFilter(TRawBMP& bitmap) { Flop<3>(bitmap); }
void FlopFilter(TRaw256& bitmap) { Flop<1>(bitmap); }

void ColorNoiseFilter(TRawBMP& bitmap, int amount) {
  if (Empty(bitmap)) return;
  const std::int64_t half = amount / 2;
  TDraws draws(amount);
  for (int y = 0; y < bitmap.Height(); ++y) {
    ThrowIfStopped();
    Byte* p = bitmap.Rows()[y];
    for (int i = 0; i < 3 * bitmap.Width(); ++i) p[i] = ClampWide(draws.Below(amount) + p[i] - half);
  }
}

namespace {

template <int N>
void MonoNoise(TRawRGB& bitmap, int amount) {
  if (Empty(bitmap)) return;
  const std::int64_t half = amount / 2;
  TDraws draws(amount);
  for (int y = 0; y < bitmap.Height(); ++y) {
    ThrowIfStopped();
    Byte* p = bitmap.Rows()[y];
    for (int x = 0; x < bitmap.Width(); ++x, p += N) {
      const std::int64_t n = draws.Below(amount) - half;
      for (int c = 0; c < N; ++c) p[c] = ClampWide(p[c] + n);
    }
  }
}

template <int N>
void SplitBlur(TRawRGB& bitmap, int amount) {
  if (Empty(bitmap)) return;
  const std::int64_t w = bitmap.Width(), h = bitmap.Height(), a = amount;
  for (std::int64_t y = 0; y < h; ++y) {
    ThrowIfStopped();
    const std::int64_t y1 = ClampIndex(y + a, h - 1), y2 = ClampIndex(y - a, h - 1);
    if (y1 != y && y2 != y && a > 0 && 2 * a < w) {
      // The row reads only two other rows, so its pixels do not depend on one another: the
      // columns away from the sides go in one straight pass.
      const Byte* __restrict below = bitmap.Rows()[y2];
      const Byte* __restrict above = bitmap.Rows()[y1];
      Byte* __restrict out = bitmap.Rows()[y];
      const std::int64_t shift = N * a;
      for (std::int64_t i = shift; i < N * (w - a); ++i)
        out[i] = static_cast<Byte>((above[i + shift] + below[i + shift] + above[i - shift] + below[i - shift]) >> 2);
      for (std::int64_t x = 0; x < w; x = x + 1 == a ? w - a : x + 1) {
        const std::int64_t x1 = ClampIndex(x + a, w - 1), x2 = ClampIndex(x - a, w - 1);
        for (int c = 0; c < N; ++c)
          out[N * x + c] = static_cast<Byte>((above[N * x1 + c] + below[N * x1 + c] + above[N * x2 + c] + below[N * x2 + c]) >> 2);
      }
      continue;
    }
    for (std::int64_t x = 0; x < w; ++x) {
      const std::int64_t x1 = ClampIndex(x + a, w - 1), x2 = ClampIndex(x - a, w - 1);
      const Byte* p11 = Pixel<N>(bitmap, x1, y1);
      const Byte* p21 = Pixel<N>(bitmap, x1, y2);
      const Byte* p12 = Pixel<N>(bitmap, x2, y1);
      const Byte* p22 = Pixel<N>(bitmap, x2, y2);
      Byte* p = Pixel<N>(bitmap, x, y);
      for (int c = 0; c < N; ++c) p[c] = static_cast<Byte>((p11[c] + p21[c] + p12[c] + p22[c]) >> 2);
    }
  }
}

template <int N>
void Sharpen(TRawRGB& bitmap, int amount) {
  if (Empty(bitmap)) return;
  const std::int64_t w = bitmap.Width(), h = bitmap.Height(), a = amount;
  for (std::int64_t y = 0; y < h; ++y) {
    ThrowIfStopped();
    const std::int64_t rows[3] = {ClampIndex(y - a, h - 1), y, ClampIndex(y + a, h - 1)};
    for (std::int64_t x = 0; x < w; ++x) {
      const std::int64_t cols[3] = {ClampIndex(x - a, w - 1), x, ClampIndex(x + a, w - 1)};
      Byte* centre = Pixel<N>(bitmap, x, y);
      for (int c = 0; c < N; ++c) {
        std::int64_t others = 0;
        for (int i = 0; i < 3; ++i)
          for (int j = 0; j < 3; ++j)
            if (i != 1 || j != 1) others += Pixel<N>(bitmap, cols[j], rows[i])[c];
        const std::int64_t t = 256 * centre[c] - 16 * others;
        centre[c] = ClampWide(t / 128);
      }
    }
  }
}

template <int N>
void GaussianBlur(TRawRGB& bitmap, int amount) {
  for (int i = 1; i <= amount; ++i) SplitBlur<N>(bitmap, i);
}

// Works on whole rows of memory, whatever a pixel's size.
void HShift(TRawRGB& bitmap, int amount) {
  if (Empty(bitmap)) return;
  const int h = bitmap.Height();
  const std::size_t shift = static_cast<std::size_t>(WrapAmount(amount, h));
  if (shift == 0) return;
  // Memory runs from the top row down, so moving every row up by shift rows is a move of the
  // memory toward its start, with the first shift rows wrapping to the end.
  const std::size_t rowInc = static_cast<std::size_t>(bitmap.RowInc());
  Byte* bits = bitmap.Bits();
  std::vector<Byte> wrapped(bits, bits + shift * rowInc);
  std::memmove(bits, bits + shift * rowInc, (h - shift) * rowInc);
  std::memcpy(bits + (h - shift) * rowInc, wrapped.data(), wrapped.size());
}

template <int N>
void VShift(TRawRGB& bitmap, int amount) {
  if (Empty(bitmap)) return;
  const int w = bitmap.Width();
  const std::size_t shift = static_cast<std::size_t>(WrapAmount(amount, w));
  if (shift == 0) return;
  const std::size_t bytes = N * static_cast<std::size_t>(w), moved = N * shift;
  std::vector<Byte> buffer(bytes);
  for (int y = 0; y < bitmap.Height(); ++y) {
    ThrowIfStopped();
    Byte* row = bitmap.Rows()[y];
    std::memcpy(buffer.data(), row, bytes);
    std::memcpy(row + moved, buffer.data(), bytes - moved);
    std::memcpy(row, buffer.data() + bytes - moved, moved);
  }
}

template <int N>
void Spray(const TRawRGB& source, TRawRGB& target, int amount) {
  MatchSize(source, target);
  if (Empty(source)) return;
  const std::int64_t w = source.Width(), h = source.Height();
  TDraws draws(2 * std::int64_t{amount});
  for (std::int64_t i = 0; i < h; ++i) {
    ThrowIfStopped();
    for (std::int64_t j = 0; j < w; ++j) {
      const std::int64_t r = draws.Below(amount);
      const std::int64_t x = ClampIndex(r + j - draws.Below(2 * r), w - 1);
      const std::int64_t y = ClampIndex(r + i - draws.Below(2 * r), h - 1);
      std::memmove(Pixel<N>(target, j, i), Pixel<N>(source, x, y), N);
    }
  }
}

}  // namespace

void MonoNoiseFilter(TRawBMP& bitmap, int amount) { MonoNoise<3>(bitmap, amount); }
void MonoNoiseFilter(TRaw256& bitmap, int amount) { MonoNoise<1>(bitmap, amount); }
// With one channel a pixel, the colour noise is the mono noise.
void ColorNoiseFilter(TRaw256& bitmap, int amount) { MonoNoise<1>(bitmap, amount); }
void SplitBlurFilter(TRawBMP& bitmap, int amount) { SplitBlur<3>(bitmap, amount); }
void SplitBlurFilter(TRaw256& bitmap, int amount) { SplitBlur<1>(bitmap, amount); }
void GaussianBlurFilter(TRawBMP& bitmap, int amount) { GaussianBlur<3>(bitmap, amount); }
void GaussianBlurFilter(TRaw256& bitmap, int amount) { GaussianBlur<1>(bitmap, amount); }
void SharpenFilter(TRawBMP& bitmap, int amount) { Sharpen<3>(bitmap, amount); }
void SharpenFilter(TRaw256& bitmap, int amount) { Sharpen<1>(bitmap, amount); }
void HShiftFilter(TRawBMP& bitmap, int amount) { HShift(bitmap, amount); }
void HShiftFilter(TRaw256& bitmap, int amount) { HShift(bitmap, amount); }
void VShiftFilter(TRawBMP& bitmap, int amount) { VShift<3>(bitmap, amount); }
void VShiftFilter(TRaw256& bitmap, int amount) { VShift<1>(bitmap, amount); }
void SprayFilter(const TRawBMP& source, TRawBMP& target, int amount) { Spray<3>(source, target, amount); }
void SprayFilter(const TRaw256& source, TRaw256& target, int amount) { Spray<1>(source, target, amount); }

void EmbossFilter(TRawBMP& bitmap) {
  const int w = bitmap.Width(), h = bitmap.Height();
  if (w < 2 || h < 2) return;
  Byte topNeighbour[3];
  std::memcpy(topNeighbour, Pixel(bitmap, 1, h - 1), 3);
  for (int y = 0; y < h; ++y) {
    ThrowIfStopped();
    for (int x = 0; x < w; ++x) {
      const Byte* n = y <= h - 3 ? Pixel(bitmap, std::min(x + 1, w - 1), y + 1)
                      : y == h - 2 ? Pixel(bitmap, 1, h - 1)
                                   : topNeighbour;
      Byte* p = Pixel(bitmap, x, y);
      for (int c = 0; c < 3; ++c) p[c] = static_cast<Byte>(((255 - n[c]) + p[c]) >> 1);
    }
  }
}

void MosaicFilter(TRawBMP& bitmap, int blockWidth, int blockHeight) {
  if (Empty(bitmap) || blockWidth <= 0 || blockHeight <= 0) return;
  const std::int64_t w = bitmap.Width(), h = bitmap.Height(), bw = blockWidth, bh = blockHeight;
  const std::int64_t offsetX = bw / 2 + bw % 2, offsetY = bh / 2 + bh % 2;
  // Each block's sample lies in it or in a block to its right or above, so every sample is
  // read before its block is filled.
  for (std::int64_t y0 = 0; y0 < h; y0 += bh)
    for (std::int64_t x0 = 0; x0 < w; x0 += bw) {
      ThrowIfStopped();
      Byte colour[3];
      std::memcpy(colour, Pixel(bitmap, std::min(x0 + offsetX, w - 1), std::min(y0 + offsetY, h - 1)), 3);
      for (std::int64_t y = y0; y < std::min(y0 + bh, h); ++y)
        for (std::int64_t x = x0; x < std::min(x0 + bw, w); ++x) std::memcpy(Pixel(bitmap, x, y), colour, 3);
    }
}

// An 8-bit bitmap has no channels to emboss or to average into blocks: left as it is.
void EmbossFilter(TRaw256&) {}
void MosaicFilter(TRaw256&, int, int) {}

namespace {

template <int N>
void Rotate(const TRawRGB& source, TRawRGB& target, int cx, int cy, double angle) {
  if (Empty(source) || Empty(target)) return;
  const std::int64_t sw = source.Width(), sh = source.Height();
  if (!std::isfinite(angle)) {
    source.CopyRect(target, 0, 0, source.Width(), source.Height(), 0, 0);
    return;
  }
  const double theta = -angle * std::numbers::pi / 180;
  const double s = std::sin(theta), c = std::cos(theta);
  const std::int64_t s16 = RoundEven(s * 65536), c16 = RoundEven(c * 65536);
  const int ox = (target.Width() - source.Width()) / 2, oy = (target.Height() - source.Height()) / 2;
  for (int r = 0; r < target.Height(); ++r) {
    ThrowIfStopped();
    const double dr = static_cast<double>(r) - cy;
    const double negCx = -static_cast<double>(cx);
    std::int64_t u = RoundEven((c * negCx + cx - s * dr - ox) * 65536);
    std::int64_t v = RoundEven((s * negCx + cy + c * dr - oy) * 65536);
    Byte* out = target.Rows()[r];
    for (int x = 0; x < target.Width(); ++x, out += N) {
      std::memmove(out, Pixel<N>(source, FixedIndex(u, sw), FixedIndex(v, sh)), N);
      u += c16;
      v += s16;
    }
  }
}

}  // namespace

void RotateFilter(const TRawBMP& source, TRawBMP& target, int cx, int cy, double angle) {
  Rotate<3>(source, target, cx, cy, angle);
}

void RotateFilter(const TRaw256& source, TRaw256& target, int cx, int cy, double angle) {
  Rotate<1>(source, target, cx, cy, angle);
}

void SmoothRotateFilter(const TRawBMP& source, TRawBMP& target, int cx, int cy, double angle) {
  if (Empty(source) || Empty(target)) return;
  const float theta = -static_cast<float>(angle) * std::numbers::pi_v<float> / 180.0f;
  const float s = std::sin(theta), c = std::cos(theta);
  const float fcx = static_cast<float>(cx), fcy = static_cast<float>(cy);
  const float ox = static_cast<float>((target.Width() - source.Width()) / 2);
  const float oy = static_cast<float>((target.Height() - source.Height()) / 2);
  Remap(source, target, target.Width(), target.Height(), [&](int x, int r, float& u, float& v) {
    const float dx = static_cast<float>(x) - fcx, dr = static_cast<float>(r) - fcy;
    u = dx * c + fcx - dr * s - ox;
    v = dx * s + fcy + dr * c - oy;
  });
}

void FishEyeFilter(const TRawBMP& source, TRawBMP& target, double amount) {
  MatchSize(source, target);
  if (Empty(source)) return;
  const float cx = static_cast<float>(source.Width()) / 2, cy = static_cast<float>(source.Height()) / 2;
  const float radius = static_cast<float>(amount) * static_cast<float>(target.Width());
  Remap(source, target, target.Width(), target.Height(), [&](int x, int y, float& u, float& v) {
    const float dx = static_cast<float>(x) - cx, dy = static_cast<float>(y) - cy;
    const float d = std::sqrt(dx * dx + dy * dy);
    // At and beyond the radius the lens formula has no sample point: the pixel stays.
    if (!(d < radius)) {
      u = v = std::numeric_limits<float>::quiet_NaN();
      return;
    }
    u = cx, v = cy;
    if (d != 0) {
      const float k = (1 / (1 - d / radius) - 1) * (radius / 2);
      u = cx + dx * k / d;
      v = cy + dy * k / d;
    }
  });
}

float TwistAngleHelper(float dx, float dy) {
  constexpr float kHalfPi = std::numbers::pi_v<float> / 2;
  if (dx == 0) return dy > 0 ? kHalfPi : -kHalfPi;
  const float angle = std::atan(dy / dx);
  return dx < 0 ? angle + std::numbers::pi_v<float> : angle;
}

void TwistFilter(const TRawBMP& source, TRawBMP& target, int amount) {
  MatchSize(source, target);
  if (Empty(source)) return;
  if (amount == 0) {
    source.CopyRect(target, 0, 0, source.Width(), source.Height(), 0, 0);
    return;
  }
  constexpr float kMinusHalfPi = -std::numbers::pi_v<float> / 2;
  const int w = source.Width(), h = source.Height();
  const float cx = static_cast<float>(w - 1) / 2, cy = static_cast<float>(h - 1) / 2;
  const float diag = std::sqrt(static_cast<float>(w - 1) * (w - 1) + static_cast<float>(h - 1) * (h - 1));
  const float colLimit = w > diag ? diag : static_cast<float>(w - 1);
  const float rowLimit = h > diag ? diag : static_cast<float>(h - 1);
  // Rounding the diagonal may pass the last column or row; the loops stop there.
  const int lastCol = std::min<int>(static_cast<int>(std::nearbyint(colLimit)), w - 1);
  const int lastRow = std::min<int>(static_cast<int>(std::nearbyint(rowLimit)), h - 1);
  const float a = static_cast<float>(amount);
  Remap(source, target, lastCol + 1, lastRow + 1, [&](int x, int y, float& u, float& v) {
    const float dx = static_cast<float>(x) - cx, dy = static_cast<float>(y) - cy;
    const float r = std::sqrt(dx * dx + dy * dy);
    u = cx, v = cy;
    if (r != 0) {
      const float theta = TwistAngleHelper(dx, dy) - r / a - kMinusHalfPi;
      u = cx + r * std::cos(theta);
      v = cy + r * std::sin(theta);
    }
  });
}

}  // namespace ravelo
