#include "output/Funzioniesportazione.h"

#include <cstdio>

#include "catalog/Funzionicattura.h"
#include "catalog/Percorsi.h"
#include "controls/Colors.h"
#include "foundation/Clock.h"
#include "foundation/DateTime.h"
#include "foundation/Settings.h"
#include "foundation/Support/Supportfiles.h"
#include "foundation/Support/Supporto.h"
#include "foundation/Support/Supportstring.h"
#include "imaging/Bmpfile.h"
#include "imaging/Pngcodec.h"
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

}  // namespace

std::string ExportFileName(TDataSet& screens, TDataSet& extra, const std::string& folder, const std::string& scheme,
                           int digits, const std::string& extension) {
  const TDateTime date = screens.FieldByName("Date")->AsDateTime();
  const DateTimeParts taken = DecodeDateTime(date);
  std::string name = ReplaceAll(scheme, "[Index]", Padded(screens.FieldByName("ImgIndex")->AsInteger(), digits));
  name = ReplaceAll(name, "[Date]", DateToken(taken));
  name = ReplaceAll(name, "[Time]", TimeToken(taken));
  name = ReplaceAll(name, "[TimeStamp]", MakeTimestamp(date));
  name = ReplaceAll(name, "[ExportTimeStamp]", MakeTimestamp(Now()));
  name = ReplaceAll(name, "[Title]", MakeValidFileName(extra.FieldByName("Title")->AsString()));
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

std::string PrepareImageForExport(const std::string& file, TDataSet& screens, bool withLayer, bool keepAlpha) {
  if (!keepAlpha && UpperCase(ExtractFileExt(file)) == ".PNG")
    return PngToBmp(file, GetTempFolder() + "CurrentScreenPng.bmp");
  return file;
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
  const auto number = [&screens](const char* field) { return std::to_string(screens.FieldByName(field)->AsInteger()); };
  const TDateTime date = screens.FieldByName("Date")->AsDateTime();
  return "   <screenshot id=\"" + number("ImgIndex") + "\">\r\n" + line("path", screens.FieldByName("Path")->AsString()) +
         line("date", RegionalDateText(date)) + line("time", RegionalTimeText(date)) +
         line("keys", extra.FieldByName("Keys")->AsString()) + line("title", extra.FieldByName("Title")->AsString()) +
         line("text", extra.FieldByName("Text")->AsString()) + line("xcursor", number("CursorX")) +
         line("ycursor", number("CursorY")) + line("idcursor", number("CursorID")) +
         line("selected", screens.FieldByName("Selected")->AsBoolean() ? "True" : "False") + "   </screenshot>\r\n";
}

}  // namespace ravelo
