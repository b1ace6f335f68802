/*
 * Writes and reads PNG files in memory with libpng, so that other PNG code can be compared with
 * it. LibpngWrite turns a TRawPng into file bytes and LibpngRead turns file bytes into a TRawPng,
 * both without transforming the samples. Data passes through callbacks working on strings, and a
 * libpng error jumps back to the setjmp in the running function, which frees the libpng structures
 * and returns an empty result.
 */
#include "tests/imaging/Libpngreference.h"

#include <csetjmp>
#include <cstring>
#include <png.h>

namespace ravelo::test {

namespace {

// Warnings (a gAMA of 0, say) are not what the callers look at; pngcheck judges validity.
void OnLibpngWarning(png_structp, png_const_charp) {}

}  // namespace

std::string LibpngWrite(const TRawPng& raw, int filters, int level) {
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, OnLibpngWarning);
  png_infop info = png_create_info_struct(png);
  // No error callback was given, so libpng's own handler jumps here. The jump point has to be set
  // before the calls below, which can fail on a bad header or picture.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, png_size_t size) {
        static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<const char*>(data), size);
      },
      nullptr);
  png_set_IHDR(png, info, raw.width, raw.height, raw.bitDepth, raw.colorType, raw.interlace,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> palette;
  // Takes whole triples only: 7 bytes give two entries and the last byte is dropped.
  for (std::size_t i = 0; i + 2 < raw.palette.size(); i += 3)
    palette.push_back({png_byte(raw.palette[i]), png_byte(raw.palette[i + 1]), png_byte(raw.palette[i + 2])});
  if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  if (!raw.trns.empty()) {
    if (raw.colorType == PNG_COLOR_TYPE_PALETTE) {
      png_set_tRNS(png, info, reinterpret_cast<png_const_bytep>(raw.trns.data()), static_cast<int>(raw.trns.size()),
                   nullptr);
    } else {
      // Samples are two bytes, high byte first: 0x01 0x2C give 300. The cast to uint8_t keeps a
      // char above 0x7F from being sign-extended. Grey needs 2 bytes in trns, RGB needs 6.
      auto sample = [&](int i) { return png_uint_16(std::uint8_t(raw.trns[2 * i]) << 8 | std::uint8_t(raw.trns[2 * i + 1])); };
      png_color_16 colour{};
      if (raw.colorType == PNG_COLOR_TYPE_GRAY)
        colour.gray = sample(0);
      else
        colour.red = sample(0), colour.green = sample(1), colour.blue = sample(2);
      png_set_tRNS(png, info, nullptr, 0, &colour);
    }
  }
  png_set_filter(png, PNG_FILTER_TYPE_BASE, filters < 0 ? PNG_ALL_FILTERS : filters);
  png_set_compression_level(png, level);
  std::vector<png_bytep> rows;
  // libpng gets pointers to the rows, not copies, so the strings must stay in place until
  // png_write_png is done, and there must be raw.height of them.
  for (const std::string& row : raw.rows) rows.push_back(reinterpret_cast<png_bytep>(const_cast<char*>(row.data())));
  png_set_rows(png, info, rows.data());
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

TRawPng LibpngRead(const std::string& bytes) {
  TRawPng raw;
  struct TSource {
    const std::string* bytes;
    std::size_t pos;
  } source{&bytes, 0};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, OnLibpngWarning);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return TRawPng();
  }
  png_set_read_fn(png, &source, [](png_structp p, png_bytep data, png_size_t size) {
    auto* s = static_cast<TSource*>(png_get_io_ptr(p));
    // png_error does not return but jumps to the setjmp above, so a file cut short ends as an
    // empty picture and the copy stays inside the string.
    if (s->pos + size > s->bytes->size()) png_error(p, "read past the end");
    std::memcpy(data, s->bytes->data() + s->pos, size);
    s->pos += size;
  });
  png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  raw.width = static_cast<int>(png_get_image_width(png, info));
  raw.height = static_cast<int>(png_get_image_height(png, info));
  raw.colorType = png_get_color_type(png, info);
  raw.bitDepth = png_get_bit_depth(png, info);
  raw.interlace = png_get_interlace_type(png, info);
  const std::size_t rowBytes = png_get_rowbytes(png, info);
  png_bytepp rows = png_get_rows(png, info);
  // The rows belong to libpng and go with the destroy call below, so they are copied. The length
  // is given because samples may be zero bytes.
  for (int y = 0; y < raw.height; ++y) raw.rows.emplace_back(reinterpret_cast<const char*>(rows[y]), rowBytes);
  png_colorp palette = nullptr;
  int entries = 0;
  if (png_get_PLTE(png, info, &palette, &entries))
    for (int i = 0; i < entries; ++i) raw.palette += {char(palette[i].red), char(palette[i].green), char(palette[i].blue)};
  png_bytep alpha = nullptr;
  int count = 0;
  png_color_16p colour = nullptr;
  // For a palette picture alpha points to one byte per entry. For a single transparent colour
  // libpng leaves alpha null, and trns stays empty.
  if (png_get_tRNS(png, info, &alpha, &count, &colour) && alpha) raw.trns.assign(reinterpret_cast<char*>(alpha), count);
  png_destroy_read_struct(&png, &info, nullptr);
  return raw;
}

}  // namespace ravelo::test
