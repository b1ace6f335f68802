/*
 * Holds a picture as a list of chunks, fills it from PNG bytes, a bitmap or another picture, and
 * gives it back as PNG bytes, a QImage or single pixels. Loads and copies build a second picture
 * first and take over its contents through Swap, so an error while building leaves the old picture
 * in place. Pixel work goes through the header chunk, which holds the size, depth, colour table
 * and sample memory. Table entries are 0x00RRGGBB while callers pass and get 0x00BBGGRR, so SwapRB
 * stands between the two. Larger jobs run in bands of whole rows that share no output bytes.
 */
#include "imaging/Pngcodec.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <unordered_map>

#include <QClipboard>
#include <QGuiApplication>
#include <QPainter>

#include "foundation/ThreadPool.h"
#include "imaging/Graphicfiles.h"
#include "imaging/Pnglayout.h"
#include "imaging/Pngreader.h"
#include "imaging/Pngwriter.h"
#include "imaging/Rawrgb.h"

namespace ravelo {

namespace {

// 0x00RRGGBB table entries and 0x00BBGGRR colour values.
std::uint32_t SwapRB(std::uint32_t c) { return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF); }

// Takes the entry with the smallest squared distance over the three channels; both sides must be
// in table order, so callers holding a 0x00BBGGRR value swap it first. With entries 000000 and
// FFFFFF, the colour 808080 is 3 * 128 * 128 = 49152 from the first and 3 * 127 * 127 = 48387 from
// the second, so index 1 wins. On a tie the lower index stays, and an empty table gives 0.
int NearestIndex(const std::vector<std::uint32_t>& table, std::uint32_t rgb) {
  int best = 0;
  std::int64_t bestDistance = INT64_MAX;
  for (std::size_t i = 0; i < table.size(); ++i) {
    const int dr = int(table[i] >> 16 & 0xFF) - int(rgb >> 16 & 0xFF);
    const int dg = int(table[i] >> 8 & 0xFF) - int(rgb >> 8 & 0xFF);
    const int db = int(table[i] & 0xFF) - int(rgb & 0xFF);
    const std::int64_t d = dr * dr + dg * dg + db * db;
    if (d < bestDistance) bestDistance = d, best = static_cast<int>(i);
  }
  return best;
}

}  // namespace

// Clear is needed even for a new picture: the gamma tables start out as zeros, which would turn
// each sample looked up in them into 0.
TPngPicture::TPngPicture() : chunks_(*this) { Clear(); }

TPngPicture::~TPngPicture() = default;

// Leaves Interlacing and the writer's settings as they are; just the chunks and the gamma tables
// are reset.
void TPngPicture::Clear() {
  chunks_.Clear();
  for (int i = 0; i < 256; ++i) GammaLut[i] = InverseGammaLut[i] = static_cast<std::uint8_t>(i);
}

// Exchanges what belongs to the picture itself. WriteFilters, DeflateLevel, idatLimit_ and
// Building stay where they are, so a load keeps the writer settings chosen for this object.
void TPngPicture::Swap(TPngPicture& other) {
  std::swap(chunks_.items_, other.chunks_.items_);
  // The chunks still name the picture they came from. Callers pass a temporary that is destroyed
  // soon after, so without this step the chunks taken over would refer to a dead owner.
  for (auto* list : {&chunks_, &other.chunks_})
    for (int i = 0; i < list->Count(); ++i) list->Item(i)->owner_ = list == &chunks_ ? this : &other;
  std::swap(GammaLut, other.GammaLut);
  std::swap(InverseGammaLut, other.InverseGammaLut);
  std::swap(Interlacing, other.Interlacing);
}

int TPngPicture::Width() const { return HeaderPresent() ? static_cast<int>(Header().Width) : 0; }
int TPngPicture::Height() const { return HeaderPresent() ? static_cast<int>(Header().Height) : 0; }

// dynamic_cast gives null both for a null item and for a chunk of another class, so either counts
// as no header.
bool TPngPicture::HeaderPresent() const { return dynamic_cast<TChunkIHDR*>(chunks_.Item(0)) != nullptr; }

TChunkIHDR& TPngPicture::Header() const {
  auto* header = dynamic_cast<TChunkIHDR*>(chunks_.Item(0));
  if (!header) throw EPNGHeaderNotPresent();
  return *header;
}

void TPngPicture::LoadFromMemory(std::string_view bytes) {
  TPngPicture fresh;
  // Swap exchanges Interlacing too, so the present value goes in first and survives unless ReadPng
  // sets another.
  fresh.Interlacing = Interlacing;
  ReadPng(bytes, fresh);
  Swap(fresh);
}

void TPngPicture::LoadFromFile(const std::string& fileName) {
  LoadFromMemory(ReadPictureFile(fileName));
}

void TPngPicture::SaveToStream(std::string& out) { WritePng(*this, out); }

// The whole file is encoded in memory before the disk is touched, so an encoding error leaves an
// existing file alone.
void TPngPicture::SaveToFile(const std::string& fileName) {
  std::string bytes;
  SaveToStream(bytes);
  WritePictureFile(fileName, bytes);
}

std::string TPngPicture::DeflatedImageData() const { return DeflateImageData(*this); }

// Building is true just while the chunks are added. The order of the calls is not the order of the
// list: IEND is added first, yet IHDR has to end up as item 0, where Header looks for it.
std::unique_ptr<TPngPicture> TPngPicture::CreateBlank(int colorType, int bitDepth, int width, int height) {
  if (!ValidType(colorType, bitDepth)) throw EPNGInvalidSpec();
  if (width < 1 || height < 1 || width > 65535 || height > 65535) throw EPNGInvalidNewSize();
  auto picture = std::make_unique<TPngPicture>();
  picture->Building = true;
  picture->chunks_.AddChunk<TChunkIEND>();
  TChunkIHDR& header = picture->chunks_.AddChunk<TChunkIHDR>();
  header.ColorType = static_cast<std::uint8_t>(colorType);
  // Two-bit samples are held as four-bit ones, so a blank palette picture asked for with depth 2
  // gets BitDepth 4 and a palette of 1 << 4 = 16 entries.
  header.BitDepth = static_cast<std::uint8_t>(bitDepth == 2 ? 4 : bitDepth);
  header.Width = static_cast<std::uint32_t>(width);
  header.Height = static_cast<std::uint32_t>(height);
  // Must follow the four assignments above, since the sample memory depends on type, depth and
  // size.
  header.PrepareImageData();
  if (colorType == 3) picture->chunks_.AddChunk<TChunkPLTE>().Count = 1 << header.BitDepth;
  picture->chunks_.AddChunk<TChunkIDAT>();
  picture->Building = false;
  return picture;
}

// Types 4 and 6 carry an alpha channel and so are partial whatever chunks exist. For a palette the
// tRNS chunk itself tells whether it holds plain on/off transparency; for grey and RGB the chunk
// names one colour, hence ptmBit. Throws when there is no header.
TPNGTransparencyMode TPngPicture::TransparencyMode() const {
  const TChunkIHDR& h = Header();
  const auto* trns = chunks_.FindByClass<TChunktRNS>();
  switch (h.ColorType) {
    case 4: case 6: return ptmPartial;
    case 3: return !trns ? ptmNone : trns->BitTransparency ? ptmBit : ptmPartial;
    default: return trns ? ptmBit : ptmNone;
  }
}

// A result of 0 can also mean black, so a caller who needs to know whether a transparent colour
// exists must ask TransparencyMode.
std::uint32_t TPngPicture::TransparentColor() const {
  const auto* trns = chunks_.FindByClass<TChunktRNS>();
  if (!trns || !HeaderPresent()) return 0;
  const TChunkIHDR& h = Header();
  const auto& d = trns->Data();
  // Each sample takes two bytes, high byte first, and at is the offset of the first. The bytes {0,
  // 200} give 200 at depth 8, and {200, 17} give 200 at depth 16. Data too short for the sample
  // reads as 0.
  auto sample = [&](std::size_t at) -> int {
    if (at + 1 >= d.size()) return 0;
    // 16-bit pictures hold the high byte of each sample, the others the low byte.
    return h.BitDepth == 16 ? d[at] : d[at + 1];
  };
  switch (h.ColorType) {
    case 0: {
      // Two-bit levels sit in the table at four-bit positions: 0, 1, 2, 3 become 0, 5, 10, 15, so
      // file level 2 is looked up at index 10.
      const int level = h.BitDepth == 2 ? sample(0) * 5 : sample(0);
      return SwapRB(std::size_t(level) < h.ColorTable.size() ? h.ColorTable[level] : 0);
    }
    // The chunk holds red, green, blue at offsets 0, 2 and 4; blue goes to the top byte. The
    // samples pass through GammaLut so that they can be compared with displayed pixels, as ToImage
    // does.
    case 2: return std::uint32_t(GammaLut[sample(4)]) << 16 | std::uint32_t(GammaLut[sample(2)]) << 8 | GammaLut[sample(0)];
    case 3:
      // The first fully transparent entry stands for the picture; later ones are not reported.
      for (std::size_t i = 0; i < d.size(); ++i)
        if (trns->PaletteValues[i] == 0) return SwapRB(i < h.ColorTable.size() ? h.ColorTable[i] : 0);
      return 0;
    default: return 0;
  }
}

void TPngPicture::Assign(const TPngPicture* source) {
  if (source == this) return;
  if (!source) {
    Clear();
    return;
  }
  TPngPicture fresh;
  // Set while existing chunks are copied in one by one, as CreateBlank does while adding its own.
  // Each copy is made by name with fresh as its owner and then filled from the source chunk.
  fresh.Building = true;
  for (int i = 0; i < source->chunks_.Count(); ++i) {
    const TChunk& from = *source->chunks_.Item(i);
    std::unique_ptr<TChunk> chunk = CreateChunk(fresh, from.Name());
    chunk->Assign(from);
    fresh.chunks_.Add(std::move(chunk));
  }
  // Swap does not carry the writer's settings, so they are copied straight into this picture, and
  // only after the chunk copies have succeeded. Interlacing is the exception: it also has to go
  // into fresh, or Swap would bring back the default 0.
  Interlacing = source->Interlacing;
  idatLimit_ = source->idatLimit_;
  DeflateLevel = source->DeflateLevel;
  WriteFilters = source->WriteFilters;
  fresh.Interlacing = Interlacing;
  Swap(fresh);
}

void TPngPicture::AssignHandle(const QImage& bitmap, bool transparent, std::uint32_t transparentColor) {
  const bool mono = bitmap.format() == QImage::Format_Mono || bitmap.format() == QImage::Format_MonoLSB;
  const bool indexed = mono || bitmap.format() == QImage::Format_Indexed8;
  const int bits = mono ? 1 : 8;
  if (bitmap.isNull()) throw EPNGInvalidNewSize();
  const int saved = Interlacing;
  auto fresh = CreateBlank(indexed ? 3 : 2, bits, bitmap.width(), bitmap.height());
  fresh->Interlacing = static_cast<std::uint8_t>(saved);
  TChunkIHDR& h = fresh->Header();
  if (indexed) {
    // One-bit rows in this codec have the leftmost pixel in the highest bit, like Format_Mono, so
    // an LSB bitmap is converted before its rows are copied byte for byte.
    const QImage source = mono ? bitmap.convertToFormat(QImage::Format_Mono) : bitmap;
    const QList<QRgb> table = source.colorTable();
    // The table gets its full 2 or 256 entries, black where the bitmap has none, so any index in
    // the copied rows has an entry. The alpha byte of QRgb is masked off because table entries
    // hold colour alone.
    h.ColorTable.assign(std::size_t{1} << bits, 0);
    for (int i = 0; i < table.size() && i < (1 << bits); ++i) h.ColorTable[i] = table[i] & 0xFFFFFF;
    // Just the used bytes of a row are copied, since the bitmap and the sample memory may pad
    // their rows differently.
    const std::size_t bytes = FileRowBytes(h, h.Width);
    for (int y = 0; y < source.height(); ++y)
      std::memcpy(h.PixelData.Data() + std::size_t(y) * h.RowStride, source.constScanLine(y), bytes);
  } else {
    CopyImageAsBgr(bitmap, h.PixelData.Data(), std::size_t(h.RowStride));
  }
  if (transparent) {
    fresh->Building = true;
    TChunktRNS& trns = fresh->chunks_.AddChunk<TChunktRNS>();
    fresh->Building = false;
    trns.BitTransparency = true;
    const std::uint8_t r = transparentColor & 0xFF, g = transparentColor >> 8 & 0xFF, b = transparentColor >> 16 & 0xFF;
    auto& d = trns.Data();
    if (indexed) {
      // Entries before the colour's first entry stay opaque; a colour the table does not
      // hold makes no entry transparent.
      const std::uint32_t rgb = std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | b;
      const auto found = std::find(h.ColorTable.begin(), h.ColorTable.end(), rgb);
      d.assign(found == h.ColorTable.end() ? 1 : found - h.ColorTable.begin() + 1, 255);
      if (found != h.ColorTable.end()) d.back() = 0;
    } else {
      // Three two-byte samples with a zero high byte, the layout TransparentColor reads back at
      // depth 8. For 0x00FF8040 this is {0, 0x40, 0, 0x80, 0, 0xFF}.
      d = {0, r, 0, g, 0, b};
    }
    trns.PaletteValues.fill(0);
    std::copy(d.begin(), d.end(), trns.PaletteValues.begin());
  }
  Swap(*fresh);
}

QImage TPngPicture::ToImage() const {
  if (!HeaderPresent()) return QImage();
  const TChunkIHDR& h = Header();
  const TPNGTransparencyMode mode = TransparencyMode();
  QImage image(int(h.Width), int(h.Height), mode == ptmNone ? QImage::Format_RGB32 : QImage::Format_ARGB32);
  if (image.isNull()) throw std::bad_alloc();
  const auto* trns = chunks_.FindByClass<TChunktRNS>();
  // A palette picture with a tRNS chunk takes alpha from its entry, so it is kept out of the
  // colour comparison even in ptmBit mode; otherwise an opaque entry of the same colour would
  // vanish too.
  const bool perIndex = h.ColorType == 3 && trns;
  const bool byColor = mode == ptmBit && !perIndex;
  const std::uint32_t transparentRgb = byColor ? SwapRB(TransparentColor()) : 0;
  // Rows in bands on the shared pool: a screenshot is two million pixels.
  auto* bits = image.bits();
  const std::size_t bytesPerLine = static_cast<std::size_t>(image.bytesPerLine());
  ForRowBands(static_cast<int>(h.Height), [&](int first, int last) {
    for (std::uint32_t y = static_cast<std::uint32_t>(first); y < static_cast<std::uint32_t>(last); ++y) {
      const std::uint8_t* row = h.PixelData.Data() + std::size_t(y) * h.RowStride;
      const std::uint8_t* alpha = h.AlphaPlane.Size() ? h.AlphaPlane.Data() + std::size_t(y) * h.Width : nullptr;
      auto* out = reinterpret_cast<QRgb*>(bits + y * bytesPerLine);
      for (std::uint32_t x = 0; x < h.Width; ++x) {
        std::uint32_t rgb;
        std::uint32_t a = 255;
        if (h.DibBits == 24) {
          const std::uint8_t* p = row + 3 * x;
          rgb = std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
        } else {
          const int index = GetIndex(row, x, h.DibBits);
          rgb = std::size_t(index) < h.ColorTable.size() ? h.ColorTable[index] : 0;
          if (perIndex) a = trns->PaletteValues[index];
        }
        // The alpha plane has one byte per pixel and no row padding, unlike the colour rows. The
        // colour match comes last and overrides the alpha found before it.
        if (alpha) a = alpha[x];
        if (byColor && rgb == transparentRgb) a = 0;
        out[x] = a << 24 | rgb;
      }
    }
  }, 64);
  return image;
}

void TPngPicture::AssignTo(QImage& bitmap) const {
  const TChunkIHDR& h = Header();
  // Grey of up to 4 bits has a table as well and can go out as indexes; with any transparency the
  // picture must be blended over white instead.
  const bool keepIndexes =
      TransparencyMode() == ptmNone && (h.ColorType == 3 || (h.ColorType == 0 && h.BitDepth <= 4));
  if (keepIndexes) {
    QImage image(int(h.Width), int(h.Height), h.DibBits == 1 ? QImage::Format_Mono : QImage::Format_Indexed8);
    if (image.isNull()) throw std::bad_alloc();
    QList<QRgb> table;
    for (std::size_t i = 0; i < h.ColorTable.size() && i < (std::size_t{1} << h.DibBits); ++i)
      table.append(0xFF000000u | h.ColorTable[i]);
    image.setColorTable(table);
    for (std::uint32_t y = 0; y < h.Height; ++y) {
      const std::uint8_t* row = h.PixelData.Data() + std::size_t(y) * h.RowStride;
      std::uint8_t* out = image.scanLine(int(y));
      if (h.DibBits != 4) {
        std::memcpy(out, row, FileRowBytes(h, h.Width));
        continue;
      }
      // QImage has no four-bit format, so each packed index is widened to a byte of its own.
      for (std::uint32_t x = 0; x < h.Width; ++x) out[x] = std::uint8_t(GetIndex(row, x, 4));
    }
    bitmap = image;
    return;
  }
  // Drawn over the fresh bitmap's white.
  QImage image(int(h.Width), int(h.Height), QImage::Format_RGB32);
  if (image.isNull()) throw std::bad_alloc();
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    painter.drawImage(0, 0, ToImage());
  }
  bitmap = image;
}

// A picture of type 4 or 6 keeps the alpha it has, but a palette picture with a tRNS chunk is
// reset to opaque on each call.
void TPngPicture::CreateAlpha() {
  TChunkIHDR& h = Header();
  if (h.ColorType == 3) {
    TChunktRNS* trns = chunks_.FindByClass<TChunktRNS>();
    if (!trns) trns = &chunks_.AddChunk<TChunktRNS>();
    trns->PaletteValues.fill(255);
    trns->Data().assign(std::size_t{1} << h.BitDepth, 255);
    trns->BitTransparency = false;
    return;
  }
  if (h.ColorType != 0 && h.ColorType != 2) return;
  if (h.ColorType == 0 && h.BitDepth < 8) {
    // Grey with alpha exists only with 8 or 16 bits: the levels become 8-bit samples.
    TPixelMemory wide(std::size_t(((std::int64_t{8} * h.Width + 31) >> 5) * 4) * h.Height);
    const int wideStride = static_cast<int>(wide.Size() / h.Height);
    for (std::uint32_t y = 0; y < h.Height; ++y)
      for (std::uint32_t x = 0; x < h.Width; ++x) {
        const int index = GetIndex(h.PixelData.Data() + std::size_t(y) * h.RowStride, x, h.DibBits);
        // The table holds displayed greys with equal channels, so its low byte is the sample. A
        // row of 10 pixels takes ((80 + 31) >> 5) * 4 = 12 bytes. Depth, stride and memory change
        // only after the loop, which still reads the old packed rows through them.
        wide.Data()[std::size_t(y) * wideStride + x] = static_cast<std::uint8_t>(h.ColorTable[index] & 0xFF);
      }
    h.BitDepth = 8;
    h.DibBits = 8;
    h.RowStride = wideStride;
    h.PixelData = std::move(wide);
    h.ColorTable = GreyPalette(256, GammaLut);
  }
  h.ColorType = h.ColorType == 0 ? 4 : 6;
  h.AlphaPlane = TPixelMemory(std::size_t{h.Width} * h.Height);
  std::uint8_t* const alpha = h.AlphaPlane.Data();
  const std::size_t width = h.Width;
  ForRowBands(
      static_cast<int>(h.Height),
      [&](int first, int last) { std::memset(alpha + first * width, 255, (last - first) * width); }, 256);
}

std::uint8_t* TPngPicture::AlphaScanline(int y) const {
  const TChunkIHDR& h = Header();
  return h.AlphaPlane.Size() ? h.AlphaPlane.Data() + std::size_t(y) * h.Width : nullptr;
}

std::uint8_t* TPngPicture::Scanline(int y) const {
  const TChunkIHDR& h = Header();
  return h.PixelData.Data() + std::size_t(y) * h.RowStride;
}

std::uint32_t TPngPicture::GetPixels(int x, int y) const {
  if (!HeaderPresent() || x < 0 || y < 0 || x >= Width() || y >= Height()) return 0;
  const TChunkIHDR& h = Header();
  const std::uint8_t* row = Scanline(y);
  switch (h.ColorType) {
    case 0: {
      const int index = GetIndex(row, x, h.DibBits);
      // Spreads an index over 0 to 255. With 4 bits it is multiplied by 17, so 5 gives 85 and 15
      // gives 255; with 8 bits the factor is 257 and the mask returns the index itself.
      const std::uint32_t v = h.BitDepth == 1 ? GammaLut[index ? 255 : 0] : GammaLut[(index * ((1 << h.DibBits) + 1)) & 255];
      return v << 16 | v << 8 | v;
    }
    case 3: {
      const int index = GetIndex(row, x, h.DibBits);
      return SwapRB(std::size_t(index) < h.ColorTable.size() ? h.ColorTable[index] : 0);
    }
    case 4: return std::uint32_t(row[x]) << 16 | std::uint32_t(row[x]) << 8 | row[x];
    default: return std::uint32_t(row[3 * x]) << 16 | std::uint32_t(row[3 * x + 1]) << 8 | row[3 * x + 2];
  }
}

void TPngPicture::SetPixels(int x, int y, std::uint32_t color) {
  if (!HeaderPresent() || x < 0 || y < 0 || x >= Width() || y >= Height()) return;
  TChunkIHDR& h = Header();
  std::uint8_t* row = Scanline(y);
  switch (h.ColorType) {
    case 0: case 3: SetIndex(row, x, h.DibBits, NearestIndex(h.ColorTable, SwapRB(color))); return;
    // Grey with alpha takes the red byte of the colour as its level; the alpha plane is left
    // alone.
    case 4: row[x] = color & 0xFF; return;
    default:
      row[3 * x] = color >> 16 & 0xFF, row[3 * x + 1] = color >> 8 & 0xFF, row[3 * x + 2] = color & 0xFF;
  }
}

void TPngPicture::Resize(int width, int height) {
  // Checked before the header, so SetWidth or SetHeight on an empty picture, where the other side
  // is 0, raises this error and not EPNGHeaderNotPresent.
  if (width < 1 || height < 1 || width > 65535 || height > 65535) throw EPNGInvalidNewSize();
  TChunkIHDR& h = Header();
  // Rows are padded to 4 bytes: 10 pixels of 24 bits need 30 bytes and get ((240 + 31) >> 5) * 4 =
  // 32. The 64-bit operand keeps the product from overflowing an int.
  const std::int64_t stride = ((std::int64_t{h.DibBits} * width + 31) >> 5) * 4;
  const std::size_t keepRows = std::min<std::uint32_t>(height, h.Height);
  const std::size_t keepBytes = std::min<std::int64_t>(stride, h.RowStride);
  const std::size_t keepAlpha = std::min<std::uint32_t>(width, h.Width);
  auto cut = [&](const TPixelMemory& old, std::size_t oldRow, std::size_t newRow, std::size_t keep, int fill) {
    TPixelMemory fresh(newRow * height);
    if (fill) std::memset(fresh.Data(), fill, fresh.Size());
    for (std::size_t y = 0; y < keepRows; ++y) std::memcpy(fresh.Data() + y * newRow, old.Data() + y * oldRow, keep);
    return fresh;
  };
  // All new planes are cut with the old width and stride before the header is touched, so a failed
  // allocation leaves the picture whole. Low bytes share the stride of the colour rows, while
  // alpha rows are exactly one width long.
  TPixelMemory pixels = cut(h.PixelData, h.RowStride, stride, keepBytes, 0);
  TPixelMemory alpha = h.AlphaPlane.Size() ? cut(h.AlphaPlane, h.Width, width, keepAlpha, 255) : TPixelMemory();
  TPixelMemory low = h.LowBytes.Size() ? cut(h.LowBytes, h.RowStride, stride, keepBytes, 0) : TPixelMemory();
  h.PixelData = std::move(pixels);
  h.AlphaPlane = std::move(alpha);
  h.LowBytes = std::move(low);
  h.Width = static_cast<std::uint32_t>(width);
  h.Height = static_cast<std::uint32_t>(height);
  h.RowStride = static_cast<int>(stride);
}

void TPngPicture::Draw(QPainter& painter, const QRect& rect) const {
  // A rectangle dragged right to left or upwards has a negative size; normalizing makes it
  // drawable. Smoothing is off, so enlarged pixels keep hard edges, and save and restore keep that
  // hint from the caller's later drawing.
  const QRect target = rect.normalized();
  if (!HeaderPresent() || target.isEmpty()) return;
  painter.save();
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter.drawImage(target, ToImage());
  painter.restore();
}

void TPngPicture::PaintCanvas(const std::function<void(QPainter&)>& paint) {
  TChunkIHDR& h = Header();
  if (h.DibBits == 24) {
    // The image wraps the picture's own memory, so painting changes the samples directly with no
    // copy back. Indexed and grey pictures take the longer way below.
    QImage image(h.PixelData.Data(), int(h.Width), int(h.Height), h.RowStride, QImage::Format_BGR888);
    QPainter painter(&image);
    paint(painter);
    return;
  }
  QImage image(int(h.Width), int(h.Height), QImage::Format_RGB32);
  if (image.isNull()) throw std::bad_alloc();
  // The rows to colours and back in bands side by side: a mask is the size of a capture.
  constexpr int kBand = 256;
  ForRowBands(
      static_cast<int>(h.Height),
      [&](int first, int last) {
        for (int y = first; y < last; ++y) {
          auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
          const std::uint8_t* row = Scanline(y);
          for (std::uint32_t x = 0; x < h.Width; ++x) {
            const int index = GetIndex(row, x, h.DibBits);
            line[x] = 0xFF000000u | (std::size_t(index) < h.ColorTable.size() ? h.ColorTable[index] : 0);
          }
        }
      },
      kBand);
  {
    // The painter must be finished before the rows are read back, hence the block. If paint
    // throws, the indexes are still untouched.
    QPainter painter(&image);
    paint(painter);
  }
  ForRowBands(
      static_cast<int>(h.Height),
      [&](int first, int last) {
        // Each band remembers the colours it has matched, so NearestIndex runs once per distinct
        // colour and the threads need no lock. A pixel left unpainted matches at distance 0, and
        // of two equal table entries the lower index is written.
        std::unordered_map<std::uint32_t, int> nearest;
        for (int y = first; y < last; ++y) {
          const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
          std::uint8_t* row = Scanline(y);
          for (std::uint32_t x = 0; x < h.Width; ++x) {
            const std::uint32_t rgb = line[x] & 0xFFFFFF;
            auto found = nearest.find(rgb);
            if (found == nearest.end()) found = nearest.emplace(rgb, NearestIndex(h.ColorTable, rgb)).first;
            SetIndex(row, x, h.DibBits, found->second);
          }
        }
      },
      kBand);
}

void TPngPicture::SaveToClipboardFormat() const {
  QImage image;
  // Going through AssignTo flattens transparency onto white before the image reaches the
  // clipboard.
  AssignTo(image);
  QGuiApplication::clipboard()->setImage(image);
}

void TPngPicture::LoadFromClipboardFormat() {
  const QImage image = QGuiApplication::clipboard()->image();
  // Raised before AssignHandle, so a clipboard without an image leaves the picture as it was.
  if (image.isNull()) throw EPNGNoImageData();
  AssignHandle(image, false);
}

}  // namespace ravelo
