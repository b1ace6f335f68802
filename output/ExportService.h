#pragma once

#include <memory>
#include <string>

#include "foundation/StringList.h"

namespace ravelo {

// What an export of the selected captures left: the files written, and whether the user
// stopped it (Annulla, or the exit) before it had done everything.
struct TExportResult {
  std::unique_ptr<TStringList> Files = std::make_unique<TStringList>();
  bool Interrupted = false;
};

// The exports other commands build on: the selected captures into files, and the picture on
// display into one file.
class TExportService {
 public:
  virtual ~TExportService() = default;

  // Saves the catalog and runs the export of the selected captures as ext into folder, named
  // by scheme, under the progress window.
  virtual TExportResult StartImageExport(const std::string& folder, const std::string& scheme, const std::string& ext,
                                         bool withLayer, bool autoClose) = 0;
  // Every selected capture into one file ("XML", or "PDF" laid out by reportTemplate, the
  // ReportPdf setting's template when empty); the list holds that file once it is written.
  virtual TExportResult StartSingleFileExport(const std::string& file, const std::string& ext, bool autoClose,
                                              const std::string& reportTemplate = {}) = 0;
  // Writes the picture on display to file in the format its extension names; false, after an
  // error box, when nothing could be written.
  virtual bool SaveImageByExtension(const std::string& file, bool* copiedStored = nullptr) = 0;

 protected:
  TExportService() = default;
  TExportService(const TExportService&) = default;
  TExportService& operator=(const TExportService&) = default;
};

}  // namespace ravelo
