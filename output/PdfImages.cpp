#include "output/PdfImages.h"

namespace ravelo {
namespace {

std::unique_ptr<TPdfImageCreator> FindImageCreator(std::string_view name) {
  if (name == "Pdf-Bitmap") return std::make_unique<TPdfBitmapImage>();
  return nullptr;
}

void AppendRows(const QImage& image, int bytesPerRow, std::string& out) {
  out.reserve(static_cast<std::size_t>(bytesPerRow) * static_cast<std::size_t>(image.height()));
  for (int y = 0; y < image.height(); ++y)
    out.append(reinterpret_cast<const char*>(image.constScanLine(y)), static_cast<std::size_t>(bytesPerRow));
}

}  // namespace

std::unique_ptr<TPdfArray> TPdfImageCreator::IndexedColorSpace(const QImage& bitmap) {
  if (bitmap.format() != QImage::Format_Indexed8)
    throw EPdfInvalidImageFormat("only 8 bit color image is allowed.");
  const QList<QRgb> palette = bitmap.colorTable();
  std::string lookup = "<";
  for (int i = 0; i < 256; ++i) {
    const QRgb c = i < palette.size() ? palette[i] : qRgb(0, 0, 0);
    for (const int component : {qRed(c), qGreen(c), qBlue(c)}) {
      AppendHex(lookup, static_cast<unsigned>(component), 2);
      lookup += ' ';
    }
  }
  lookup += '>';
  auto space = std::make_unique<TPdfArray>();
  space->AppendItem(std::make_unique<TPdfName>("Indexed"));
  space->AppendItem(std::make_unique<TPdfName>("DeviceRGB"));
  space->AppendItem(std::make_unique<TPdfNumber>(255));
  space->AppendItem(std::make_unique<TPdfBinary>(std::move(lookup)));
  return space;
}

std::unique_ptr<TPdfImage> TPdfBitmapImage::CreateImage(const QImage& picture) {
  if (picture.isNull()) throw EPdfInvalidImageFormat("CreateImage --the picture is empty.");
  auto image = std::make_unique<TPdfImage>();
  TPdfDictionary& dict = image->Attributes();
  dict.PutEntry("Type", std::make_unique<TPdfName>("XObject"));
  dict.PutEntry("Subtype", std::make_unique<TPdfName>("Image"));
  if (picture.format() == QImage::Format_Indexed8) {
    AppendRows(picture, picture.width(), image->Bytes());
    dict.PutEntry("ColorSpace", IndexedColorSpace(picture));
  } else {
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    if (rgb.isNull()) throw EPdfInvalidImageFormat("CreateImage --the picture can not be converted.");
    AppendRows(rgb, rgb.width() * 3, image->Bytes());
    dict.PutEntry("ColorSpace", std::make_unique<TPdfName>("DeviceRGB"));
  }
  dict.PutEntry("Width", std::make_unique<TPdfNumber>(picture.width()));
  dict.PutEntry("Height", std::make_unique<TPdfNumber>(picture.height()));
  dict.PutEntry("BitsPerComponent", std::make_unique<TPdfNumber>(8));
  dict.ArrayEntry("Filter")->AppendItem(std::make_unique<TPdfName>("FlateDecode"));
  return image;
}

std::unique_ptr<TPdfImage> CreatePdfImage(const QImage& picture, std::string_view creatorName) {
  const std::unique_ptr<TPdfImageCreator> creator = FindImageCreator(creatorName);
  if (!creator) throw EPdfInvalidValue("AddImage --InvalidImageClassName:" + std::string(creatorName));
  return creator->CreateImage(picture);
}

}  // namespace ravelo
