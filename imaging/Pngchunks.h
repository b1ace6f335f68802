#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "imaging/Pngerrors.h"
#include "imaging/Rawrgb.h"

// The chunks of a PNG picture: one class for each chunk the codec interprets, kept in file
// order by TPNGList. Each chunk reads its fields from its data and writes them back; the
// header chunk owns the picture's pixel storage.
namespace ravelo {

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

  // Adds a new chunk of class T at its place and returns it (see Place).
  template <typename T>
  T& AddChunk() {
    auto chunk = std::make_unique<T>(owner_);
    T& result = *chunk;
    Place(std::move(chunk));
    return result;
  }

 private:
  friend class TPngPicture;
  // Inserts the chunk where its name belongs; EPngError where the picture may not take it.
  void Place(std::unique_ptr<TChunk> chunk);

  TPngPicture& owner_;
  std::vector<std::unique_ptr<TChunk>> items_;
};

// A new chunk of the class that interprets the name, owned by the picture; a plain TChunk
// for a name no class interprets.
std::unique_ptr<TChunk> CreateChunk(TPngPicture& owner, const std::string& name);

}  // namespace ravelo
