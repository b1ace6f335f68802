#pragma once

#include <array>
#include <cstdint>
#include <string>

#include <QImage>

#include "imaging/Rawrgb.h"

// TRaw256: the 8-bit sibling of TRawBMP, one palette index a pixel with its own table of
// 256 colours. Rows are reached through Pixels() (the row table) from the bottom of the
// picture. An index shows the colour of its table entry; entries the file did not fill are
// black.
namespace ravelo {

// How a picture of more than 8 bits per pixel becomes 256 colours.
enum TConversionMode {
  cmGray,    // index = (blue + green + red) / 3 over a grey table
  cmCut,     // the exact colours when there are at most 256, else median cut
  cmDither,  // median cut with serpentine error diffusion
};

class TRaw256 : public TRawRGB {
 public:
  TRaw256();

  // The row table (row 0 at the bottom), one byte a pixel.
  std::uint8_t* const* Pixels() const { return Rows(); }
  // The colour table, 0x00RRGGBB.
  std::array<std::uint32_t, 256>& Colors() { return colors_; }
  const std::array<std::uint32_t, 256>& Colors() const { return colors_; }

  // Reads a BMP file: files of up to 8 bits keep their indexes and colour table, deeper
  // ones are reduced with mode. A file that cannot be opened leaves the bitmap as it was; a
  // damaged one throws EInvalidGraphic and also leaves it.
  void LoadFromFile(const std::string& fileName, TConversionMode mode);
  // Adds the amounts to red, green and blue of every table entry, each limited to 0..255.
  void AdjustColors(int dr, int dg, int db);
  // A Format_Indexed8 image over the bitmap's memory with its colour table.
  QImage MemoryImage() const override;

 private:
  std::array<std::uint32_t, 256> colors_{};
};

}  // namespace ravelo
