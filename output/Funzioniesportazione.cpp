#include "output/Funzioniesportazione.h"

#include <cstdio>

#include "catalog/CatalogStore.h"
#include "catalog/Funzionicattura.h"
#include "catalog/Percorsi.h"
#include "controls/Colors.h"
#include "designer/Schemarender.h"
#include "foundation/Clock.h"
#include "foundation/DateTime.h"
#include "foundation/Settings.h"
#include "foundation/Support/Supportfiles.h"
#include "foundation/Support/Supportlanguage.h"
#include "foundation/Support/Supporto.h"
#include "foundation/Support/Supportstring.h"
#include "imaging/Bmpfile.h"
#include "imaging/Pngcodec.h"
#include "imaging/Rawbmp.h"
#include "tables/DataSet.h"
#include "tables/Fields.h"

namespace ravelo {
namespace {

std::string Padded(int value, int digits) { return PadLeft(std::to_string(value), digits < 0 ? 0 : digits, "0"); }

std::string TwoDigits(int value) { return Padded(value, 2); }

std::string DateToken(const DateTimeParts& t) {
  return std::to_string(t.year) + "_" + std::to_string(t.month) + "_" + std::to_string(t.day);
}

std::string TimeToken(const DateTimeParts& t) {
  return TwoDigits(t.hour) + "_" + TwoDigits(t.minute) + "_" + TwoDigits(t.second);
}

// The first "[Progressive]" number whose file does not exist yet.
std::string NumberedName(const std::string& name, const std::string& folder, const std::string& extension) {
  const std::string base = FolderWithSlash(folder);
  for (unsigned long n = 0;; ++n) {
    std::string candidate = ReplaceAll(name, "[Progressive]", std::to_string(n));
    if (!FileExists(base + candidate + "." + extension)) return candidate;
  }
}

// The layer of a capture over its picture (a BMP file), or without one over an empty container
// of the capture's size; the sections that failed go to failed.
std::unique_ptr<TRawBMP> RenderLayer(const std::string& layer, const std::string& bmpPicture,
                                     const CatalogStore& capture, std::vector<std::string>& failed) {
  if (bmpPicture.empty()) {
    const QSize container(capture.Width(), capture.Height());
    return RenderSchemaOverImage(layer, nullptr, container, &failed);
  }
  TRawBMP background;
  background.LoadFromFile(bmpPicture);
  return RenderSchemaOverImage(layer, &background, {}, &failed);
}

void ReportLayerFailures(const std::string& file, const std::vector<std::string>& failed,
                         std::vector<std::string>* failures) {
  if (failed.empty() || !failures) return;
  std::string reasons;
  for (const std::string& reason : failed) reasons += "\n" + reason;
  failures->push_back(TranslateFormat("Messages.LivelloNonDisegnato",
                                      "Il livello della cattura {0} non è stato disegnato del tutto:", {file}) +
                      reasons);
}

}  // namespace

std::string ExportFileName(TDataSet& screens, TDataSet& extra, const std::string& folder, const std::string& scheme,
                           int digits, const std::string& extension) {
  const CaptureRow capture = CatalogStore(screens, extra).Row();
  const TDateTime date = capture.Date;
  const DateTimeParts taken = DecodeDateTime(date);
  std::string name = ReplaceAll(scheme, "[Index]", Padded(capture.ImgIndex, digits));
  name = ReplaceAll(name, "[Date]", DateToken(taken));
  name = ReplaceAll(name, "[Time]", TimeToken(taken));
  name = ReplaceAll(name, "[TimeStamp]", MakeTimestamp(date));
  name = ReplaceAll(name, "[ExportTimeStamp]", MakeTimestamp(Now()));
  name = ReplaceAll(name, "[Title]", MakeValidFileName(capture.Title));
  // The scheme dialog refuses separators; a scheme from elsewhere loses them here, so that
  // the name stays inside its folder.
  name = RemoveChars(name, kInvalidFileNameChars);
  if (name.find("[Progressive]") != std::string::npos) name = NumberedName(name, folder, extension);
  return name;
}

std::string PngToBmp(const std::string& pngPath, const std::string& bmpPath) {
  TPngPicture png;
  png.LoadFromFile(pngPath);
  SaveBmpFile(FlattenOnto(png.ToImage(), ToQColor(ProgramSettings.ColoreSfondo)), bmpPath);
  return bmpPath;
}

TWorkFile PrepareImageForExport(const std::string& file, TDataSet& screens, bool withLayer, bool keepAlpha,
                                std::vector<std::string>* failures) {
  if (keepAlpha) return TWorkFile::Borrowed(file);
  const bool hasPicture = !file.empty() && FileExists(file);
  TWorkFile picture = hasPicture && UpperCase(ExtractFileExt(file)) == ".PNG"
                          ? TWorkFile::Owned(PngToBmp(file, GetTempFolder() + "CurrentScreenPng.bmp"))
                          : TWorkFile::Borrowed(file);
  if (!withLayer) return picture;
  const CatalogStore capture(screens);
  const std::string layer = DescriptorFile(capture.ImgIndex());
  if (!FileExists(layer)) return picture;
  std::vector<std::string> failed;
  try {
    std::unique_ptr<TRawBMP> rendered =
        RenderLayer(layer, hasPicture ? picture.Path() : std::string(), capture, failed);
    const std::string output = GetTempFolder() + "CurrentScreen.bmp";
    SaveBmpFile(rendered->MemoryImage(), output);
    ReportLayerFailures(file, failed, failures);
    return TWorkFile::Owned(output);
  } catch (const std::exception& e) {
    failed.assign(1, e.what());
    ReportLayerFailures(file, failed, failures);
    return picture;
  }
}

std::string XmlHeader() { return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<screenshots>\r\n"; }

std::string XmlFooter() { return "</screenshots>\r\n"; }

std::string XmlText(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (const char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 && c != '\t' && c != '\n' && c != '\r') continue;
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else out += c;
  }
  return out;
}

std::string XmlElement(TDataSet& screens, TDataSet& extra) {
  const auto line = [](const char* tag, std::string_view value) {
    return std::string("      <") + tag + ">" + XmlText(value) + "</" + tag + ">\r\n";
  };
  const CaptureRow capture = CatalogStore(screens, extra).Row();
  const auto number = [](int value) { return std::to_string(value); };
  return "   <screenshot id=\"" + number(capture.ImgIndex) + "\">\r\n" + line("path", capture.Path) +
         line("date", RegionalDateText(capture.Date)) + line("time", RegionalTimeText(capture.Date)) +
         line("keys", capture.Keys) + line("title", capture.Title) + line("text", capture.Text) +
         line("xcursor", number(capture.CursorX)) + line("ycursor", number(capture.CursorY)) +
         line("idcursor", number(capture.CursorID)) + line("selected", capture.Selected ? "True" : "False") +
         "   </screenshot>\r\n";
}

}  // namespace ravelo
