/*
 * Turns a typed template name into a path, preferring a file already in the folder over a new
 * name. Typing " invoice " finds "Invoice.SCM", since names and extensions are compared without
 * case.
 */
#include "designer/Reportfiles.h"

#include <QString>
#include <filesystem>
#include <system_error>

#include "foundation/Sharedmodule.h"

namespace ravelo {

std::string TemplateNameOf(const std::string& typed) {
  return QString::fromStdString(typed).trimmed().toStdString();
}

std::string TemplateFileIn(const std::string& folder, const std::string& name, const std::string& extension) {
  const QString wanted = QString::fromStdString(TemplateNameOf(name));
  // With the error code, a missing or unreadable folder ends the search without throwing, and the
  // new path is returned.
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::filesystem::path& file = it->path();
    if (QString::fromStdString(file.extension().string()).compare(QString::fromStdString(extension),
                                                                  Qt::CaseInsensitive) != 0)
      continue;
    if (QString::fromStdString(file.stem().string()).trimmed().compare(wanted, Qt::CaseInsensitive) == 0)
      return file.string();
  }
  // The parts are simply joined, so folder must end with its separator.
  return folder + wanted.toStdString() + extension;
}

std::string ReportTemplateFile(const std::string& name) { return TemplateFileIn(UserSubFolder("Report"), name, ".scm"); }

}  // namespace ravelo
