#include "imaging/Pngcodec.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <new>
#include <unordered_map>

#include <QClipboard>
#include <QGuiApplication>
#include <QPainter>
#include <zlib.h>

#include "foundation/ThreadPool.h"
#include "foundation/Zlib.h"
#include "imaging/Graphicfiles.h"

namespace ravelo {

// ---------------------------------------------------------------------------------------
// Errors

#define RAVELO_PNG_TEXT(Name, text) \
  Name::Name() : EPngError(text) {}
RAVELO_PNG_TEXT(EPngInvalidCRC,
                "This \"Portable Network Graphics\" image is not valid because it contains invalid pieces of data "
                "(crc error)")
RAVELO_PNG_TEXT(EPngInvalidIHDR,
                "The \"Portable Network Graphics\" image could not be loaded because one of its main piece of data "
                "(ihdr) might be corrupted")
RAVELO_PNG_TEXT(EPNGMissingMultipleIDAT,
                "This \"Portable Network Graphics\" image is invalid because it has missing image parts.")
RAVELO_PNG_TEXT(EPNGInvalidPalette, "The \"Portable Network Graphics\" image contains an invalid palette.")
RAVELO_PNG_TEXT(EPNGInvalidFileHeader,
                "The file being read is not a valid \"Portable Network Graphics\" image because it contains an "
                "invalid header. This file may be corrupted, try obtaining it again.")
RAVELO_PNG_TEXT(EPNGIHDRNotFirst,
                "This \"Portable Network Graphics\" image is not supported or it might be invalid.\r\n(IHDR chunk is "
                "not the first)")
RAVELO_PNG_TEXT(EPNGSizeExceeds,
                "This \"Portable Network Graphics\" image is not supported because either it's width or height "
                "exceeds the maximum size, which is 65535 pixels length.")
RAVELO_PNG_TEXT(EPNGUnknownCriticalChunk,
                "This \"Portable Network Graphics\" image contains an unknown critical part which could not be "
                "decoded.")
RAVELO_PNG_TEXT(EPNGUnknownCompression,
                "This \"Portable Network Graphics\" image is encoded with an unknown compression scheme which could "
                "not be decoded.")
RAVELO_PNG_TEXT(EPNGUnknownInterlace,
                "This \"Portable Network Graphics\" image uses an unknown interlace scheme which could not be "
                "decoded.")
RAVELO_PNG_TEXT(EPngUnexpectedEnd,
                "This \"Portable Network Graphics\" image is invalid because the decoder found an unexpected end of "
                "the file.")
RAVELO_PNG_TEXT(EPNGNoImageData, "This \"Portable Network Graphics\" image contains no data.")
RAVELO_PNG_TEXT(EPNGHeaderNotPresent,
                "This operation is not valid because the current image contains no valid header.")
RAVELO_PNG_TEXT(EPNGOutMemory,
                "Some operation could not be performed because the system is out of resources. Close some windows "
                "and try again.")
RAVELO_PNG_TEXT(EPNGInvalidNewSize, "The new size provided for image resizing is invalid.")
RAVELO_PNG_TEXT(EPNGInvalidSpec,
                "The \"Portable Network Graphics\" could not be created because invalid image type parameters have "
                "been provided.")
#undef RAVELO_PNG_TEXT

std::string ZlibResultText(int code) {
  static const std::map<int, const char*> names = {
      {-6, "incompatible version"}, {-5, "buffer error"}, {-4, "insufficient memory"}, {-3, "data error"},
      {-2, "stream error"},         {-1, "file error"},   {0, ""},                     {1, "stream end"},
      {2, "need dictionary"}};
  const auto found = names.find(code);
  const std::string name = found == names.end() ? "" : found->second;
  return (name.empty() ? "" : name + " ") + "(" + std::to_string(code) + ")";
}

EPNGZLIBError::EPNGZLIBError(int zlibResult)
    : EPngError("Could not decompress the image because it contains invalid compressed data.\r\n Description: " +
                ZlibResultText(zlibResult)) {}

// ---------------------------------------------------------------------------------------
// Byte helpers

namespace {

constexpr std::uint8_t kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};

std::uint32_t BE32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}
std::uint16_t BE16(const std::uint8_t* p) { return std::uint16_t(p[0] << 8 | p[1]); }

void PutBE32(std::uint8_t* p, std::uint32_t v) {
  p[0] = std::uint8_t(v >> 24), p[1] = std::uint8_t(v >> 16), p[2] = std::uint8_t(v >> 8), p[3] = std::uint8_t(v);
}
void AppendBE32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  std::uint8_t b[4];
  PutBE32(b, v);
  out.insert(out.end(), b, b + 4);
}
void AppendBE16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(std::uint8_t(v >> 8));
  out.push_back(std::uint8_t(v));
}

// The PNG CRC-32 of a chunk's name and data.
std::uint32_t ChunkCrc(const std::uint8_t* name, const std::uint8_t* data, std::size_t size) {
  uLong crc = crc32(0, name, 4);
  // zlib takes lengths as uInt: feed very large data in slices.
  while (size > 0) {
    const uInt slice = static_cast<uInt>(std::min<std::size_t>(size, 1u << 30));
    crc = crc32(crc, data, slice);
    data += slice, size -= slice;
  }
  return static_cast<std::uint32_t>(crc);
}

void AppendChunk(std::string& out, const std::string& name, const std::uint8_t* data, std::size_t size) {
  std::uint8_t head[8];
  PutBE32(head, static_cast<std::uint32_t>(size));
  std::memcpy(head + 4, name.data(), 4);
  out.append(reinterpret_cast<const char*>(head), 8);
  out.append(reinterpret_cast<const char*>(data), size);
  std::uint8_t crc[4];
  PutBE32(crc, ChunkCrc(head + 4, data, size));
  out.append(reinterpret_cast<const char*>(crc), 4);
}

// zlib inflation of a whole buffer, giving up past limit bytes of output.
bool InflateAll(const std::uint8_t* data, std::size_t size, std::size_t limit, std::string& out) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return false;
  z.next_in = const_cast<Bytef*>(data);
  z.avail_in = static_cast<uInt>(std::min<std::size_t>(size, UINT32_MAX));
  char buffer[16384];
  int result = Z_OK;
  while (result == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(buffer);
    z.avail_out = sizeof buffer;
    result = inflate(&z, Z_NO_FLUSH);
    out.append(buffer, sizeof buffer - z.avail_out);
    if (out.size() > limit) result = Z_MEM_ERROR;
    if (result == Z_OK && z.avail_out == sizeof buffer && z.avail_in == 0) result = Z_BUF_ERROR;
  }
  inflateEnd(&z);
  return result == Z_STREAM_END;
}

// zTXt text inflated past this is treated as damaged: a small chunk must not become a
// huge allocation.
constexpr std::size_t kMaxTextSize = 8 << 20;

// The palette a new palette picture starts from: black and white, the 16 standard colours,
// or the 6 x 6 x 6 colour cube followed by a grey ramp.
std::vector<std::uint32_t> HalftonePalette(int entries) {
  std::vector<std::uint32_t> table;
  if (entries == 2) return {0x000000, 0xFFFFFF};
  if (entries == 16)
    return {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
            0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b) table.push_back(std::uint32_t(r * 51) << 16 | std::uint32_t(g * 51) << 8 | b * 51);
  for (int i = 0; table.size() < 256; ++i) {
    const std::uint32_t v = std::uint32_t(8 + i * 6);
    table.push_back(v << 16 | v << 8 | v);
  }
  table.resize(entries);
  return table;
}

std::vector<std::uint32_t> GreyPalette(int entries, const std::array<std::uint8_t, 256>& gamma) {
  std::vector<std::uint32_t> table(entries);
  for (int i = 0; i < entries; ++i) {
    const std::uint32_t v = gamma[static_cast<int>(std::lround(i * 255.0 / (entries - 1)))];
    table[i] = v << 16 | v << 8 | v;
  }
  return table;
}

// 0x00RRGGBB table entries and 0x00BBGGRR colour values.
std::uint32_t SwapRB(std::uint32_t c) { return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF); }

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

// Packed indexes of `bits` bits, the first pixel in the high bits of the first byte.
int GetIndex(const std::uint8_t* row, std::int64_t x, int bits) {
  if (bits == 8) return row[x];
  const std::int64_t bit = x * bits;
  return row[bit >> 3] >> (8 - bits - (bit & 7)) & ((1 << bits) - 1);
}
void SetIndex(std::uint8_t* row, std::int64_t x, int bits, int index) {
  if (bits == 8) {
    row[x] = std::uint8_t(index);
    return;
  }
  const std::int64_t bit = x * bits;
  const int shift = 8 - bits - int(bit & 7);
  const int mask = ((1 << bits) - 1) << shift;
  row[bit >> 3] = std::uint8_t((row[bit >> 3] & ~mask) | ((index << shift) & mask));
}

// Which chunk class interprets each name.
std::unique_ptr<TChunk> CreateChunk(TPngPicture& owner, const std::string& name) {
  if (name == "IEND") return std::make_unique<TChunkIEND>(owner);
  if (name == "IHDR") return std::make_unique<TChunkIHDR>(owner);
  if (name == "IDAT") return std::make_unique<TChunkIDAT>(owner);
  if (name == "PLTE") return std::make_unique<TChunkPLTE>(owner);
  if (name == "gAMA") return std::make_unique<TChunkgAMA>(owner);
  if (name == "tRNS") return std::make_unique<TChunktRNS>(owner);
  if (name == "pHYs") return std::make_unique<TChunkpHYs>(owner);
  if (name == "tIME") return std::make_unique<TChunktIME>(owner);
  if (name == "tEXt") return std::make_unique<TChunktEXt>(owner);
  if (name == "zTXt") return std::make_unique<TChunkzTXt>(owner);
  return std::make_unique<TChunk>(owner, name);
}

bool ValidType(int colorType, int bitDepth) {
  switch (colorType) {
    case 0: return bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8 || bitDepth == 16;
    case 2: case 4: case 6: return bitDepth == 8 || bitDepth == 16;
    case 3: return bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8;
    default: return false;
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Chunks

TChunk::TChunk(TPngPicture& owner, std::string name) : owner_(&owner), name_(std::move(name)) {}

void TChunk::Assign(const TChunk& source) {
  name_ = source.name_;
  data_ = source.data_;
}

void TChunk::WriteChunk(std::string& out) const { AppendChunk(out, name_, data_.data(), data_.size()); }

void TChunk::SaveToStream(std::string& out) { WriteChunk(out); }

TChunkIEND::TChunkIEND(TPngPicture& owner) : TChunk(owner, "IEND") {}
TChunkIDAT::TChunkIDAT(TPngPicture& owner) : TChunk(owner, "IDAT") {}

// Header ------------------------------------------------------------------------------

TChunkIHDR::TChunkIHDR(TPngPicture& owner) : TChunk(owner, "IHDR") {}

void TChunkIHDR::Assign(const TChunk& source) {
  const auto* header = dynamic_cast<const TChunkIHDR*>(&source);
  if (!header) throw EPngError(kPngIncompatibleChunks);
  TChunk::Assign(source);
  Width = header->Width, Height = header->Height, BitDepth = header->BitDepth, ColorType = header->ColorType;
  CompressionMethod = header->CompressionMethod, FilterMethod = header->FilterMethod;
  InterlaceMethod = header->InterlaceMethod;
  PrepareImageData();
  std::memcpy(PixelData.Data(), header->PixelData.Data(), PixelData.Size());
  if (AlphaPlane.Size()) std::memcpy(AlphaPlane.Data(), header->AlphaPlane.Data(), AlphaPlane.Size());
  if (LowBytes.Size()) std::memcpy(LowBytes.Data(), header->LowBytes.Data(), LowBytes.Size());
  ColorTable = header->ColorTable;
}

void TChunkIHDR::Loaded() {
  const auto& d = Data();
  if (d.size() < 13) throw EPngInvalidIHDR();
  Width = BE32(d.data());
  Height = BE32(d.data() + 4);
  BitDepth = d[8], ColorType = d[9], CompressionMethod = d[10], FilterMethod = d[11], InterlaceMethod = d[12];
  if (Width > 65535 || Height > 65535) throw EPNGSizeExceeds();
  if (Width == 0 || Height == 0 || !ValidType(ColorType, BitDepth)) throw EPngInvalidIHDR();
  if (CompressionMethod != 0) throw EPNGUnknownCompression();
  if (InterlaceMethod > 1) throw EPNGUnknownInterlace();
  if (std::int64_t{Width} * Height > kMaxFilePixels) throw EPNGOutMemory();
  Owner().Interlacing = InterlaceMethod;
  PrepareImageData();
}

void TChunkIHDR::PrepareImageData() {
  PixelData = TPixelMemory();
  AlphaPlane = TPixelMemory();
  LowBytes = TPixelMemory();
  ColorTable.clear();
  switch (ColorType) {
    case 2: case 6: DibBits = 24; break;
    case 4: DibBits = 8; break;
    default: DibBits = BitDepth == 2 ? 4 : std::min<int>(BitDepth, 8);
  }
  PaletteBacked = ColorType == 0 || ColorType == 3 || ColorType == 4;
  const std::int64_t stride = ((std::int64_t{DibBits} * Width + 31) >> 5) * 4;
  RowStride = static_cast<int>(stride);
  if (ColorType == 4 || ColorType == 6) AlphaPlane = TPixelMemory(std::size_t{Width} * Height);
  if (BitDepth == 16) LowBytes = TPixelMemory(static_cast<std::size_t>(stride * Height));
  if (ColorType == 3)
    ColorTable = HalftonePalette(1 << DibBits);
  else if (PaletteBacked)
    ColorTable = GreyPalette(BitDepth == 16 ? 256 : 1 << BitDepth, Owner().GammaLut);
  if (PaletteBacked) ColorTable.resize(std::size_t{1} << DibBits);
  PixelData = TPixelMemory(static_cast<std::size_t>(stride * Height));
}

void TChunkIHDR::SaveToStream(std::string& out) {
  if (BitDepth == 2) BitDepth = 4;
  auto& d = Data();
  d.assign(13, 0);
  PutBE32(d.data(), Width);
  PutBE32(d.data() + 4, Height);
  d[8] = BitDepth, d[9] = ColorType, d[10] = CompressionMethod, d[11] = FilterMethod;
  d[12] = Owner().Interlacing;
  WriteChunk(out);
}

// Palette -----------------------------------------------------------------------------

TChunkPLTE::TChunkPLTE(TPngPicture& owner) : TChunk(owner, "PLTE") {}

void TChunkPLTE::Assign(const TChunk& source) {
  const auto* plte = dynamic_cast<const TChunkPLTE*>(&source);
  if (!plte) throw EPngError(kPngIncompatibleChunks);
  TChunk::Assign(source);
  Count = plte->Count;
}

void TChunkPLTE::Loaded() {
  const auto& d = Data();
  if (d.size() % 3 != 0 || d.size() > 3 * 256) throw EPNGInvalidPalette();
  Count = static_cast<int>(d.size() / 3);
  TChunkIHDR& header = Owner().Header();
  if (!header.PaletteBacked) return;
  const auto& gamma = Owner().GammaLut;
  std::vector<std::uint32_t> table = header.ColorTable;
  if (table.size() < std::size_t(Count)) table.resize(Count);
  for (int i = 0; i < Count; ++i)
    table[i] = std::uint32_t(gamma[d[3 * i]]) << 16 | std::uint32_t(gamma[d[3 * i + 1]]) << 8 | gamma[d[3 * i + 2]];
  // Indexes past the file's palette show black.
  std::fill(table.begin() + Count, table.end(), 0);
  header.ColorTable = std::move(table);
}

void TChunkPLTE::SaveToStream(std::string& out) {
  const TChunkIHDR& header = Owner().Header();
  if (Count == 0) Count = static_cast<int>(header.ColorTable.size());
  const auto& inverse = Owner().InverseGammaLut;
  auto& d = Data();
  d.clear();
  for (int i = 0; i < Count; ++i) {
    const std::uint32_t c = i < int(header.ColorTable.size()) ? header.ColorTable[i] : 0;
    d.push_back(inverse[c >> 16 & 0xFF]), d.push_back(inverse[c >> 8 & 0xFF]), d.push_back(inverse[c & 0xFF]);
  }
  WriteChunk(out);
}

std::uint32_t TChunkPLTE::GetPaletteItem(int index) const {
  if (index < 0 || index >= Count) throw EPngError(kPngNoSuchPaletteEntry);
  const TChunkIHDR& header = Owner().Header();
  return std::size_t(index) < header.ColorTable.size() ? header.ColorTable[index] : 0;
}

// Gamma -------------------------------------------------------------------------------

TChunkgAMA::TChunkgAMA(TPngPicture& owner) : TChunk(owner, "gAMA") { Data() = {0, 0, 0, 1}; }

void TChunkgAMA::Assign(const TChunk& source) {
  if (!dynamic_cast<const TChunkgAMA*>(&source)) throw EPngError(kPngIncompatibleChunks);
  TChunk::Assign(source);
}

std::uint32_t TChunkgAMA::Gamma() const { return Data().size() >= 4 ? BE32(Data().data()) : 0; }

void TChunkgAMA::Loaded() {
  const std::uint32_t g = Gamma();
  if (g == 0) return;
  auto& picture = Owner();
  const double exponent = 1.0 / ((g / 100000.0) * 2.2);
  for (int i = 0; i < 256; ++i) {
    const std::uint8_t v = i == 0 ? 0 : static_cast<std::uint8_t>(std::min(255.0, std::nearbyint(std::pow(i / 255.0, exponent) * 255)));
    picture.GammaLut[i] = v;
    picture.InverseGammaLut[v] = static_cast<std::uint8_t>(i);
  }
}

// Transparency ------------------------------------------------------------------------

TChunktRNS::TChunktRNS(TPngPicture& owner) : TChunk(owner, "tRNS") {}

void TChunktRNS::Assign(const TChunk& source) {
  TChunk::Assign(source);
  if (const auto* trns = dynamic_cast<const TChunktRNS*>(&source)) {
    PaletteValues = trns->PaletteValues;
    BitTransparency = trns->BitTransparency;
  }
}

void TChunktRNS::Loaded() {
  const auto& d = Data();
  if (d.size() > 256) throw EPNGInvalidPalette();
  PaletteValues.fill(255);
  std::copy(d.begin(), d.end(), PaletteValues.begin());
  const int colorType = Owner().Header().ColorType;
  if (colorType == 0 || colorType == 2)
    BitTransparency = true;
  else if (colorType == 3)
    BitTransparency = std::count_if(d.begin(), d.end(), [](std::uint8_t v) { return v != 255; }) == 1;
}

void TChunktRNS::SaveToStream(std::string& out) {
  auto& d = Data();
  if (d.size() <= 256) std::copy(PaletteValues.begin(), PaletteValues.begin() + d.size(), d.begin());
  WriteChunk(out);
}

// Physical size and time --------------------------------------------------------------

TChunkpHYs::TChunkpHYs(TPngPicture& owner) : TChunk(owner, "pHYs") {}

void TChunkpHYs::Assign(const TChunk& source) {
  TChunk::Assign(source);
  if (const auto* phys = dynamic_cast<const TChunkpHYs*>(&source))
    PPUnitX = phys->PPUnitX, PPUnitY = phys->PPUnitY, Unit = phys->Unit;
}

void TChunkpHYs::Loaded() {
  const auto& d = Data();
  if (d.size() != 9) return;
  PPUnitX = BE32(d.data()), PPUnitY = BE32(d.data() + 4), Unit = d[8];
}

void TChunkpHYs::SaveToStream(std::string& out) {
  auto& d = Data();
  d.clear();
  AppendBE32(d, PPUnitX);
  AppendBE32(d, PPUnitY);
  d.push_back(Unit);
  WriteChunk(out);
}

TChunktIME::TChunktIME(TPngPicture& owner) : TChunk(owner, "tIME") {}

void TChunktIME::Assign(const TChunk& source) {
  TChunk::Assign(source);
  if (const auto* t = dynamic_cast<const TChunktIME*>(&source))
    Year = t->Year, Month = t->Month, Day = t->Day, Hour = t->Hour, Minute = t->Minute, Second = t->Second;
}

void TChunktIME::Loaded() {
  const auto& d = Data();
  if (d.size() != 7) return;
  Year = BE16(d.data()), Month = d[2], Day = d[3], Hour = d[4], Minute = d[5], Second = d[6];
}

void TChunktIME::SaveToStream(std::string& out) {
  auto& d = Data();
  d.clear();
  AppendBE16(d, Year);
  d.insert(d.end(), {Month, Day, Hour, Minute, Second});
  WriteChunk(out);
}

// Text --------------------------------------------------------------------------------

TChunktEXt::TChunktEXt(TPngPicture& owner) : TChunk(owner, "tEXt") {}
TChunktEXt::TChunktEXt(TPngPicture& owner, std::string name) : TChunk(owner, std::move(name)) {}

void TChunktEXt::Assign(const TChunk& source) {
  TChunk::Assign(source);
  if (const auto* text = dynamic_cast<const TChunktEXt*>(&source)) Keyword = text->Keyword, Text = text->Text;
}

// Without a NUL the whole data is the keyword.
void TChunktEXt::Loaded() {
  const auto& d = Data();
  if (d.size() <= 2) return;
  const auto nul = std::find(d.begin(), d.end(), 0);
  Keyword.assign(d.begin(), nul);
  Text.assign(nul == d.end() ? d.end() : nul + 1, d.end());
}

void TChunktEXt::SaveToStream(std::string& out) {
  auto& d = Data();
  d.assign(Keyword.begin(), Keyword.end());
  d.push_back(0);
  d.insert(d.end(), Text.begin(), Text.end());
  WriteChunk(out);
}

TChunkzTXt::TChunkzTXt(TPngPicture& owner) : TChunktEXt(owner, "zTXt") {}

void TChunkzTXt::Loaded() {
  TChunktEXt::Loaded();
  const auto& d = Data();
  Text.clear();
  if (d.size() <= 3) return;
  const auto nul = std::find(d.begin(), d.end(), 0);
  const std::size_t start = (nul - d.begin()) + 2;  // the NUL and the method byte
  std::string text;
  if (start < d.size() && InflateAll(d.data() + start, d.size() - start, kMaxTextSize, text)) Text = std::move(text);
}

void TChunkzTXt::SaveToStream(std::string& out) {
  if (Text.empty()) Text = " ";
  std::string compressed;
  if (!DeflateBuffer(Text.data(), Text.size(), Owner().DeflateLevel, compressed)) return;
  auto& d = Data();
  d.assign(Keyword.begin(), Keyword.end());
  d.push_back(0);
  d.push_back(0);
  d.insert(d.end(), compressed.begin(), compressed.end());
  WriteChunk(out);
}

// ---------------------------------------------------------------------------------------
// Image data

namespace {

struct TPass {
  int rowStart, colStart, rowStep, colStep;
};
constexpr TPass kAdam7[7] = {{0, 0, 8, 8}, {0, 4, 8, 8}, {4, 0, 8, 4}, {0, 2, 4, 4},
                             {2, 0, 4, 2}, {0, 1, 2, 2}, {1, 0, 2, 1}};
constexpr TPass kNoPasses = {0, 0, 1, 1};

// Bytes of a file row of `pixels` pixels, and the filter's bytes per complete pixel.
std::size_t FileRowBytes(const TChunkIHDR& h, std::int64_t pixels) {
  const std::int64_t d = h.BitDepth;
  switch (h.ColorType) {
    case 2: return static_cast<std::size_t>(pixels * d * 3 / 8);
    case 4: return static_cast<std::size_t>(pixels * d * 2 / 8);
    case 6: return static_cast<std::size_t>(pixels * d * 4 / 8);
    default: return static_cast<std::size_t>((pixels * d + 7) / 8);
  }
}
int FilterOffset(const TChunkIHDR& h) {
  switch (h.ColorType) {
    case 2: return 3 * h.BitDepth / 8;
    case 4: return h.BitDepth / 4;
    case 6: return h.BitDepth / 2;
    default: return h.BitDepth == 16 ? 2 : 1;
  }
}

std::uint8_t Paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return std::uint8_t(a);
  return pb <= pc ? std::uint8_t(b) : std::uint8_t(c);
}

void Unfilter(int filter, std::uint8_t* row, const std::uint8_t* prev, std::size_t n, int bpp) {
  switch (filter) {
    case pfSub:
      for (std::size_t i = bpp; i < n; ++i) row[i] = std::uint8_t(row[i] + row[i - bpp]);
      break;
    case pfUp:
      for (std::size_t i = 0; i < n; ++i) row[i] = std::uint8_t(row[i] + prev[i]);
      break;
    case pfAverage:
      for (std::size_t i = 0; i < n; ++i) {
        const int left = i >= std::size_t(bpp) ? row[i - bpp] : 0;
        row[i] = std::uint8_t(row[i] + ((left + prev[i]) >> 1));
      }
      break;
    case pfPaeth:
      for (std::size_t i = 0; i < n; ++i) {
        const bool hasLeft = i >= std::size_t(bpp);
        row[i] = std::uint8_t(row[i] + Paeth(hasLeft ? row[i - bpp] : 0, prev[i], hasLeft ? prev[i - bpp] : 0));
      }
      break;
    default:
      break;
  }
}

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

// Where a file row goes: `count` pixels at columns x0, x0 + dx ... of storage row y (from
// the top).
struct TRowPlace {
  std::int64_t count, x0, dx, y;
};

// One file row into the storage, by colour type and depth; identity says g maps every
// sample to itself.
void StoreRow(TChunkIHDR& h, const std::array<std::uint8_t, 256>& g, bool identity, const std::uint8_t* in,
              const TRowPlace& at) {
  std::uint8_t* dib = h.PixelData.Data() + at.y * h.RowStride;
  std::uint8_t* low = h.LowBytes.Size() ? h.LowBytes.Data() + at.y * h.RowStride : nullptr;
  std::uint8_t* alpha = h.AlphaPlane.Size() ? h.AlphaPlane.Data() + at.y * h.Width : nullptr;
  const bool plain = at.x0 == 0 && at.dx == 1;
  const int depth = h.BitDepth;
  switch (h.ColorType * 100 + depth) {
    case 1: case 4: case 8: case 301: case 304: case 308:
      if (plain) {
        std::memcpy(dib, in, FileRowBytes(h, at.count));
        return;
      }
      for (std::int64_t i = 0; i < at.count; ++i) SetIndex(dib, at.x0 + i * at.dx, depth, GetIndex(in, i, depth));
      return;
    case 2: case 302: {
      const int scale = h.ColorType == 0 ? 5 : 1;
      for (std::int64_t i = 0; i < at.count; ++i) SetIndex(dib, at.x0 + i * at.dx, 4, GetIndex(in, i, 2) * scale);
      return;
    }
    case 16:
      for (std::int64_t i = 0; i < at.count; ++i) {
        const std::int64_t x = at.x0 + i * at.dx;
        dib[x] = in[2 * i], low[x] = in[2 * i + 1];
      }
      return;
    case 208:
      if (plain && identity) {
        for (std::int64_t i = 0; i < at.count; ++i, in += 3, dib += 3) dib[0] = in[2], dib[1] = in[1], dib[2] = in[0];
        return;
      }
      for (std::int64_t i = 0; i < at.count; ++i, in += 3) {
        std::uint8_t* p = dib + (at.x0 + i * at.dx) * 3;
        p[0] = g[in[2]], p[1] = g[in[1]], p[2] = g[in[0]];
      }
      return;
    case 216:
      for (std::int64_t i = 0; i < at.count; ++i, in += 6) {
        const std::int64_t x = (at.x0 + i * at.dx) * 3;
        dib[x] = g[in[4]], dib[x + 1] = g[in[2]], dib[x + 2] = g[in[0]];
        low[x] = g[in[5]], low[x + 1] = g[in[3]], low[x + 2] = g[in[1]];
      }
      return;
    case 408:
      for (std::int64_t i = 0; i < at.count; ++i) {
        const std::int64_t x = at.x0 + i * at.dx;
        dib[x] = in[2 * i], alpha[x] = in[2 * i + 1];
      }
      return;
    case 416:
      for (std::int64_t i = 0; i < at.count; ++i) {
        const std::int64_t x = at.x0 + i * at.dx;
        dib[x] = in[4 * i], low[x] = in[4 * i + 1], alpha[x] = in[4 * i + 2];
      }
      return;
    case 608:
      for (std::int64_t i = 0; i < at.count; ++i, in += 4) {
        const std::int64_t x = at.x0 + i * at.dx;
        std::uint8_t* p = dib + x * 3;
        p[0] = g[in[2]], p[1] = g[in[1]], p[2] = g[in[0]], alpha[x] = in[3];
      }
      return;
    case 616:
      for (std::int64_t i = 0; i < at.count; ++i, in += 8) {
        const std::int64_t x = at.x0 + i * at.dx;
        dib[3 * x] = g[in[4]], dib[3 * x + 1] = g[in[2]], dib[3 * x + 2] = g[in[0]], alpha[x] = in[6];
        low[3 * x] = g[in[5]], low[3 * x + 1] = g[in[3]], low[3 * x + 2] = g[in[1]];
      }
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

// Calls row(place) for every file row of the picture in file order, with `fresh` true at
// the start of each pass.
template <typename F>
void ForEachRow(const TChunkIHDR& h, bool interlaced, F row) {
  const int passes = interlaced ? 7 : 1;
  for (int p = 0; p < passes; ++p) {
    const TPass pass = interlaced ? kAdam7[p] : kNoPasses;
    const std::int64_t cols = (std::int64_t{h.Width} - pass.colStart + pass.colStep - 1) / pass.colStep;
    const std::int64_t rows = (std::int64_t{h.Height} - pass.rowStart + pass.rowStep - 1) / pass.rowStep;
    if (cols <= 0 || rows <= 0) continue;
    for (std::int64_t r = 0; r < rows; ++r)
      row(TRowPlace{cols, pass.colStart, pass.colStep, pass.rowStart + r * pass.rowStep}, r == 0);
  }
}

// Reads the bytes of a PNG file, chunk by chunk.
class TPngReader {
 public:
  explicit TPngReader(std::string_view bytes)
      : b_(reinterpret_cast<const std::uint8_t*>(bytes.data())), size_(bytes.size()) {}

  std::size_t Left() const { return size_ - pos_; }
  const std::uint8_t* Here() const { return b_ + pos_; }
  void Skip(std::size_t n) { pos_ += n; }

  // The next chunk's length and name; EPngUnexpectedEnd when the file ends first.
  void ReadChunkHead(std::uint32_t& length, std::string& name) {
    if (Left() < 8) throw EPngUnexpectedEnd();
    length = BE32(Here());
    name.assign(reinterpret_cast<const char*>(Here() + 4), 4);
    pos_ += 8;
  }
  // Checks that the chunk's data and CRC are present and the CRC matches; leaves the
  // position at the data.
  void CheckChunk(std::uint32_t length) const {
    if (std::size_t{length} + 4 > Left()) throw EPngInvalidCRC();
    if (ChunkCrc(Here() - 4, Here(), length) != BE32(Here() + length)) throw EPngInvalidCRC();
  }

 private:
  const std::uint8_t* b_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

// Inflates the image data from the IDAT chunk at the reader (its data) and those that
// follow it directly, into the header's storage. Leaves the reader after the CRC of the
// chunk in which the picture was complete.
void DecodeImageData(TPngPicture& picture, TPngReader& reader, std::uint32_t length) {
  TChunkIHDR& h = picture.Header();
  if (h.ColorType == 0 || h.ColorType == 4) h.ColorTable = GreyPalette(1 << h.DibBits, picture.GammaLut);
  const int offset = FilterOffset(h);
  const std::size_t maxRow = FileRowBytes(h, h.Width) + 1;
  const std::vector<std::uint8_t> previous(maxRow);
  bool identity = true;
  for (int i = 0; i < 256; ++i) identity = identity && picture.GammaLut[i] == i;

  z_stream z{};
  if (inflateInit(&z) != Z_OK) throw EPNGZLIBError(Z_MEM_ERROR);
  struct TEnd {
    z_stream* z;
    ~TEnd() { inflateEnd(z); }
  } end{&z};

  reader.CheckChunk(length);
  std::uint32_t left = length;  // data bytes of the current chunk not yet handed to zlib
  auto feed = [&] {
    z.next_in = const_cast<Bytef*>(reader.Here());
    z.avail_in = left;
    reader.Skip(left);
    left = 0;
  };
  feed();
  auto inflateInto = [&](std::uint8_t* out, std::size_t n) {
    z.next_out = out;
    z.avail_out = static_cast<uInt>(n);
    while (z.avail_out > 0) {
      if (z.avail_in == 0) {
        reader.Skip(4);  // the CRC of the chunk just used up, checked before it was fed
        std::string name;
        reader.ReadChunkHead(left, name);
        if (name != "IDAT") throw EPNGMissingMultipleIDAT();
        reader.CheckChunk(left);
        feed();
        continue;
      }
      const int result = inflate(&z, Z_NO_FLUSH);
      if (result == Z_STREAM_END && z.avail_out > 0) throw EPNGMissingMultipleIDAT();
      if (result == Z_NEED_DICT || (result < 0 && result != Z_BUF_ERROR) || (result == Z_BUF_ERROR && z.avail_in > 0))
        throw EPNGZLIBError(result);
    }
  };

  // The file rows, one after the other, inflated on one thread while another undoes their
  // filters and stores them, a few rows behind; `inflated` counts the bytes ready.
  const bool interlaced = picture.Interlacing == 1;
  std::size_t total = 0;
  ForEachRow(h, interlaced, [&](const TRowPlace& at, bool) { total += FileRowBytes(h, at.count) + 1; });
  constexpr std::size_t kKeptBytes = 32 << 20;
  thread_local std::vector<std::uint8_t> kept;
  std::vector<std::uint8_t> own;
  std::vector<std::uint8_t>& rows = total <= kKeptBytes ? kept : own;
  if (rows.size() < total) rows.resize(total);
  std::atomic<std::size_t> inflated{0};
  std::atomic<bool> failed{false};
  constexpr std::size_t kPiece = 64 * 1024;

  TThreadPool::Shared().ParallelFor(2, [&](std::size_t part) {
    if (part == 0) {
      try {
        for (std::size_t done = 0; done < total;) {
          const std::size_t n = std::min(kPiece, total - done);
          inflateInto(rows.data() + done, n);
          done += n;
          inflated.store(done, std::memory_order_release);
          inflated.notify_one();
        }
      } catch (...) {
        failed.store(true);
        inflated.store(total, std::memory_order_release);
        inflated.notify_one();
        throw;
      }
      return;
    }
    std::size_t at = 0, ready = 0;
    const std::uint8_t* before = previous.data();
    ForEachRow(h, interlaced, [&](const TRowPlace& place, bool fresh) {
      const std::size_t n = FileRowBytes(h, place.count);
      while (ready < at + n + 1) {
        inflated.wait(ready, std::memory_order_acquire);
        ready = inflated.load(std::memory_order_acquire);
      }
      if (failed.load()) return;
      std::uint8_t* row = rows.data() + at;
      if (fresh) before = previous.data();  // zeros: the row above the first of a pass
      Unfilter(row[0], row + 1, before + 1, n, offset);
      StoreRow(h, picture.GammaLut, identity, row + 1, place);
      before = row;
      at += n + 1;
    });
  });
  // What zlib left of the chunk's data goes unread (its CRC was checked): the reader is
  // already past the data, at the CRC.
  reader.Skip(4);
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

std::string TPngPicture::DeflatedImageData() const {
  if (Interlacing != 1)
    return DeflateRows(Header(), DeflateLevel, WriteFilters, [this] { return TRowFilter(*this); });
  const std::string rows = InterlacedRows(*this);
  std::string compressed;
  if (!DeflateBuffer(rows.data(), rows.size(), std::min<int>(DeflateLevel, 9), compressed, RowsInput(WriteFilters)))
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

void TChunkIDAT::SaveToStream(std::string& out) {
  const TPngPicture& picture = Owner();
  const std::string compressed = picture.DeflatedImageData();
  // One chunk per IdatLimit bytes of the stream.
  const std::size_t limit = static_cast<std::size_t>(picture.IdatLimit());
  const auto* data = reinterpret_cast<const std::uint8_t*>(compressed.data());
  for (std::size_t start = 0; start < compressed.size(); start += limit)
    AppendChunk(out, "IDAT", data + start, std::min(limit, compressed.size() - start));
}

// ---------------------------------------------------------------------------------------
// Chunk list

TChunk* TPNGList::Item(int index) const {
  return index >= 0 && index < Count() ? items_[index].get() : nullptr;
}

void TPNGList::Add(std::unique_ptr<TChunk> chunk) { items_.push_back(std::move(chunk)); }

void TPNGList::Insert(int index, std::unique_ptr<TChunk> chunk) {
  items_.insert(items_.begin() + std::clamp(index, 0, Count()), std::move(chunk));
}

void TPNGList::Remove(int index) {
  if (index >= 0 && index < Count()) items_.erase(items_.begin() + index);
}

void TPNGList::Place(std::unique_ptr<TChunk> chunk) {
  const std::string name = chunk->Name();
  const bool critical = name == "IHDR" || name == "IDAT" || name == "PLTE" || name == "IEND";
  if (critical && !owner_.Building) throw EPngError(kPngCriticalChunkExists);
  if ((name == "gAMA" || name == "tRNS" || name == "pHYs") &&
      std::any_of(items_.begin(), items_.end(), [&](const auto& c) { return c->Name() == name; }))
    throw EPngError(kPngCriticalChunkExists);
  auto indexOf = [&](const char* wanted) {
    for (int i = 0; i < Count(); ++i)
      if (items_[i]->Name() == wanted) return i;
    return -1;
  };
  if ((indexOf("IEND") < 0 || indexOf("IHDR") < 0) && !owner_.Building) throw EPngError(kPngImageInvalid);
  int at;
  if (name == "IHDR") {
    at = 0;
  } else if (name == "IEND") {
    at = Count();
  } else if (name == "gAMA" || name == "pHYs" || name == "PLTE") {
    at = indexOf("IHDR") + 1;
  } else if (name == "tRNS") {
    const int plte = indexOf("PLTE"), idat = indexOf("IDAT");
    at = plte >= 0 ? plte + 1 : idat >= 0 ? idat : indexOf("IHDR") + 1;
  } else {
    const int iend = indexOf("IEND");
    at = iend >= 0 ? iend : Count();
  }
  Insert(at, std::move(chunk));
}

// ---------------------------------------------------------------------------------------
// The picture

TPngPicture::TPngPicture() : chunks_(*this) { Clear(); }

TPngPicture::~TPngPicture() = default;

void TPngPicture::Clear() {
  chunks_.Clear();
  for (int i = 0; i < 256; ++i) GammaLut[i] = InverseGammaLut[i] = static_cast<std::uint8_t>(i);
}

void TPngPicture::Swap(TPngPicture& other) {
  std::swap(chunks_.items_, other.chunks_.items_);
  for (auto* list : {&chunks_, &other.chunks_})
    for (int i = 0; i < list->Count(); ++i) list->Item(i)->owner_ = list == &chunks_ ? this : &other;
  std::swap(GammaLut, other.GammaLut);
  std::swap(InverseGammaLut, other.InverseGammaLut);
  std::swap(Interlacing, other.Interlacing);
}

int TPngPicture::Width() const { return HeaderPresent() ? static_cast<int>(Header().Width) : 0; }
int TPngPicture::Height() const { return HeaderPresent() ? static_cast<int>(Header().Height) : 0; }

bool TPngPicture::HeaderPresent() const { return dynamic_cast<TChunkIHDR*>(chunks_.Item(0)) != nullptr; }

TChunkIHDR& TPngPicture::Header() const {
  auto* header = dynamic_cast<TChunkIHDR*>(chunks_.Item(0));
  if (!header) throw EPNGHeaderNotPresent();
  return *header;
}

void TPngPicture::LoadFromMemory(std::string_view bytes) {
  TPngPicture fresh;
  fresh.Interlacing = Interlacing;
  TPngReader reader(bytes);
  if (reader.Left() < 8 || std::memcmp(reader.Here(), kSignature, 8) != 0) throw EPNGInvalidFileHeader();
  reader.Skip(8);
  bool haveImageData = false;
  for (;;) {
    std::uint32_t length;
    std::string name;
    reader.ReadChunkHead(length, name);
    const bool first = fresh.chunks_.Count() == 0;
    if (first && name != "IHDR") throw EPNGIHDRNotFirst();
    // A second header would rebuild the storage the image data is decoded into.
    if (!first && name == "IHDR") throw EPngInvalidIHDR();
    if (name == "cHRM" || (name == "IDAT" && haveImageData)) {
      if (std::size_t{length} + 4 > reader.Left()) throw EPngInvalidCRC();
      reader.Skip(std::size_t{length} + 4);
      continue;
    }
    std::unique_ptr<TChunk> chunk = CreateChunk(fresh, name);
    if (typeid(*chunk) == typeid(TChunk) && chunk->Critical()) throw EPNGUnknownCriticalChunk();
    if (name == "IDAT") {
      fresh.chunks_.Add(std::move(chunk));
      DecodeImageData(fresh, reader, length);
      haveImageData = true;
      continue;
    }
    reader.CheckChunk(length);
    chunk->Data().assign(reader.Here(), reader.Here() + length);
    reader.Skip(std::size_t{length} + 4);
    TChunk& added = *chunk;
    fresh.chunks_.Add(std::move(chunk));
    added.Loaded();
    if (name == "IEND") break;
  }
  if (!haveImageData) throw EPNGNoImageData();
  Swap(fresh);
}

void TPngPicture::LoadFromFile(const std::string& fileName) {
  LoadFromMemory(ReadPictureFile(fileName));
}

void TPngPicture::SaveToStream(std::string& out) {
  out.append(reinterpret_cast<const char*>(kSignature), 8);
  for (int i = 0; i < chunks_.Count(); ++i) chunks_.Item(i)->SaveToStream(out);
}

void TPngPicture::SaveToFile(const std::string& fileName) {
  std::string bytes;
  SaveToStream(bytes);
  WritePictureFile(fileName, bytes);
}

std::unique_ptr<TPngPicture> TPngPicture::CreateBlank(int colorType, int bitDepth, int width, int height) {
  if (!ValidType(colorType, bitDepth)) throw EPNGInvalidSpec();
  if (width < 1 || height < 1 || width > 65535 || height > 65535) throw EPNGInvalidNewSize();
  auto picture = std::make_unique<TPngPicture>();
  picture->Building = true;
  picture->chunks_.AddChunk<TChunkIEND>();
  TChunkIHDR& header = picture->chunks_.AddChunk<TChunkIHDR>();
  header.ColorType = static_cast<std::uint8_t>(colorType);
  header.BitDepth = static_cast<std::uint8_t>(bitDepth == 2 ? 4 : bitDepth);
  header.Width = static_cast<std::uint32_t>(width);
  header.Height = static_cast<std::uint32_t>(height);
  header.PrepareImageData();
  if (colorType == 3) picture->chunks_.AddChunk<TChunkPLTE>().Count = 1 << header.BitDepth;
  picture->chunks_.AddChunk<TChunkIDAT>();
  picture->Building = false;
  return picture;
}

TPNGTransparencyMode TPngPicture::TransparencyMode() const {
  const TChunkIHDR& h = Header();
  const auto* trns = chunks_.FindByClass<TChunktRNS>();
  switch (h.ColorType) {
    case 4: case 6: return ptmPartial;
    case 3: return !trns ? ptmNone : trns->BitTransparency ? ptmBit : ptmPartial;
    default: return trns ? ptmBit : ptmNone;
  }
}

std::uint32_t TPngPicture::TransparentColor() const {
  const auto* trns = chunks_.FindByClass<TChunktRNS>();
  if (!trns || !HeaderPresent()) return 0;
  const TChunkIHDR& h = Header();
  const auto& d = trns->Data();
  auto sample = [&](std::size_t at) -> int {
    if (at + 1 >= d.size()) return 0;
    // 16-bit pictures hold the high byte of each sample, the others the low byte.
    return h.BitDepth == 16 ? d[at] : d[at + 1];
  };
  switch (h.ColorType) {
    case 0: {
      const int level = h.BitDepth == 2 ? sample(0) * 5 : sample(0);
      return SwapRB(std::size_t(level) < h.ColorTable.size() ? h.ColorTable[level] : 0);
    }
    case 2: return std::uint32_t(GammaLut[sample(4)]) << 16 | std::uint32_t(GammaLut[sample(2)]) << 8 | GammaLut[sample(0)];
    case 3:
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
  fresh.Building = true;
  for (int i = 0; i < source->chunks_.Count(); ++i) {
    const TChunk& from = *source->chunks_.Item(i);
    std::unique_ptr<TChunk> chunk = CreateChunk(fresh, from.Name());
    chunk->Assign(from);
    fresh.chunks_.Add(std::move(chunk));
  }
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
    const QImage source = mono ? bitmap.convertToFormat(QImage::Format_Mono) : bitmap;
    const QList<QRgb> table = source.colorTable();
    h.ColorTable.assign(std::size_t{1} << bits, 0);
    for (int i = 0; i < table.size() && i < (1 << bits); ++i) h.ColorTable[i] = table[i] & 0xFFFFFF;
    const std::size_t bytes = FileRowBytes(h, h.Width);
    for (int y = 0; y < source.height(); ++y)
      std::memcpy(h.PixelData.Data() + std::size_t(y) * h.RowStride, source.constScanLine(y), bytes);
  } else {
    const QImage source = bitmap.convertToFormat(QImage::Format_BGR888);
    if (source.isNull()) throw std::bad_alloc();
    for (int y = 0; y < source.height(); ++y)
      std::memcpy(h.PixelData.Data() + std::size_t(y) * h.RowStride, source.constScanLine(y),
                  std::size_t(source.width()) * 3);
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
  std::memset(h.AlphaPlane.Data(), 255, h.AlphaPlane.Size());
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
    case 4: row[x] = color & 0xFF; return;
    default:
      row[3 * x] = color >> 16 & 0xFF, row[3 * x + 1] = color >> 8 & 0xFF, row[3 * x + 2] = color & 0xFF;
  }
}

void TPngPicture::Resize(int width, int height) {
  if (width < 1 || height < 1 || width > 65535 || height > 65535) throw EPNGInvalidNewSize();
  TChunkIHDR& h = Header();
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
    QImage image(h.PixelData.Data(), int(h.Width), int(h.Height), h.RowStride, QImage::Format_BGR888);
    QPainter painter(&image);
    paint(painter);
    return;
  }
  QImage image(int(h.Width), int(h.Height), QImage::Format_RGB32);
  if (image.isNull()) throw std::bad_alloc();
  for (std::uint32_t y = 0; y < h.Height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(int(y)));
    const std::uint8_t* row = Scanline(int(y));
    for (std::uint32_t x = 0; x < h.Width; ++x) {
      const int index = GetIndex(row, x, h.DibBits);
      line[x] = 0xFF000000u | (std::size_t(index) < h.ColorTable.size() ? h.ColorTable[index] : 0);
    }
  }
  {
    QPainter painter(&image);
    paint(painter);
  }
  std::unordered_map<std::uint32_t, int> nearest;
  for (std::uint32_t y = 0; y < h.Height; ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(int(y)));
    std::uint8_t* row = Scanline(int(y));
    for (std::uint32_t x = 0; x < h.Width; ++x) {
      const std::uint32_t rgb = line[x] & 0xFFFFFF;
      auto found = nearest.find(rgb);
      if (found == nearest.end()) found = nearest.emplace(rgb, NearestIndex(h.ColorTable, rgb)).first;
      SetIndex(row, x, h.DibBits, found->second);
    }
  }
}

void TPngPicture::SaveToClipboardFormat() const {
  QImage image;
  AssignTo(image);
  QGuiApplication::clipboard()->setImage(image);
}

void TPngPicture::LoadFromClipboardFormat() {
  const QImage image = QGuiApplication::clipboard()->image();
  if (image.isNull()) throw EPNGNoImageData();
  AssignHandle(image, false);
}

}  // namespace ravelo
