#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <QImage>

#include "foundation/Exception.h"
#include "imaging/Rawrgb.h"

class QPainter;
class QRect;

// TPngPicture: our PNG codec. The picture is held as the ordered list of its chunks, as in
// the file; the header chunk owns the pixel storage: colour samples (or palette indexes) in
// rows of 1, 4, 8 or 24 bits, a separate 8-bit alpha plane for the colour types with alpha,
// and the low bytes of 16-bit samples. Unknown ancillary chunks are kept and written back.
// Memory rows run from the top of the picture; Scanline(0) and AlphaScanline(0) are the top.
// Colours given and returned are 0x00BBGGRR values.
namespace ravelo {

// The codec's errors. Every one derives from EPngError, so that a caller can catch the whole
// family; each carries the text the user is shown.
class EPngError : public Exception {
 public:
  using Exception::Exception;
};

#define RAVELO_PNG_ERROR(Name)    \
  class Name : public EPngError { \
   public:                        \
    Name();                       \
  };
RAVELO_PNG_ERROR(EPngInvalidCRC)
RAVELO_PNG_ERROR(EPngInvalidIHDR)
RAVELO_PNG_ERROR(EPNGMissingMultipleIDAT)
RAVELO_PNG_ERROR(EPNGInvalidPalette)
RAVELO_PNG_ERROR(EPNGInvalidFileHeader)
RAVELO_PNG_ERROR(EPNGIHDRNotFirst)
RAVELO_PNG_ERROR(EPNGSizeExceeds)
RAVELO_PNG_ERROR(EPNGUnknownCriticalChunk)
RAVELO_PNG_ERROR(EPNGUnknownCompression)
RAVELO_PNG_ERROR(EPNGUnknownInterlace)
RAVELO_PNG_ERROR(EPngUnexpectedEnd)
RAVELO_PNG_ERROR(EPNGNoImageData)
RAVELO_PNG_ERROR(EPNGHeaderNotPresent)
RAVELO_PNG_ERROR(EPNGOutMemory)
RAVELO_PNG_ERROR(EPNGInvalidNewSize)
RAVELO_PNG_ERROR(EPNGInvalidSpec)
#undef RAVELO_PNG_ERROR

// zlib failed on the image data; the text ends with zlib's result described.
class EPNGZLIBError : public EPngError {
 public:
  explicit EPNGZLIBError(int zlibResult);
};

// The texts of EPngError itself.
inline constexpr const char* kPngIncompatibleChunks = "The chunks must be compatible to be assigned.";
inline constexpr const char* kPngNoSuchPaletteEntry = "There is no such palette entry.";
inline constexpr const char* kPngCriticalChunkExists =
    "The program tried to add an existing critical chunk to the current image which is not allowed.";
inline constexpr const char* kPngImageInvalid =
    "It's not allowed to add a new chunk because the current image is invalid.";

// zlib's result code described as the codec reports it ("data error (-3)").
std::string ZlibResultText(int code);

enum TPNGTransparencyMode { ptmNone, ptmBit, ptmPartial };

// Row filters, as bits of TPngPicture::WriteFilters.
enum TFilter : std::uint8_t { pfNone = 0, pfSub = 1, pfUp = 2, pfAverage = 3, pfPaeth = 4 };
constexpr std::uint8_t FilterBit(TFilter filter) { return std::uint8_t(1u << filter); }

class TPngPicture;

// One chunk of a PNG file: its name and data. A chunk of a name the codec does not interpret
// is a plain TChunk that keeps its raw data.
class TChunk {
 public:
  TChunk(TPngPicture& owner, std::string name);
  virtual ~TChunk() = default;
  TChunk(const TChunk&) = delete;
  TChunk& operator=(const TChunk&) = delete;

  const std::string& Name() const { return name_; }
  // The critical chunks (upper-case first letter) other than those the codec interprets
  // cannot be kept.
  bool Critical() const { return !name_.empty() && !(name_[0] & 0x20); }
  TPngPicture& Owner() const { return *owner_; }
  std::vector<std::uint8_t>& Data() { return data_; }
  const std::vector<std::uint8_t>& Data() const { return data_; }

  // Copies the name and data (subclasses their own fields); chunks of another class raise
  // EPngError kPngIncompatibleChunks where the class needs its own kind.
  virtual void Assign(const TChunk& source);
  // Interprets the data just read (the common part has read and checked it).
  virtual void Loaded() {}
  // Appends the chunk as it goes into a file: length, name, data, CRC.
  virtual void SaveToStream(std::string& out);

 protected:
  // Appends name and data_ with length and CRC.
  void WriteChunk(std::string& out) const;

 private:
  friend class TPngPicture;
  TPngPicture* owner_;
  std::string name_;
  std::vector<std::uint8_t> data_;
};

// The header: the 13 header fields and the pixel storage.
class TChunkIHDR : public TChunk {
 public:
  explicit TChunkIHDR(TPngPicture& owner);

  void Assign(const TChunk& source) override;
  void Loaded() override;
  void SaveToStream(std::string& out) override;

  // Frees the storage and builds it afresh for the header fields (all samples 0).
  void PrepareImageData();

  std::uint32_t Width = 0;
  std::uint32_t Height = 0;
  std::uint8_t BitDepth = 0;
  std::uint8_t ColorType = 0;
  std::uint8_t CompressionMethod = 0;
  std::uint8_t FilterMethod = 0;
  std::uint8_t InterlaceMethod = 0;

  // Bits per pixel of the storage: 1, 4, 8 or 24 (2-bit pictures are held as 4 bits).
  int DibBits = 0;
  // Grey and palette pictures hold indexes into ColorTable.
  bool PaletteBacked = false;
  // 0x00RRGGBB entries; an index past the table shows black.
  std::vector<std::uint32_t> ColorTable;
  int RowStride = 0;
  TPixelMemory PixelData;  // RowStride * Height bytes, top row first
  TPixelMemory AlphaPlane;  // Width * Height bytes, top row first (colour types 4 and 6)
  TPixelMemory LowBytes;   // RowStride * Height bytes (16-bit pictures)
};

class TChunkPLTE : public TChunk {
 public:
  explicit TChunkPLTE(TPngPicture& owner);
  void Assign(const TChunk& source) override;
  void Loaded() override;
  void SaveToStream(std::string& out) override;
  // The header's colour-table entry as 0x00RRGGBB; EPngError past the entry count.
  std::uint32_t GetPaletteItem(int index) const;

  int Count = 0;
};

class TChunkgAMA : public TChunk {
 public:
  explicit TChunkgAMA(TPngPicture& owner);
  void Assign(const TChunk& source) override;
  void Loaded() override;
  std::uint32_t Gamma() const;
};

class TChunktRNS : public TChunk {
 public:
  explicit TChunktRNS(TPngPicture& owner);
  void Assign(const TChunk& source) override;
  void Loaded() override;
  void SaveToStream(std::string& out) override;

  bool BitTransparency = false;
  std::array<std::uint8_t, 256> PaletteValues{};
};

class TChunkpHYs : public TChunk {
 public:
  explicit TChunkpHYs(TPngPicture& owner);
  void Assign(const TChunk& source) override;
  void Loaded() override;
  void SaveToStream(std::string& out) override;

  std::uint32_t PPUnitX = 0;
  std::uint32_t PPUnitY = 0;
  std::uint8_t Unit = 0;
};

class TChunktIME : public TChunk {
 public:
  explicit TChunktIME(TPngPicture& owner);
  void Assign(const TChunk& source) override;
  void Loaded() override;
  void SaveToStream(std::string& out) override;

  std::uint16_t Year = 0;
  std::uint8_t Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0;
};

class TChunktEXt : public TChunk {
 public:
  explicit TChunktEXt(TPngPicture& owner);
  void Assign(const TChunk& source) override;
  void Loaded() override;
  void SaveToStream(std::string& out) override;

  std::string Keyword;
  std::string Text;

 protected:
  TChunktEXt(TPngPicture& owner, std::string name);
};

// A text chunk whose text is stored deflated.
class TChunkzTXt : public TChunktEXt {
 public:
  explicit TChunkzTXt(TPngPicture& owner);
  void Loaded() override;
  void SaveToStream(std::string& out) override;
};

// The image data: decoding and encoding work on the header's storage.
class TChunkIDAT : public TChunk {
 public:
  explicit TChunkIDAT(TPngPicture& owner);
  void SaveToStream(std::string& out) override;
};

class TChunkIEND : public TChunk {
 public:
  explicit TChunkIEND(TPngPicture& owner);
};

// The picture's chunks in file order.
class TPNGList {
 public:
  explicit TPNGList(TPngPicture& owner) : owner_(owner) {}

  int Count() const { return static_cast<int>(items_.size()); }
  // Null past the end.
  TChunk* Item(int index) const;
  void Add(std::unique_ptr<TChunk> chunk);
  void Insert(int index, std::unique_ptr<TChunk> chunk);
  void Remove(int index);
  void Clear() { items_.clear(); }

  // The first chunk of class T or of a class derived from it (tEXt also finds zTXt).
  template <typename T>
  T* FindByClass() const {
    for (const auto& chunk : items_)
      if (auto* found = dynamic_cast<T*>(chunk.get())) return found;
    return nullptr;
  }

  // Adds a new chunk of class T at its place and returns it (see AddChunk below).
  template <typename T>
  T& AddChunk() {
    auto chunk = std::make_unique<T>(owner_);
    T& result = *chunk;
    Place(std::move(chunk));
    return result;
  }

 private:
  friend class TPngPicture;
  void Place(std::unique_ptr<TChunk> chunk);

  TPngPicture& owner_;
  std::vector<std::unique_ptr<TChunk>> items_;
};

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
  friend class TChunkIDAT;
  friend class TPNGList;
  // Frees every chunk and makes both gamma tables identity.
  void Clear();
  void Swap(TPngPicture& other);

  TPNGList chunks_;
  int idatLimit_ = 65535;
};

// The image data of a PNG file of the bitmap as 8-bit RGB without alpha (palettes too), as
// one zlib stream: what DeflatedImageData gives after AssignHandle of the bitmap converted to
// Format_RGB32, with these WriteFilters and DeflateLevel, but made straight from the bitmap's
// pixels, with no picture built.
std::string DeflatedRgbImageData(const QImage& bitmap, std::uint8_t filters, int level);

}  // namespace ravelo
