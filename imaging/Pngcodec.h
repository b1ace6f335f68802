#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <QImage>

#include "imaging/Pngchunks.h"

class QPainter;
class QRect;

// TPngPicture: our PNG codec. The picture is held as the ordered list of its chunks, as in
// the file; the header chunk owns the pixel storage: colour samples (or palette indexes) in
// rows of 1, 4, 8 or 24 bits, a separate 8-bit alpha plane for the colour types with alpha,
// and the low bytes of 16-bit samples. Unknown ancillary chunks are kept and written back.
// Memory rows run from the top of the picture; Scanline(0) and AlphaScanline(0) are the top.
// Colours given and returned are 0x00BBGGRR values.
// The chunk classes are in Pngchunks, the decoding of files in Pngreader and the encoding in
// Pngwriter.
namespace ravelo {

enum TPNGTransparencyMode { ptmNone, ptmBit, ptmPartial };

// Row filters, as bits of TPngPicture::WriteFilters.
enum TFilter : std::uint8_t { pfNone = 0, pfSub = 1, pfUp = 2, pfAverage = 3, pfPaeth = 4 };
constexpr std::uint8_t FilterBit(TFilter filter) { return std::uint8_t(1u << filter); }

class TPngPicture {
 public:
  TPngPicture();
  ~TPngPicture();
  TPngPicture(const TPngPicture&) = delete;
  TPngPicture& operator=(const TPngPicture&) = delete;

  // A blank picture of the type (IHDR, [PLTE], IDAT, IEND; samples and alpha 0).
  // EPNGInvalidSpec for a colour type and bit depth the format does not combine.
  static std::unique_ptr<TPngPicture> CreateBlank(int colorType, int bitDepth, int width, int height);

  // Reading. A failed load raises and leaves the picture as it was.
  void LoadFromMemory(std::string_view bytes);
  // EFileError when the file cannot be read.
  void LoadFromFile(const std::string& fileName);
  // Writing: the signature and every chunk in list order.
  void SaveToStream(std::string& out);
  // Through a temporary file renamed over fileName; EFileError on failure.
  void SaveToFile(const std::string& fileName);
  // The image data as one zlib stream, as the IDAT chunks of a written file hold it together.
  std::string DeflatedImageData() const;

  bool Empty() const { return chunks_.Count() == 0; }
  int Width() const;
  int Height() const;
  // The first chunk as the header; EPNGHeaderNotPresent when there is none.
  TChunkIHDR& Header() const;
  bool HeaderPresent() const;
  TPNGList& Chunks() { return chunks_; }
  const TPNGList& Chunks() const { return chunks_; }

  TPNGTransparencyMode TransparencyMode() const;
  bool Transparent() const { return TransparencyMode() != ptmNone; }
  // The colour of the tRNS chunk, 0 without one.
  std::uint32_t TransparentColor() const;

  // Copies another picture (null clears this one).
  void Assign(const TPngPicture* source);
  // Becomes a copy of a bitmap: palette images (1 and 8 bits) keep their indexes and
  // colours, any other becomes 8-bit RGB without alpha; transparent marks one colour.
  void AssignHandle(const QImage& bitmap, bool transparent = false, std::uint32_t transparentColor = 0);
  // The picture as a bitmap of its size: palette pictures without transparency keep their
  // indexes (Format_Mono, Format_Indexed8), every other becomes Format_RGB32 with the picture
  // drawn over white.
  void AssignTo(QImage& bitmap) const;
  // The picture with its transparency: Format_ARGB32 (not premultiplied) when transparent,
  // else Format_RGB32. A null image when empty.
  QImage ToImage() const;

  // Gives a picture without alpha an alpha plane of 255, or a palette picture a tRNS chunk
  // of opaque entries.
  void CreateAlpha();
  // Row y (0 = top) of the alpha plane; null for pictures without one.
  std::uint8_t* AlphaScanline(int y) const;
  // Row y (0 = top) of the colour samples: 3 bytes blue, green, red for RGB pictures, one
  // byte for grey with alpha, packed indexes for grey and palette pictures.
  std::uint8_t* Scanline(int y) const;
  // 0 outside the picture.
  std::uint32_t GetPixels(int x, int y) const;
  // Nothing outside the picture; grey and palette pictures take the nearest colour.
  void SetPixels(int x, int y, std::uint32_t color);

  // Keeps the top-left corner; new samples are 0 and new alpha 255.
  // EPNGInvalidNewSize below 1 x 1.
  void Resize(int width, int height);
  void SetWidth(int width) { Resize(width, Height()); }
  void SetHeight(int height) { Resize(Width(), height); }

  // Draws the picture stretched into rect, honouring its transparency. An empty picture
  // draws nothing.
  void Draw(QPainter& painter, const QRect& rect) const;
  // Lets paint draw on the picture; palette and grey pictures take the nearest colours of
  // their table.
  void PaintCanvas(const std::function<void(QPainter&)>& paint);

  // The clipboard (GUI thread only): the picture goes as a bitmap; a bitmap comes back
  // without transparency.
  void SaveToClipboardFormat() const;
  void LoadFromClipboardFormat();

  // Filters the writer may choose from (bits of FilterBit); default Sub.
  std::uint8_t WriteFilters = FilterBit(pfSub);
  // zlib level of the writer, 0 to 9; default 7.
  std::uint8_t DeflateLevel = 7;
  // 0 none, 1 Adam7: taken from the header when reading, used when writing.
  std::uint8_t Interlacing = 0;
  int IdatLimit() const { return idatLimit_; }
  // Values below 65535 store 65535.
  void SetIdatLimit(int limit) { idatLimit_ = limit < 65535 ? 65535 : limit; }

  // File sample to displayed sample, and back; identity unless a gAMA chunk was read.
  std::array<std::uint8_t, 256> GammaLut{};
  std::array<std::uint8_t, 256> InverseGammaLut{};
  // True while CreateBlank adds the critical chunks.
  bool Building = false;

 private:
  // Frees every chunk and makes both gamma tables identity.
  void Clear();
  void Swap(TPngPicture& other);

  TPNGList chunks_;
  int idatLimit_ = 65535;
};

}  // namespace ravelo
