/*
 * Translates PNG chunks between their raw bytes and the fields, colour tables and pixel storage of
 * a picture. On reading, Loaded parses the bytes already in Data(); on writing, most SaveToStream
 * methods rebuild those bytes from the fields and append the framed chunk. The chunks share state
 * through their owner: the header holds the storage and colour table that the palette chunk fills,
 * and the gamma chunk sets the lookup tables that palette entries pass through. The header
 * therefore has to be loaded before the palette and transparency chunks, and gamma before the
 * palette it is to affect. TPNGList::Place keeps new chunks in an order that suits this.
 */
#include "imaging/Pngchunks.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <zlib.h>

#include "foundation/Zlib.h"
#include "imaging/Pngcodec.h"
#include "imaging/Pnglayout.h"
#include "imaging/Pngwriter.h"

namespace ravelo {

namespace {

std::uint16_t BE16(const std::uint8_t* p) { return std::uint16_t(p[0] << 8 | p[1]); }

void AppendBE32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  std::uint8_t b[4];
  PutBE32(b, v);
  out.insert(out.end(), b, b + 4);
}
void AppendBE16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(std::uint8_t(v >> 8));
  out.push_back(std::uint8_t(v));
}

// zlib inflation of a whole buffer, giving up past limit bytes of output.
bool InflateAll(const std::uint8_t* data, std::size_t size, std::size_t limit, std::string& out) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return false;
  z.next_in = const_cast<Bytef*>(data);
  // avail_in is narrower than size_t on 64-bit platforms, so the size is capped instead of
  // wrapping round.
  z.avail_in = static_cast<uInt>(std::min<std::size_t>(size, UINT32_MAX));
  char buffer[16384];
  int result = Z_OK;
  while (result == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(buffer);
    z.avail_out = sizeof buffer;
    result = inflate(&z, Z_NO_FLUSH);
    out.append(buffer, sizeof buffer - z.avail_out);
    // The limit is tested after the append, so out can exceed it by up to one 16384-byte buffer
    // before the loop stops.
    if (out.size() > limit) result = Z_MEM_ERROR;
    // Input used up with nothing produced means the stream is cut short; without this exit the
    // loop would need another call to find that out.
    if (result == Z_OK && z.avail_out == sizeof buffer && z.avail_in == 0) result = Z_BUF_ERROR;
  }
  inflateEnd(&z);
  // Only a stream that reached its end counts. On failure out may still hold partial text, so the
  // caller must discard it.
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
  // The cube gives 216 entries in steps of 51, leaving 40 greys that run from 8 to 242 in steps of
  // 6.
  for (int i = 0; table.size() < 256; ++i) {
    const std::uint32_t v = std::uint32_t(8 + i * 6);
    table.push_back(v << 16 | v << 8 | v);
  }
  table.resize(entries);
  return table;
}

}  // namespace

// Names are matched with case, since case carries meaning in PNG chunk names. An unmatched name
// still yields a chunk, so the result is not null.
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

TChunk::TChunk(TPngPicture& owner, std::string name) : owner_(&owner), name_(std::move(name)) {}

// The owner is left alone: a copied chunk belongs to the picture it was created for.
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
  // Must follow the field copies, which determine the buffer sizes, so that each block below
  // matches its source in length. It also resets the colour table, which is why that is copied
  // last.
  PrepareImageData();
  std::memcpy(PixelData.Data(), header->PixelData.Data(), PixelData.Size());
  if (AlphaPlane.Size()) std::memcpy(AlphaPlane.Data(), header->AlphaPlane.Data(), AlphaPlane.Size());
  if (LowBytes.Size()) std::memcpy(LowBytes.Data(), header->LowBytes.Data(), LowBytes.Size());
  ColorTable = header->ColorTable;
}

// Every check comes before PrepareImageData, so a rejected header allocates no pixel storage. The
// fields are already overwritten by the time a check after the length test throws.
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
  // The picture's setting takes over from here: saving writes Owner().Interlacing, not
  // InterlaceMethod.
  Owner().Interlacing = InterlaceMethod;
  PrepareImageData();
}

void TChunkIHDR::PrepareImageData() {
  // The old buffers are dropped before new ones are allocated, so the two sets don't add up in
  // memory.
  PixelData = TPixelMemory();
  AlphaPlane = TPixelMemory();
  LowBytes = TPixelMemory();
  ColorTable.clear();
  switch (ColorType) {
    case 2: case 6: DibBits = 24; break;
    case 4: DibBits = 8; break;
    // Depth 2 is widened to 4 bits and depth 16 is held as 8 bits, with LowBytes as a second plane
    // of the same layout.
    default: DibBits = BitDepth == 2 ? 4 : std::min<int>(BitDepth, 8);
  }
  PaletteBacked = ColorType == 0 || ColorType == 3 || ColorType == 4;
  // Rows are padded to a multiple of 4 bytes: 10 pixels of 24 bits are 240 bits, (240 + 31) >> 5
  // is 8, and the stride is 32 bytes. The 64-bit arithmetic keeps wide rows from overflowing.
  const std::int64_t stride = ((std::int64_t{DibBits} * Width + 31) >> 5) * 4;
  RowStride = static_cast<int>(stride);
  if (ColorType == 4 || ColorType == 6) AlphaPlane = TPixelMemory(std::size_t{Width} * Height);
  if (BitDepth == 16) LowBytes = TPixelMemory(static_cast<std::size_t>(stride * Height));
  if (ColorType == 3)
    ColorTable = HalftonePalette(1 << DibBits);
  else if (PaletteBacked)
    ColorTable = GreyPalette(BitDepth == 16 ? 256 : 1 << BitDepth, Owner().GammaLut);
  // Gives every index that DibBits can express an entry. A 2-bit grey picture asks for 4 greys but
  // is stored in 4 bits, so the table is padded with black to 16.
  if (PaletteBacked) ColorTable.resize(std::size_t{1} << DibBits);
  PixelData = TPixelMemory(static_cast<std::size_t>(stride * Height));
}

void TChunkIHDR::SaveToStream(std::string& out) {
  // The stored rows are already 4 bits wide, so the header has to announce 4. This changes the
  // live field, not just the bytes written.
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

// Copies the entry count but no colours; those live in the header's ColorTable and come across
// with the header's own Assign.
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
  // A true-colour picture may carry a palette too; its Count is kept but there is no table to
  // fill.
  if (!header.PaletteBacked) return;
  const auto& gamma = Owner().GammaLut;
  std::vector<std::uint32_t> table = header.ColorTable;
  // The table grows if the file has more entries than the depth can index, and never shrinks, so
  // pixel indexes stay within it. With 10 entries in an 8-bit picture, the remaining 246 become
  // black below.
  if (table.size() < std::size_t(Count)) table.resize(Count);
  for (int i = 0; i < Count; ++i)
    table[i] = std::uint32_t(gamma[d[3 * i]]) << 16 | std::uint32_t(gamma[d[3 * i + 1]]) << 8 | gamma[d[3 * i + 2]];
  // Indexes past the file's palette show black.
  std::fill(table.begin() + Count, table.end(), 0);
  header.ColorTable = std::move(table);
}

void TChunkPLTE::SaveToStream(std::string& out) {
  const TChunkIHDR& header = Owner().Header();
  // A count of 0 means no palette was loaded or assigned, so the header's whole table is written.
  if (Count == 0) Count = static_cast<int>(header.ColorTable.size());
  const auto& inverse = Owner().InverseGammaLut;
  auto& d = Data();
  d.clear();
  for (int i = 0; i < Count; ++i) {
    const std::uint32_t c = i < int(header.ColorTable.size()) ? header.ColorTable[i] : 0;
    // Table colours are gamma-corrected, so each component goes back through the inverse table to
    // approach the value the file had.
    d.push_back(inverse[c >> 16 & 0xFF]), d.push_back(inverse[c >> 8 & 0xFF]), d.push_back(inverse[c & 0xFF]);
  }
  WriteChunk(out);
}

// The range is set by Count rather than the table size, which can be larger. The colour returned
// is the gamma-corrected one.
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

// The value is gamma times 100000; data shorter than four bytes reads as 0, which Loaded takes as
// no correction.
std::uint32_t TChunkgAMA::Gamma() const { return Data().size() >= 4 ? BE32(Data().data()) : 0; }

void TChunkgAMA::Loaded() {
  const std::uint32_t g = Gamma();
  if (g == 0) return;
  auto& picture = Owner();
  // Corrects for a display gamma of 2.2. A file value of 45455 gives an exponent of about 1 and
  // leaves samples nearly unchanged; 100000 gives about 0.4545, which lifts sample 128 to 186.
  const double exponent = 1.0 / ((g / 100000.0) * 2.2);
  for (int i = 0; i < 256; ++i) {
    const std::uint8_t v = i == 0 ? 0 : static_cast<std::uint8_t>(std::min(255.0, std::nearbyint(std::pow(i / 255.0, exponent) * 255)));
    picture.GammaLut[i] = v;
    // When several samples map to one value the highest wins: with 100000 both 254 and 255 become
    // 255, whose inverse is 255. Values that no sample reaches keep their earlier inverse.
    picture.InverseGammaLut[v] = static_cast<std::uint8_t>(i);
  }
}

// Transparency ------------------------------------------------------------------------

TChunktRNS::TChunktRNS(TPngPicture& owner) : TChunk(owner, "tRNS") {}

// A source of another class is accepted here, and in the size, time and text chunks, but passes on
// only its name and data.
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
  // The chunk may list fewer entries than the palette has; those not listed are opaque.
  PaletteValues.fill(255);
  std::copy(d.begin(), d.end(), PaletteValues.begin());
  const int colorType = Owner().Header().ColorType;
  // For grey and true colour the data names one transparent colour, so transparency is all or
  // nothing.
  if (colorType == 0 || colorType == 2)
    BitTransparency = true;
  else if (colorType == 3)
    BitTransparency = std::count_if(d.begin(), d.end(), [](std::uint8_t v) { return v != 255; }) == 1;
}

void TChunktRNS::SaveToStream(std::string& out) {
  auto& d = Data();
  // The data keeps its length and only its contents are refreshed, so PaletteValues entries beyond
  // that length are not written. Data() must be sized first for a chunk built in memory.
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
  // Data of any other length is ignored without an error and the fields keep their values; the
  // time chunk does the same unless it has 7 bytes.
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
  // The year takes two bytes, high byte first, so 2024 is written as 07 E8; the five fields after
  // it take one byte each.
  AppendBE16(d, Year);
  d.insert(d.end(), {Month, Day, Hour, Minute, Second});
  WriteChunk(out);
}

// Text --------------------------------------------------------------------------------

TChunktEXt::TChunktEXt(TPngPicture& owner) : TChunk(owner, "tEXt") {}
// Lets the compressed text chunk reuse the keyword handling under its own name.
TChunktEXt::TChunktEXt(TPngPicture& owner, std::string name) : TChunk(owner, std::move(name)) {}

void TChunktEXt::Assign(const TChunk& source) {
  TChunk::Assign(source);
  if (const auto* text = dynamic_cast<const TChunktEXt*>(&source)) Keyword = text->Keyword, Text = text->Text;
}

// Without a NUL the whole data is the keyword.
void TChunktEXt::Loaded() {
  const auto& d = Data();
  // Data this short leaves Keyword and Text as they were.
  if (d.size() <= 2) return;
  const auto nul = std::find(d.begin(), d.end(), 0);
  Keyword.assign(d.begin(), nul);
  Text.assign(nul == d.end() ? d.end() : nul + 1, d.end());
}

void TChunktEXt::SaveToStream(std::string& out) {
  auto& d = Data();
  // The first NUL ends the keyword on reading, so a keyword that contains one would come back
  // split.
  d.assign(Keyword.begin(), Keyword.end());
  d.push_back(0);
  d.insert(d.end(), Text.begin(), Text.end());
  WriteChunk(out);
}

TChunkzTXt::TChunkzTXt(TPngPicture& owner) : TChunktEXt(owner, "zTXt") {}

void TChunkzTXt::Loaded() {
  // The base class extracts the keyword. What it puts in Text is still compressed, so that is
  // cleared at once.
  TChunktEXt::Loaded();
  const auto& d = Data();
  Text.clear();
  if (d.size() <= 3) return;
  const auto nul = std::find(d.begin(), d.end(), 0);
  // For the keyword "Title" the NUL is at 5 and the compressed data starts at 7. Without a NUL,
  // start lands past the end and the size test below skips inflation.
  const std::size_t start = (nul - d.begin()) + 2;  // the NUL and the method byte
  std::string text;
  // Damaged or oversized text leaves Text empty and raises nothing, so the keyword and the rest of
  // the picture still load.
  if (start < d.size() && InflateAll(d.data() + start, d.size() - start, kMaxTextSize, text)) Text = std::move(text);
}

void TChunkzTXt::SaveToStream(std::string& out) {
  // Empty text is replaced by one space, in the field as well as in the file.
  if (Text.empty()) Text = " ";
  std::string compressed;
  // If compression fails the chunk is left out of the output and the caller isn't told.
  if (!DeflateBuffer(Text.data(), Text.size(), Owner().DeflateLevel, compressed)) return;
  auto& d = Data();
  d.assign(Keyword.begin(), Keyword.end());
  d.push_back(0);
  // Compression method 0, which is deflate.
  d.push_back(0);
  d.insert(d.end(), compressed.begin(), compressed.end());
  WriteChunk(out);
}

// Image data --------------------------------------------------------------------------

void TChunkIDAT::SaveToStream(std::string& out) { WriteImageData(Owner(), out); }

// ---------------------------------------------------------------------------------------
// Chunk list

TChunk* TPNGList::Item(int index) const {
  return index >= 0 && index < Count() ? items_[index].get() : nullptr;
}

// Add and Insert apply none of Place's checks or ordering, so the caller answers for the position.
void TPNGList::Add(std::unique_ptr<TChunk> chunk) { items_.push_back(std::move(chunk)); }

void TPNGList::Insert(int index, std::unique_ptr<TChunk> chunk) {
  // Out-of-range positions are clamped: a negative index inserts at the front, one past the end
  // appends.
  items_.insert(items_.begin() + std::clamp(index, 0, Count()), std::move(chunk));
}

void TPNGList::Remove(int index) {
  if (index >= 0 && index < Count()) items_.erase(items_.begin() + index);
}

void TPNGList::Place(std::unique_ptr<TChunk> chunk) {
  const std::string name = chunk->Name();
  const bool critical = name == "IHDR" || name == "IDAT" || name == "PLTE" || name == "IEND";
  // The critical chunks can be placed only while the picture is being built.
  if (critical && !owner_.Building) throw EPngError(kPngCriticalChunkExists);
  // At most one of each of these is accepted, even while building; other names such as the text
  // chunks may repeat.
  if ((name == "gAMA" || name == "tRNS" || name == "pHYs") &&
      std::any_of(items_.begin(), items_.end(), [&](const auto& c) { return c->Name() == name; }))
    throw EPngError(kPngCriticalChunkExists);
  auto indexOf = [&](const char* wanted) {
    for (int i = 0; i < Count(); ++i)
      if (items_[i]->Name() == wanted) return i;
    return -1;
  };
  // A finished picture must have both its header and its end chunk, since the positions below are
  // worked out from them. During building either may be missing, and the -1 from indexOf then
  // becomes position 0 or falls back to the end.
  if ((indexOf("IEND") < 0 || indexOf("IHDR") < 0) && !owner_.Building) throw EPngError(kPngImageInvalid);
  int at;
  if (name == "IHDR") {
    at = 0;
  } else if (name == "IEND") {
    at = Count();
  } else if (name == "gAMA" || name == "pHYs" || name == "PLTE") {
    // Directly behind the header, ahead of chunks placed there earlier: adding gAMA to IHDR, PLTE,
    // IDAT, IEND gives IHDR, gAMA, PLTE, IDAT, IEND, so gamma precedes the palette.
    at = indexOf("IHDR") + 1;
  } else if (name == "tRNS") {
    const int plte = indexOf("PLTE"), idat = indexOf("IDAT");
    // Transparency refers to palette entries, so it follows the palette; without one it goes
    // before the first image data, or behind the header if there is none.
    at = plte >= 0 ? plte + 1 : idat >= 0 ? idat : indexOf("IHDR") + 1;
  } else {
    const int iend = indexOf("IEND");
    // Everything else, image data included, goes just before the end chunk, so chunks of this
    // group keep the order in which they were placed.
    at = iend >= 0 ? iend : Count();
  }
  Insert(at, std::move(chunk));
}

}  // namespace ravelo
