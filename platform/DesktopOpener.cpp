/*
 * Turns the text into a URL and hands it to Qt's desktop services.
 */
#include "platform/DesktopOpener.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace ravelo::platform {

bool OpenWithDesktop(const std::string& fileOrAddress) {
  const QString text = QString::fromStdString(fileOrAddress);
  // A relative path is made absolute, as a file URL needs.
  const QUrl url = QFileInfo::exists(text) ? QUrl::fromLocalFile(QFileInfo(text).absoluteFilePath())
                                           : QUrl::fromUserInput(text);
  return url.isValid() && QDesktopServices::openUrl(url);
}

}  // namespace ravelo::platform
