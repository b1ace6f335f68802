#include "imaging/Pngwriter.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <new>
#include <vector>

#include <QImage>
#include <zlib.h>

#include "foundation/StopRequest.h"
#include "foundation/Zlib.h"
#include "imaging/Pnglayout.h"

namespace ravelo {

namespace {

void ApplyFilter(int filter, const std::uint8_t* row, const std::uint8_t* prev, std::uint8_t* out, std::size_t n,
                 int bpp) {
  // The first pixel has no left neighbour: its left and upper-left bytes count as 0.
  const std::size_t first = std::min(n, static_cast<std::size_t>(bpp));
  switch (filter) {
    case pfSub:
      for (std::size_t i = 0; i < first; ++i) out[i] = row[i];
      for (std::size_t i = first; i < n; ++i) out[i] = std::uint8_t(row[i] - row[i - bpp]);
      return;
    case pfUp:
      for (std::size_t i = 0; i < n; ++i) out[i] = std::uint8_t(row[i] - prev[i]);
      return;
    case pfAverage:
      for (std::size_t i = 0; i < first; ++i) out[i] = std::uint8_t(row[i] - (prev[i] >> 1));
      for (std::size_t i = first; i < n; ++i) out[i] = std::uint8_t(row[i] - ((row[i - bpp] + prev[i]) >> 1));
      return;
    default:
      for (std::size_t i = 0; i < first; ++i) out[i] = std::uint8_t(row[i] - Paeth(0, prev[i], 0));
      for (std::size_t i = first; i < n; ++i) out[i] = std::uint8_t(row[i] - Paeth(row[i - bpp], prev[i], prev[i - bpp]));
      return;
  }
}

// One storage row as a file row; the low bytes of 16-bit samples are written as 0.
void FetchRow(const TChunkIHDR& h, const std::array<std::uint8_t, 256>& inv, std::uint8_t* out, const TRowPlace& at) {
  const std::uint8_t* dib = h.PixelData.Data() + at.y * h.RowStride;
  const std::uint8_t* alpha = h.AlphaPlane.Size() ? h.AlphaPlane.Data() + at.y * h.Width : nullptr;
  const bool plain = at.x0 == 0 && at.dx == 1;
  const int depth = h.BitDepth;
  switch (h.ColorType * 100 + depth) {
    case 1: case 4: case 8: case 301: case 304: case 308: {
      const std::size_t bytes = FileRowBytes(h, at.count);
      if (plain) {
        std::memcpy(out, dib, bytes);
        return;
      }
      std::memset(out, 0, bytes);
      for (std::int64_t i = 0; i < at.count; ++i) SetIndex(out, i, depth, GetIndex(dib, at.x0 + i * at.dx, depth));
      return;
    }
    case 16:
      for (std::int64_t i = 0; i < at.count; ++i) out[2 * i] = dib[at.x0 + i * at.dx], out[2 * i + 1] = 0;
      return;
    case 208:
      for (std::int64_t i = 0; i < at.count; ++i, out += 3) {
        const std::uint8_t* p = dib + (at.x0 + i * at.dx) * 3;
        out[0] = inv[p[2]], out[1] = inv[p[1]], out[2] = inv[p[0]];
      }
      return;
    case 216:
      for (std::int64_t i = 0; i < at.count; ++i, out += 6) {
        const std::uint8_t* p = dib + (at.x0 + i * at.dx) * 3;
        out[0] = inv[p[2]], out[2] = inv[p[1]], out[4] = inv[p[0]];
        out[1] = out[3] = out[5] = 0;
      }
      return;
    case 408:
      for (std::int64_t i = 0; i < at.count; ++i) {
        const std::int64_t x = at.x0 + i * at.dx;
        out[2 * i] = dib[x], out[2 * i + 1] = alpha[x];
      }
      return;
    case 416:
      for (std::int64_t i = 0; i < at.count; ++i, out += 4) {
        const std::int64_t x = at.x0 + i * at.dx;
        out[0] = dib[x], out[2] = alpha[x], out[1] = out[3] = 0;
      }
      return;
    case 608:
      for (std::int64_t i = 0; i < at.count; ++i, out += 4) {
        const std::int64_t x = at.x0 + i * at.dx;
        const std::uint8_t* p = dib + x * 3;
        out[0] = inv[p[2]], out[1] = inv[p[1]], out[2] = inv[p[0]], out[3] = alpha[x];
      }
      return;
    case 616:
      for (std::int64_t i = 0; i < at.count; ++i, out += 8) {
        const std::int64_t x = at.x0 + i * at.dx;
        const std::uint8_t* p = dib + x * 3;
        out[0] = inv[p[2]], out[2] = inv[p[1]], out[4] = inv[p[0]], out[6] = alpha[x];
        out[1] = out[3] = out[5] = out[7] = 0;
      }
      return;
  }
}

// The row filter the writer chooses: the one whose output repeats bytes most often.
// rows[f] is the row as filter f makes it (rows[pfNone] the raw row).
int ChooseFilter(std::uint8_t set, const std::uint8_t* const rows[5], std::size_t n) {
  if ((set & ~FilterBit(pfNone)) == 0) return pfNone;
  int best = pfNone;
  std::int64_t bestCount = 0;
  for (int f = pfNone; f <= pfPaeth; ++f) {
    if (!(set & (1 << f))) continue;
    if (set == (1 << f)) return f;
    const std::uint8_t* row = rows[f];
    std::int64_t count = 0;
    for (std::size_t i = 2; i < n; ++i) count += row[i] == row[i - 1] || row[i] == row[i - 2];
    if (count > bestCount) bestCount = count, best = f;
  }
  return best;
}

// Where the filter takes the raw file bytes of the row at a place from.
using TRowSource = std::function<void(const TRowPlace& at, std::uint8_t* out)>;

// Makes the filtered file rows of a picture one after the other: each row's filter byte and
// its bytes as the chosen filter makes them from the row and the one before it.
class TRowFilter {
 public:
  // Rows of the header's type whose raw bytes come from source.
  TRowFilter(const TChunkIHDR& h, std::uint8_t filters, TRowSource source)
      : h_(h),
        source_(std::move(source)),
        offset_(FilterOffset(h_)),
        set_(filters & 0x1F),
        raw_(FileRowBytes(h_, h_.Width)),
        previous_(raw_.size()),
        filtered_(5) {
    for (int f = pfSub; f <= pfPaeth; ++f)
      if (set_ & (1 << f)) filtered_[f].resize(raw_.size());
  }
  // The rows of the picture's own storage.
  explicit TRowFilter(const TPngPicture& picture)
      : TRowFilter(picture.Header(), picture.WriteFilters, [&picture](const TRowPlace& at, std::uint8_t* out) {
          FetchRow(picture.Header(), picture.InverseGammaLut, out, at);
        }) {}

  // Makes `at` the row before the next one, as when starting inside a pass.
  void Follow(const TRowPlace& at) { source_(at, previous_.data()); }

  // Writes the row at `at` (fresh at the start of a pass) to out: FileRowBytes + 1 bytes.
  void Write(const TRowPlace& at, bool fresh, std::uint8_t* out) {
    const std::size_t n = FileRowBytes(h_, at.count);
    if (fresh) std::fill(previous_.begin(), previous_.end(), 0);
    source_(at, raw_.data());
    const std::uint8_t* rows[5] = {raw_.data()};
    for (int f = pfSub; f <= pfPaeth; ++f) {
      if (filtered_[f].empty()) continue;
      ApplyFilter(f, raw_.data(), previous_.data(), filtered_[f].data(), n, offset_);
      rows[f] = filtered_[f].data();
    }
    const int filter = ChooseFilter(set_, rows, n);
    out[0] = static_cast<std::uint8_t>(filter);
    std::memcpy(out + 1, rows[filter], n);
    std::swap(raw_, previous_);
  }

 private:
  const TChunkIHDR& h_;
  const TRowSource source_;
  const int offset_;
  const std::uint8_t set_;
  // The row, the one before it, and each chosen filter's output.
  std::vector<std::uint8_t> raw_, previous_;
  std::vector<std::vector<std::uint8_t>> filtered_;
};

// The filtered rows of an interlaced picture, one after the other, pass by pass.
std::string InterlacedRows(const TPngPicture& picture) {
  const TChunkIHDR& h = picture.Header();
  std::size_t size = 0;
  ForEachRow(h, true, [&](const TRowPlace& at, bool) { size += FileRowBytes(h, at.count) + 1; });
  std::string rows(size, '\0');
  auto* out = reinterpret_cast<std::uint8_t*>(rows.data());
  TRowFilter filter(picture);
  ForEachRow(h, true, [&](const TRowPlace& at, bool fresh) {
    ThrowIfStopped();
    filter.Write(at, fresh, out);
    out += FileRowBytes(h, at.count) + 1;
  });
  return rows;
}

// What zlib is told of rows made with the filters: rows that go out unfiltered hold plain
// samples.
TDeflateInput RowsInput(std::uint8_t filters) {
  return (filters & ~FilterBit(pfNone)) != 0 ? TDeflateInput::Filtered : TDeflateInput::General;
}

// Writes the bytes first .. last of the filtered rows of a picture of the header's size
// without interlacing: the rows they fall in, filtered from the row before the first.
void MakeFilteredBytes(const TChunkIHDR& h, TRowFilter& filter, std::size_t first, std::size_t last,
                       std::uint8_t* into) {
  const std::size_t rowBytes = FileRowBytes(h, h.Width) + 1;
  auto place = [&](std::size_t y) { return TRowPlace{h.Width, 0, 1, static_cast<std::int64_t>(y)}; };
  std::vector<std::uint8_t> row(rowBytes);
  const std::size_t top = first / rowBytes;
  if (top > 0) filter.Follow(place(top - 1));
  for (std::size_t y = top, at = first; at < last; ++y) {
    filter.Write(place(y), y == 0, row.data());
    const std::size_t end = std::min(last, (y + 1) * rowBytes);
    std::memcpy(into, row.data() + (at - y * rowBytes), end - at);
    into += end - at;
    at = end;
  }
}

// The filtered rows of a picture of the header's size without interlacing, deflated side by
// side on the shared threads; each block's rows come from a filter that makeFilter gives.
std::string DeflateRows(const TChunkIHDR& h, int level, std::uint8_t filters,
                        const std::function<TRowFilter()>& makeFilter) {
  const std::size_t size = (FileRowBytes(h, h.Width) + 1) * static_cast<std::size_t>(h.Height);
  std::string compressed;
  const bool ok = DeflateMadeInput(
      size, std::min(level, 9),
      [&](std::size_t first, std::size_t last, std::uint8_t* into) {
        TRowFilter filter = makeFilter();
        MakeFilteredBytes(h, filter, first, last, into);
      },
      compressed, RowsInput(filters));
  if (!ok) throw EPNGZLIBError(Z_MEM_ERROR);
  return compressed;
}

// The raw file bytes of rows of an 8-bit RGB picture, from a Format_RGB32 bitmap.
void FetchRgb32Row(const QImage& rgb32, const TRowPlace& at, std::uint8_t* out) {
  const auto* pixels = reinterpret_cast<const QRgb*>(rgb32.constScanLine(static_cast<int>(at.y)));
  for (std::int64_t i = 0; i < at.count; ++i, out += 3) {
    const QRgb pixel = pixels[at.x0 + i * at.dx];
    out[0] = static_cast<std::uint8_t>(qRed(pixel));
    out[1] = static_cast<std::uint8_t>(qGreen(pixel));
    out[2] = static_cast<std::uint8_t>(qBlue(pixel));
  }
}

}  // namespace

void WritePng(TPngPicture& picture, std::string& out) {
  out.append(reinterpret_cast<const char*>(kSignature), 8);
  for (int i = 0; i < picture.Chunks().Count(); ++i) picture.Chunks().Item(i)->SaveToStream(out);
}

void WriteImageData(const TPngPicture& picture, std::string& out) {
  const std::string compressed = DeflateImageData(picture);
  const std::size_t limit = static_cast<std::size_t>(picture.IdatLimit());
  const auto* data = reinterpret_cast<const std::uint8_t*>(compressed.data());
  for (std::size_t start = 0; start < compressed.size(); start += limit)
    AppendChunk(out, "IDAT", data + start, std::min(limit, compressed.size() - start));
}

std::string DeflateImageData(const TPngPicture& picture) {
  if (picture.Interlacing != 1)
    return DeflateRows(picture.Header(), picture.DeflateLevel, picture.WriteFilters,
                       [&picture] { return TRowFilter(picture); });
  const std::string rows = InterlacedRows(picture);
  std::string compressed;
  if (!DeflateBuffer(rows.data(), rows.size(), std::min<int>(picture.DeflateLevel, 9), compressed,
                    RowsInput(picture.WriteFilters)))
    throw EPNGZLIBError(Z_MEM_ERROR);
  return compressed;
}

std::string DeflatedRgbImageData(const QImage& bitmap, std::uint8_t filters, int level) {
  if (bitmap.isNull()) throw EPNGInvalidNewSize();
  const QImage rgb32 = bitmap.convertToFormat(QImage::Format_RGB32);
  if (rgb32.isNull()) throw std::bad_alloc();
  // A header of the picture's type and size, without pixel storage: the rows come from the bitmap.
  TPngPicture owner;
  TChunkIHDR h(owner);
  h.Width = static_cast<std::uint32_t>(rgb32.width());
  h.Height = static_cast<std::uint32_t>(rgb32.height());
  h.BitDepth = 8;
  h.ColorType = 2;
  const TRowSource fromBitmap = [&rgb32](const TRowPlace& at, std::uint8_t* out) { FetchRgb32Row(rgb32, at, out); };
  return DeflateRows(h, level, filters, [&] { return TRowFilter(h, filters, fromBitmap); });
}

}  // namespace ravelo
