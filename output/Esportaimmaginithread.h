#pragma once

#include <memory>
#include <string>
#include <vector>

#include "catalog/Progressthread.h"
#include "foundation/StringList.h"

// The job that exports the selected captures one by one: as image files named by the export
// name scheme, or all into one XML file.
namespace ravelo {

class CatalogStore;
class TCatalogTable;
class TFormPdfCanvas;
struct TScreensSummary;

class TEsportaImmaginiThread : public TProgressThread {
 public:
  // The job reads private copies of the two table files, so the starter saves the catalog
  // first. resultList (may be null, borrowed) receives the path of every file written.
  TEsportaImmaginiThread(const std::string& catalogFile, bool createSuspended, TStringList* resultList,
                         const std::string& extraFile);
  ~TEsportaImmaginiThread() override;

  std::string Folder;
  std::string NameScheme;
  // "BMP", "JPG", "JPEG", "PNG" or "PDF", in capitals as it goes into the file names, or "XML".
  std::string Extension;
  // With SingleFileMode every capture goes into SingleFile (XML or PDF).
  std::string SingleFile;
  bool SingleFileMode = false;
  bool WithLayer = false;
  // PNG captures are copied as they are into PNG exports.
  bool KeepAlpha = false;
  // Lays out the PDF exports (borrowed; they need it).
  TFormPdfCanvas* PdfCanvas = nullptr;

 protected:
  void Execute() override;

 private:
  // What became of one capture.
  enum class TOutcome { Written, Failed, StopBatch };

  void ExportLoop();
  void OpenExport();
  // The capture current in store (over the private tables), on the worker. A failure is shown
  // and the export goes on, unless the folder takes no file at all.
  TOutcome ExportCurrent(CatalogStore& store, int digits);
  TOutcome Failed(const std::string& text, int code);
  bool WritesXml() const;
  bool WritesPdf() const;
  // One PDF document with the current capture's page; true when it was written. A layer that
  // could not be drawn, or letters no font has, add their message to layerFailures.
  bool ExportPdfPerImage(std::vector<std::string>& layerFailures);
  // The error line and an error box, once the user has closed it.
  void ShowErrorSync(const std::string& text);
  // Each text in its own box, then none left.
  void ShowErrorsSync(std::vector<std::string>& texts);
  // The progress window follows the saving of the one PDF document: its caption and text say
  // so, while its bar goes on counting the captures done.
  void ReportSaveStream(int progress, int completion);
  void CloseExport();

  std::string catalogFile_, extraFile_;
  TStringList* resultList_;
  std::unique_ptr<TCatalogTable> screens_, extra_;
  std::unique_ptr<TScreensSummary> summary_;
  std::string target_;
  int stopCode_ = 0;  // why the folder takes no file, once a failure showed it
  int capturesDone_ = 0;
  bool savingShown_ = false;  // the window's caption names the saving of the PDF document
  std::string xml_;
};

// Writes prepared (a BMP work file, or with keepAlpha a PNG capture file) as target in the
// format extension names; a file copied onto itself is left alone. Raises EFileError, with the
// system's error number when known, on failure.
void ConvertExportFile(const std::string& prepared, const std::string& target, const std::string& extension,
                       bool keepAlpha);

}  // namespace ravelo
