/*
 * Fills a palette bitmap from a BMP file and lends it out as a QImage. LoadFromFile decodes the
 * file, then settles the palette by one of four routes: the file's own indexes, a grey ramp, the
 * exact colours, or a median cut over a 5-bit colour cube. Only then is the bitmap resized and
 * written, either by copying one index a pixel with the rows turned over or by dithering straight
 * into the rows. AdjustColors changes the colour table alone, and MemoryImage pairs the pixel
 * memory with that table.
 */
#include "imaging/Raw256.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "foundation/AtomicFile.h"
#include "imaging/Bmpfile.h"

namespace ravelo {

namespace {

// Colours are reduced on a cube of 32 levels a channel (5 bits).
int Cell(std::uint32_t rgb) { return int(rgb >> 19 & 31) << 10 | int(rgb >> 11 & 31) << 5 | int(rgb >> 3 & 31); }

// A box of the 5-bit cube, inclusive bounds per channel.
struct TBox {
  int lo[3], hi[3];
  // Returns hi - lo, so 0 means the box is a single cell; on a tie the earlier channel wins, red
  // before green before blue.
  int LongestSide(int& channel) const {
    channel = 0;
    for (int c = 1; c < 3; ++c)
      if (hi[c] - lo[c] > hi[channel] - lo[channel]) channel = c;
    return hi[channel] - lo[channel];
  }
};

int CellOf(int r, int g, int b) { return r << 10 | g << 5 | b; }

// Median cut over the occupied cells: the palette and, for every cell, its box.
class TMedianCut {
 public:
  explicit TMedianCut(const TBmpImage& bmp) : count_(32768), sum_(32768 * 3), boxOf_(32768, 0) {
    for (int y = 0; y < bmp.Height; ++y)
      for (int x = 0; x < bmp.Width; ++x) {
        const std::uint32_t c = bmp.ColorAt(x, y);
        const int cell = Cell(c);
        ++count_[cell];
        // The sums hold full 8-bit channel values, so the palette means are finer than the 5-bit
        // cells used for cutting.
        sum_[cell * 3] += c >> 16 & 0xFF, sum_[cell * 3 + 1] += c >> 8 & 0xFF, sum_[cell * 3 + 2] += c & 0xFF;
      }
    std::vector<TBox> boxes{Shrink({{0, 0, 0}, {31, 31, 31}})};
    while (boxes.size() < 256) {
      // The box with the longest side is cut, whatever its pixel count. Since a side must exceed 0
      // to be chosen, single cells are left alone, and a picture with fewer than 256 occupied
      // cells ends the loop with best still -1.
      int best = -1, bestSide = 0, bestChannel = 0;
      for (std::size_t i = 0; i < boxes.size(); ++i) {
        int channel;
        const int side = boxes[i].LongestSide(channel);
        if (side > bestSide) best = int(i), bestSide = side, bestChannel = channel;
      }
      if (best < 0) break;
      TBox low = boxes[best], high = boxes[best];
      // In a picture with pixels, Shrink has left an occupied cell at both ends of the side, so
      // neither half is empty: 4 to 9 gives middle 6 and the halves 4 to 6 and 7 to 9.
      const int middle = (low.lo[bestChannel] + low.hi[bestChannel]) / 2;
      low.hi[bestChannel] = middle;
      high.lo[bestChannel] = middle + 1;
      boxes[best] = Shrink(low);
      boxes.push_back(Shrink(high));
    }
    for (std::size_t i = 0; i < boxes.size(); ++i) palette_.push_back(Colour(boxes[i], int(i)));
  }

  const std::vector<std::uint32_t>& Palette() const { return palette_; }
  int BoxOf(std::uint32_t rgb) const { return boxOf_[Cell(rgb)]; }

 private:
  template <typename F>
  void ForCells(const TBox& box, F f) const {
    for (int r = box.lo[0]; r <= box.hi[0]; ++r)
      for (int g = box.lo[1]; g <= box.hi[1]; ++g)
        for (int b = box.lo[2]; b <= box.hi[2]; ++b) f(CellOf(r, g, b), r, g, b);
  }

  // The smallest box around the occupied cells of box (box itself when none is).
  TBox Shrink(const TBox& box) const {
    // Starts inverted, low ends at 31 and high ends at 0, so the first occupied cell sets both.
    TBox out{{31, 31, 31}, {0, 0, 0}};
    bool any = false;
    ForCells(box, [&](int cell, int r, int g, int b) {
      if (!count_[cell]) return;
      any = true;
      const int v[3] = {r, g, b};
      for (int c = 0; c < 3; ++c) out.lo[c] = std::min(out.lo[c], v[c]), out.hi[c] = std::max(out.hi[c], v[c]);
    });
    return any ? out : box;
  }

  // The mean colour of the pixels in the box; its cells are marked with its index.
  std::uint32_t Colour(const TBox& box, int index) {
    std::uint64_t n = 0, s[3] = {0, 0, 0};
    ForCells(box, [&](int cell, int, int, int) {
      // Cells that Shrink left outside every box keep index 0. No pixel falls in them, so BoxOf is
      // meaningful only for colours of the bitmap that was counted.
      boxOf_[cell] = index;
      n += count_[cell];
      for (int c = 0; c < 3; ++c) s[c] += sum_[cell * 3 + c];
    });
    // Guards the division for a picture without pixels.
    if (n == 0) return 0;
    return std::uint32_t(s[0] / n) << 16 | std::uint32_t(s[1] / n) << 8 | std::uint32_t(s[2] / n);
  }

  std::vector<std::uint32_t> count_;
  std::vector<std::uint64_t> sum_;
  std::vector<int> boxOf_;
  std::vector<std::uint32_t> palette_;
};

// At most 256 distinct colours: the palette in order of first appearance, else false.
bool ExactColours(const TBmpImage& bmp, std::vector<std::uint32_t>& palette) {
  // One flag for each of the 2^24 colours, so ColorAt must return values below that.
  std::vector<bool> seen(1 << 24);
  for (int y = 0; y < bmp.Height; ++y)
    for (int x = 0; x < bmp.Width; ++x) {
      const std::uint32_t c = bmp.ColorAt(x, y);
      if (seen[c]) continue;
      // The 257th distinct colour ends the scan. The palette then holds a partial list, which
      // LoadFromFile does not use.
      if (palette.size() == 256) return false;
      seen[c] = true;
      palette.push_back(c);
    }
  return true;
}

// Serpentine Floyd-Steinberg diffusion onto the palette, errors kept in sixteenths.
void Dither(const TBmpImage& bmp, const std::vector<std::uint32_t>& palette, TRaw256& out) {
  // Caches one palette index for each 5-bit cell, -1 while unset. The first colour to reach a cell
  // decides for all later ones in it, so the result depends on the scan order.
  std::vector<int> nearest(32768, -1);
  auto nearestIndex = [&](int r, int g, int b) {
    const int cell = CellOf(r >> 3, g >> 3, b >> 3);
    if (nearest[cell] < 0) {
      int best = 0, bestDistance = 1 << 30;
      for (std::size_t i = 0; i < palette.size(); ++i) {
        const int dr = int(palette[i] >> 16 & 0xFF) - r, dg = int(palette[i] >> 8 & 0xFF) - g,
                  db = int(palette[i] & 0xFF) - b;
        const int d = dr * dr + dg * dg + db * db;
        if (d < bestDistance) bestDistance = d, best = int(i);
      }
      nearest[cell] = best;
    }
    return nearest[cell];
  };
  const int w = bmp.Width;
  std::vector<int> current((w + 2) * 3), next((w + 2) * 3);  // one guard column each side
  for (int y = 0; y < bmp.Height; ++y) {
    const bool forward = y % 2 == 0;
    // After the swap, next holds errors that are already spent; it must be cleared before it
    // collects those for the row below.
    std::fill(next.begin(), next.end(), 0);
    std::uint8_t* row = out.Pixels()[bmp.Height - 1 - y];
    for (int i = 0; i < w; ++i) {
      const int x = forward ? i : w - 1 - i;
      // The weights are mirrored with the direction, so the 7/16 share goes to the pixel visited
      // next.
      const int step = forward ? 1 : -1;
      const std::uint32_t c = bmp.ColorAt(x, y);
      int v[3];
      // Limiting to 0..255 also keeps the cell number inside the cache. A carried 112 sixteenths
      // adds 7 levels.
      for (int ch = 0; ch < 3; ++ch)
        v[ch] = std::clamp(int(c >> (16 - 8 * ch) & 0xFF) + current[(x + 1) * 3 + ch] / 16, 0, 255);
      const int index = nearestIndex(v[0], v[1], v[2]);
      row[x] = static_cast<std::uint8_t>(index);
      for (int ch = 0; ch < 3; ++ch) {
        // The weights 7, 3, 5 and 1 add up to 16, so an error of 16 passes on exactly 7, 3, 5 and
        // 1 levels. Shares that fall beside the picture land in the guard columns, which are not
        // read.
        const int error = v[ch] - int(palette[index] >> (16 - 8 * ch) & 0xFF);
        current[(x + 1 + step) * 3 + ch] += error * 7;
        next[(x + 1 - step) * 3 + ch] += error * 3;
        next[(x + 1) * 3 + ch] += error * 5;
        next[(x + 1 + step) * 3 + ch] += error;
      }
    }
    std::swap(current, next);
  }
}

}  // namespace

TRaw256::TRaw256() : TRawRGB(1) {}

void TRaw256::LoadFromFile(const std::string& fileName, TConversionMode mode) {
  std::string bytes;
  if (!ReadWholeFile(fileName, bytes)) return;
  const TBmpImage bmp = DecodeBmp(bytes);
  std::vector<std::uint32_t> palette;
  std::vector<std::uint8_t> indexes(std::size_t(bmp.Width) * bmp.Height);
  auto mapEach = [&](auto indexOf) {
    for (int y = 0; y < bmp.Height; ++y)
      for (int x = 0; x < bmp.Width; ++x) indexes[std::size_t(y) * bmp.Width + x] = indexOf(bmp.ColorAt(x, y));
  };
  bool dither = false;
  std::vector<std::uint32_t> exact;
  if (bmp.Indexed) {
    palette = bmp.Palette;
    // Relies on decoded indexed pixels being one byte each, top row first, without padding.
    std::memcpy(indexes.data(), bmp.Pixels.Data(), indexes.size());
  } else if (mode == cmGray) {
    for (std::uint32_t i = 0; i < 256; ++i) palette.push_back(i << 16 | i << 8 | i);
    mapEach([](std::uint32_t c) { return std::uint8_t(((c >> 16 & 0xFF) + (c >> 8 & 0xFF) + (c & 0xFF)) / 3); });
  } else if (mode == cmCut && ExactColours(bmp, exact)) {
    palette = exact;
    std::unordered_map<std::uint32_t, std::uint8_t> lookup;
    // ExactColours stops at 256 entries, so each index fits a byte, and the lookup finds the
    // colour of each pixel.
    for (std::size_t i = 0; i < palette.size(); ++i) lookup[palette[i]] = std::uint8_t(i);
    mapEach([&](std::uint32_t c) { return lookup[c]; });
  } else {
    const TMedianCut cut(bmp);
    palette = cut.Palette();
    // Dithering writes into the bitmap's rows, so it has to wait until SetSize has run.
    dither = mode == cmDither;
    if (!dither) mapEach([&](std::uint32_t c) { return std::uint8_t(cut.BoxOf(c)); });
  }
  // The bitmap is untouched up to here, which is why an exception from decoding leaves the old
  // picture whole.
  SetSize(bmp.Width, bmp.Height);
  // Clearing first keeps entries of an earlier, longer table from surviving behind a short one.
  colors_.fill(0);
  std::copy_n(palette.begin(), std::min<std::size_t>(palette.size(), 256), colors_.begin());
  if (dither) {
    Dither(bmp, palette, *this);
    return;
  }
  // The indexes run from the top and the row table from the bottom: with a height of 3, source row
  // 0 goes to row 2.
  for (int y = 0; y < bmp.Height; ++y)
    std::memcpy(Pixels()[bmp.Height - 1 - y], indexes.data() + std::size_t(y) * bmp.Width, bmp.Width);
}

void TRaw256::AdjustColors(int dr, int dg, int db) {
  // Limiting loses information, so opposite calls need not cancel: 200 plus 100 becomes 255, and
  // minus 100 then gives 155.
  for (std::uint32_t& c : colors_) {
    const int r = ClampByte(int(c >> 16 & 0xFF) + dr), g = ClampByte(int(c >> 8 & 0xFF) + dg),
              b = ClampByte(int(c & 0xFF) + db);
    c = std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | std::uint32_t(b);
  }
}

QImage TRaw256::MemoryImage() const {
  if (Width() == 0 || Height() == 0) return QImage();
  // The image borrows the pixel memory and must not be used once that memory is gone. Its colour
  // table is a copy, so a later AdjustColors does not reach it.
  QImage image(Bits(), Width(), Height(), RowInc(), QImage::Format_Indexed8);
  QList<QRgb> table(256);
  // Table entries have no alpha, and QRgb needs 0xFF there to be opaque.
  for (int i = 0; i < 256; ++i) table[i] = 0xFF000000u | colors_[i];
  image.setColorTable(table);
  return image;
}

}  // namespace ravelo
