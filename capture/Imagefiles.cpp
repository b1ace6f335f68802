#include "capture/Imagefiles.h"

#include <QStringList>
#include <filesystem>

#include "catalog/Percorsi.h"
#include "foundation/Support/Supportlanguage.h"
#include "foundation/StringList.h"
#include "imaging/Bmpfile.h"
#include "imaging/Conversioni.h"
#include "imaging/Graphicfiles.h"

namespace ravelo {
namespace {

std::string UpperExtension(const std::string& path) {
  return UpperCase(std::filesystem::path(path).extension().string());
}

// The description without its own "(...)" at the end.
QString BareDescription(QString description) {
  description = description.trimmed();
  if (description.endsWith(')')) {
    const qsizetype open = description.lastIndexOf('(');
    if (open >= 0) description.truncate(open);
  }
  return description.trimmed();
}

}  // namespace

std::string ImageFileFilter() {
  return Translate("Messages.FileBMP", "File BMP") + " (*.bmp)|*.BMP| " + Translate("Messages.FilePNG", "File PNG") +
         " (*.png)|*.PNG| " + Translate("Messages.FileJPG", "File JPEG") + " (*.jpg)|*.JPG| " +
         Translate("Messages.FileGIF", "File GIF") + " (*.gif)|*.GIF| " +
         Translate("Messages.FileQualunque", "Tutti i file") + " (*.*)|*.*";
}

QString QtFileDialogFilter(const std::string& filter) {
  const QStringList parts = QString::fromStdString(filter).split('|');
  QStringList entries;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns;
    for (const QString& mask : parts[i + 1].split(';', Qt::SkipEmptyParts)) {
      const QString trimmed = mask.trimmed();
      for (const QString& pattern : trimmed == "*.*" ? QStringList{"*"} : QStringList{trimmed.toLower(), trimmed.toUpper()})
        if (!patterns.contains(pattern)) patterns << pattern;
    }
    entries << BareDescription(parts[i]) + " (" + patterns.join(' ') + ")";
  }
  return entries.join(";;");
}

QImage LoadImageAsBitmap(const std::string& path) {
  const std::string extension = UpperExtension(path);
  bool (*convert)(const std::string&, const std::string&) = nullptr;
  if (extension == ".PNG") convert = PngFileToBmp;
  if (extension == ".JPG" || extension == ".JPEG") convert = JpegFileToBmp;
  if (!convert) return LoadBmpFile(path);
  const std::string work = GetTempFolder() + "Convert.bmp";
  if (!convert(path, work)) throw EInvalidGraphic(kInvalidBitmapText);
  struct RemoveWork {
    const std::string& path;
    ~RemoveWork() {
      std::error_code ignored;
      std::filesystem::remove(path, ignored);
    }
  } remove{work};
  return LoadBmpFile(work);
}

}  // namespace ravelo
