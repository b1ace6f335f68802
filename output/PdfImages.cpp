#include "output/PdfImages.h"

#include <future>

#include "foundation/StopRequest.h"
#include "imaging/Pngwriter.h"

namespace ravelo {
namespace {

std::unique_ptr<TPdfImageCreator> FindImageCreator(std::string_view name) {
  if (name == "Pdf-Bitmap") return std::make_unique<TPdfBitmapImage>();
  return nullptr;
}

// The picture's rows as a PNG file holds them: each row filtered, with its filter byte before
// it, all deflated at level 9 (side by side on the shared threads). A reader undoes the filters
// by /Predictor 15. The Up filter makes the rows of a screenshot, which mostly repeat the row
// above, into runs of zeros: smaller than Sub's rows, and twice as fast to deflate at level 9.
std::string PngRowData(const QImage& picture) {
  const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
  if (rgb.isNull()) throw EPdfInvalidImageFormat("CreateImage --the picture can not be converted.");
  return DeflatedRgbImageData(rgb, FilterBit(pfUp), 9);
}

// The rows made on a thread of their own, which lets the picture go once they are made. They
// stop with the work that asked for them (EStopped, when the bytes are taken).
std::future<std::string> PngRowDataInBackground(const QImage& picture) {
  return std::async(std::launch::async, [picture, stop = CurrentStopRequest()]() mutable {
    const TStopScope stoppable(stop);
    const QImage held = std::move(picture);
    return PngRowData(held);
  });
}

// The parameters of the one filter; an array, as the filters are one.
std::unique_ptr<TPdfArray> PngPredictor(int columns) {
  auto parameters = std::make_unique<TPdfDictionary>();
  parameters->PutEntry("Predictor", std::make_unique<TPdfNumber>(15));
  parameters->PutEntry("Colors", std::make_unique<TPdfNumber>(3));
  parameters->PutEntry("BitsPerComponent", std::make_unique<TPdfNumber>(8));
  parameters->PutEntry("Columns", std::make_unique<TPdfNumber>(columns));
  auto perFilter = std::make_unique<TPdfArray>();
  perFilter->AppendItem(std::move(parameters));
  return perFilter;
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
    if (Rows == TPdfImageRows::MadeInBackground)
      image->MakeBytesLater(PngRowDataInBackground(picture));
    else
      image->Bytes() = PngRowData(picture);
    image->Deflated = true;
    dict.PutEntry("ColorSpace", std::make_unique<TPdfName>("DeviceRGB"));
  }
  dict.PutEntry("Width", std::make_unique<TPdfNumber>(picture.width()));
  dict.PutEntry("Height", std::make_unique<TPdfNumber>(picture.height()));
  dict.PutEntry("BitsPerComponent", std::make_unique<TPdfNumber>(8));
  dict.ArrayEntry("Filter")->AppendItem(std::make_unique<TPdfName>("FlateDecode"));
  if (image->Deflated) dict.PutEntry("DecodeParms", PngPredictor(picture.width()));
  return image;
}

std::unique_ptr<TPdfImage> CreatePdfImage(const QImage& picture, std::string_view creatorName,
                                          TPdfImageRows rows) {
  const std::unique_ptr<TPdfImageCreator> creator = FindImageCreator(creatorName);
  if (!creator) throw EPdfInvalidValue("AddImage --InvalidImageClassName:" + std::string(creatorName));
  creator->Rows = rows;
  return creator->CreateImage(picture);
}

}  // namespace ravelo
