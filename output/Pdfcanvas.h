#pragma once

#include <QSize>
#include <exception>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "output/RpItem.h"
#include "output/RpReport.h"

// PDF reports from templates: a template's panels turned into report items, filled for each
// capture and saved page by page into a PDF document.
namespace ravelo {

class TDataSet;

// The message naming the letters no font has ("U+E000", ...) that the PDF file holds as "?".
std::string MissingLettersFailure(const std::string& file, const std::set<char32_t>& letters);

// The template of the report commands named name: the user's Report folder, or the program's
// Default.scm for "%BogusValue%".
std::string ReportTemplatePath(const std::string& name);

// The size a w x h picture gets in a panel of panelW x panelH: proportionally fitted when it
// is larger, then scaled by w / referenceWidth (a reference width of 0 does not scale).
QSize FitScreenshotSize(int w, int h, int panelW, int panelH, bool proportional, bool inScale, int referenceWidth);

// The report page, its items and the document being written. A plain object: the export job
// uses it on its own thread, one document at a time.
class TFormPdfCanvas {
 public:
  TFormPdfCanvas();
  ~TFormPdfCanvas();

  // Makes the items of the template's sections; a missing file makes none. A section whose
  // numbers lie beyond what the template designer writes, or that fails otherwise, makes
  // nothing: the failures, one per section (SectionFailure), are returned.
  std::vector<std::string> LoadReportTemplate(const std::string& file);
  void BeginReport(const std::string& file, bool singleFile, int referenceWidth, int referenceHeight);
  // One page for the capture on the current rows of a TblScreens- and a TblExtra-shaped set;
  // a layer that could not be drawn adds its message to failures (when given).
  void RenderReportPage(TDataSet& screens, TDataSet& extra, bool withLayer,
                        std::vector<std::string>* failures = nullptr);
  // Writes the document; false when it had no page (nothing is written then). Letters that no
  // font has, written as "?", add one message to failures (when given).
  bool EndReport(std::vector<std::string>* failures = nullptr);
  // Drops the document begun: nothing is written, and a file of its name stays as it was.
  void AbortReport();
  int PageCount() const { return pageCount_; }
  // Told of every object a one-document report writes (progress of completion objects); the
  // documents of one capture each save quietly.
  TAbstractRpReport::TRpSaveStreamEvent OnSaveProgress;
  const TRpPage& Page() const { return *page_; }

 private:
  void MakeItem(int i, const std::string& section, const class TIniFile& ini);
  TRpItem* MakePanelItem(TRpLayoutPanel& panel, int i, const std::string& type, bool fieldRef,
                         const std::string& imageFile, const std::string& section, const class TIniFile& ini);
  // Saves the pages printed so far; the first error stops the saving of this document.
  void SavePrintedPages();

  std::unique_ptr<TRpPage> page_;
  std::unique_ptr<TRpReport> report_;
  bool singleFile_ = false;
  int referenceWidth_ = 0, referenceHeight_ = 0;
  int pageCount_ = 0;
  // What stopped the saving page by page (a file that cannot be created, a picture that could
  // not be compressed): EndReport reports it, once, as when the whole document is written.
  std::exception_ptr saveFailure_;
  std::vector<TRpItem*> items_;
  std::map<std::string, std::vector<std::string>> dynamicTexts_;
};

}  // namespace ravelo
