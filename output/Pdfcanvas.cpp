/*
 * Fills a report template with captures and saves the pages as a PDF. LoadReportTemplate turns the
 * template's sections into panels and items on page_, which owns them; items_ holds plain pointers
 * to the inner items. BeginReport opens a document, RenderReportPage refills the same items and
 * prints a page for each capture, and EndReport or AbortReport closes the document. The item names
 * given in MakePanelItem tell RenderReportPage what to refill. An error while saving a page waits
 * in saveFailure_ until EndReport throws it.
 */
#include "output/Pdfcanvas.h"

#include "capture/Postcapture.h"
#include "designer/Reportfiles.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "catalog/CatalogStore.h"
#include "catalog/Funzionicattura.h"
#include "designer/Fonttext.h"
#include "designer/Schemafile.h"
#include "designer/Schemapaths.h"
#include "foundation/Clock.h"
#include "foundation/IniFile.h"
#include "foundation/Settings.h"
#include "foundation/Sharedmodule.h"
#include "foundation/Support/Supportfiles.h"
#include "foundation/Support/Supportlanguage.h"
#include "imaging/Pictureformats.h"
#include "output/Funzioniesportazione.h"
#include "tables/DataSet.h"
#include "tables/Fields.h"

namespace ravelo {
namespace {

// The PDF canvas refuses larger font sizes.
constexpr float kMaxPdfFontSize = 300;

void ApplyTemplateFont(TRpCustomLabel& item, const std::string& value) {
  const TFontText font = ReadFontText(value);
  item.SetFontBold(font.Font.bold());
  item.SetFontItalic(font.Font.italic());
  item.SetFontName(font.Font.family().contains(QStringLiteral("Times")) ? TRpFontName::fnTimesRoman
                                                                         : TRpFontName::fnArial);
  // 10 points become size 13; 240 points would give 312 and are held at 300.
  item.SetFontSize(std::min(static_cast<float>(font.Font.pointSize()) * 1.3f, kMaxPdfFontSize));
  item.SetFontColor(font.Color);
}

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) (text += line) += "\r\n";
  return text;
}

// "DynTxt_3" gives "DynTxt"; a name without an underscore comes back whole, since find then
// returns npos.
std::string NamePrefix(const std::string& name) { return name.substr(0, name.find('_')); }

}  // namespace

std::string MissingLettersFailure(const std::string& file, const std::set<char32_t>& letters) {
  std::string named;
  for (const char32_t c : letters) {
    if (!named.empty()) named += ", ";
    // Codes are padded to four digits, so 41 is shown as U+0041, while a longer one such as 1F600
    // keeps its five.
    const QString code = QString::number(static_cast<uint>(c), 16).toUpper().rightJustified(4, QLatin1Char('0'));
    named += QStringLiteral("%1 (U+%2)").arg(QString::fromUcs4(&c, 1), code).toStdString();
  }
  return TranslateFormat("Messages.LettereSenzaCarattere",
                         "Nel file PDF {0} queste lettere sono state scritte come \"?\", perché nessun carattere "
                         "del sistema le ha: {1}",
                         {file, named});
}

std::string ReportTemplatePath(const std::string& name) {
  if (name == kDefaultReportValue) return GetAppSubFolder("Report") + "Default.scm";
  return ReportTemplateFile(name);
}

QSize FitScreenshotSize(int w, int h, int panelW, int panelH, bool proportional, bool inScale, int referenceWidth) {
  QSize size(w, h);
  if (proportional && (w > panelW || h > panelH)) {
    size = FitIntoBox(w, h, panelW);
    // When the fit to the panel's width is over by more than one pixel on either side, the picture
    // is fitted anew, from its own size, to the panel's height.
    if (panelW + 1 < size.width() || panelH + 1 < size.height()) size = FitIntoBox(w, h, panelH);
  }
  // This also catches a larger picture when proportional is off: 800 x 600 in a 400 x 400 panel
  // becomes 400 x 400.
  if (size.width() > panelW || size.height() > panelH) size = QSize(panelW, panelH);
  if (inScale && referenceWidth > 0) {
    // The factor comes from the picture's own width, not the fitted one: 960 against a reference
    // of 1920 gives 0.5, so a fitted 400 x 300 becomes 200 x 150.
    const double k = static_cast<double>(w) / referenceWidth;
    size = QSize(static_cast<int>(size.width() * k), static_cast<int>(size.height() * k));
  }
  return size;
}

TFormPdfCanvas::TFormPdfCanvas() : page_(std::make_unique<TRpPage>()), report_(std::make_unique<TRpReport>()) {
  page_->SetName("PaginaPdf");
  report_->SetCompressionMethod(TPdfCompressionMethod::cmFlateDecode);
}

TFormPdfCanvas::~TFormPdfCanvas() {
  if (report_->Document()) report_->Abort();
}

std::vector<std::string> TFormPdfCanvas::LoadReportTemplate(const std::string& file) {
  while (page_->ControlCount() > 0) page_->RemoveControl(page_->Controls(page_->ControlCount() - 1));
  // items_ points to controls just removed from the page, so it has to be emptied with them. This
  // comes before the file check, so a missing template leaves an empty page and not the previous
  // one.
  items_.clear();
  dynamicTexts_.clear();
  std::vector<std::string> failures;
  if (!FileExists(file)) return failures;
  const TIniFile ini(file);
  const TStringList sections = ini.ReadSections();
  for (int i = 0; i < sections.Count(); ++i) {
    // Each section has its own try, so one that fails is reported and the sections after it are
    // still made.
    try {
      MakeItem(i, sections[i], ini);
    } catch (const std::exception& e) {
      failures.push_back(SectionFailure(sections[i], e.what()));
    }
  }
  return failures;
}

void TFormPdfCanvas::MakeItem(int i, const std::string& section, const TIniFile& ini) {
  const std::string type = ini.ReadString(section, "Type", "");
  const bool fieldRef = ini.ReadString(section, "RefBase", "") == "FIELDREF";
  std::string imageFile;
  if (type == "IMAGE") {
    imageFile = ResolvePicturePath(ini.ReadString(section, "ImagePath", ""));
    if (imageFile.empty()) return;
  } else if (type != "SCREENSHOT" && type != "TEXT" && type != "LABEL") {
    return;
  }
  // The panel's place as the template designer keeps it; a section beyond makes nothing.
  const auto number = [&](const char* key, int low) {
    return StrToIntDefInRange(ini.ReadString(section, key, ""), 0, low, kMaxObjectCoordinate);
  };
  const int x = number("X", -kMaxObjectCoordinate), y = number("Y", -kMaxObjectCoordinate);
  const int w = number("W", 0), h = number("H", 0);
  auto* panel = page_->InsertControl(std::make_unique<TRpLayoutPanel>());
  // The item is listed only once it is complete. On an exception the half-made panel leaves the
  // page again, and the error goes on to LoadReportTemplate, which records it for the section.
  try {
    panel->SetBounds(x, y, w, h);
    items_.push_back(MakePanelItem(*panel, i, type, fieldRef, imageFile, section, ini));
  } catch (...) {
    page_->RemoveControl(panel);
    throw;
  }
}

TRpItem* TFormPdfCanvas::MakePanelItem(TRpLayoutPanel& panel, int i, const std::string& type, bool fieldRef,
                                       const std::string& imageFile, const std::string& section,
                                       const TIniFile& ini) {
  panel.SetName("Pnl_" + std::to_string(i));
  panel.SetShowName(false);
  const std::string index = std::to_string(i);
  const std::vector<std::string> lines = ReadTextLines(ini.ReadString(section, "Text", ""));
  TRpItem* item = nullptr;
  if (type == "SCREENSHOT" || type == "IMAGE") {
    auto* image = panel.InsertControl(std::make_unique<TRpImage>());
    image->SharedImage = false;
    image->ShowName = false;
    // A screenshot gets neither picture nor alignment here, because RenderReportPage sets both its
    // picture and its bounds for each capture.
    if (type == "IMAGE") {
      image->SetAlign(TRpAlign::alClient);
      image->SetPicture(LoadPictureFile(imageFile));
    }
    // RenderReportPage chooses its casts by these name prefixes, so a prefix has to match the
    // class of the item. The section index keeps the names distinct.
    image->SetName((type == "IMAGE" ? "Img_" : "Screen_") + index);
    item = image;
  } else if (type == "TEXT") {
    auto* text = panel.InsertControl(std::make_unique<TRpText>());
    text->SetAlign(TRpAlign::alClient);
    text->SetLines(lines);
    text->WordWrap = true;
    ApplyTemplateFont(*text, ini.ReadString(section, "Font", ""));
    text->SetName((fieldRef ? "DynTxt_" : "Txt_") + index);
    item = text;
  } else {
    auto* label = panel.InsertControl(std::make_unique<TRpLabel>());
    label->SetAlign(TRpAlign::alClient);
    label->SetCaption(JoinLines(lines));
    ApplyTemplateFont(*label, ini.ReadString(section, "Font", ""));
    label->SetName((fieldRef ? "DynLbl_" : "Lbl_") + index);
    item = label;
  }
  // The lines are kept with their placeholders, because filling a page overwrites the item's text
  // and the next page has to start from the template again.
  if (fieldRef) dynamicTexts_[item->Name()] = lines;
  return item;
}

void TFormPdfCanvas::BeginReport(const std::string& file, bool singleFile, int referenceWidth, int referenceHeight) {
  if (report_->Document()) report_->Abort();
  singleFile_ = singleFile;
  referenceWidth_ = referenceWidth;
  referenceHeight_ = referenceHeight;
  report_->SetFileName(file);
  report_->SetCreationDate(Now());
  // The handler is taken over here, so OnSaveProgress has to be set before this call.
  report_->OnSaveStream = singleFile ? OnSaveProgress : nullptr;
  pageCount_ = 0;
  saveFailure_ = nullptr;
  report_->BeginDoc();
}

void TFormPdfCanvas::RenderReportPage(TDataSet& screens, TDataSet& extra, bool withLayer,
                                      std::vector<std::string>* failures) {
  ++pageCount_;
  const TWorkFile prepared = PrepareImageForExport(CatalogStore(screens).Path(), screens, withLayer, false, failures);
  for (TRpItem* item : items_) {
    const std::string kind = NamePrefix(item->Name());
    if (kind == "Screen") {
      // Without a prepared file the item stays blank, since its picture was cleared after the page
      // before.
      if (!FileExists(prepared.Path())) continue;
      auto* image = static_cast<TRpImage*>(item);
      image->SetPicture(LoadPictureFile(prepared.Path()));
      const QSize size = FitScreenshotSize(image->Picture().width(), image->Picture().height(),
                                           image->Parent()->Width(), image->Parent()->Height(),
                                           ProgramSettings.ImmagineProporzionale, ProgramSettings.ImmagineInScala,
                                           referenceWidth_);
      image->SetBounds(0, 0, size.width(), size.height());
    } else if (kind == "DynTxt" || kind == "DynLbl") {
      // Placeholders are filled from screens first, and the result then goes through extra.
      const std::string text = FillFieldPlaceholders(FillFieldPlaceholders(JoinLines(dynamicTexts_[item->Name()]), screens), extra);
      if (kind == "DynTxt")
        static_cast<TRpText*>(item)->SetText(text);
      else
        static_cast<TRpLabel*>(item)->SetCaption(text);
    }
  }
  report_->Print(*page_);
  // The page's images hold what they need of the pictures.
  for (TRpItem* item : items_)
    if (NamePrefix(item->Name()) == "Screen") static_cast<TRpImage*>(item)->SetPicture(QImage());
  SavePrintedPages();
}

void TFormPdfCanvas::SavePrintedPages() {
  if (saveFailure_) return;
  try {
    // Saving opens with the first page, and each page then gets its own step, so writing goes on
    // while later captures are still to come.
    if (pageCount_ == 1) report_->BeginSave();
    report_->SaveStep();
  } catch (...) {
    saveFailure_ = std::current_exception();
  }
}

void TFormPdfCanvas::AbortReport() {
  saveFailure_ = nullptr;
  pageCount_ = 0;
  report_->OnSaveStream = nullptr;
  report_->Abort();
}

bool TFormPdfCanvas::EndReport(std::vector<std::string>* failures) {
  if (saveFailure_) {
    report_->Abort();
    // The exchange empties saveFailure_ before the throw, so the same error does not come up again
    // at a later EndReport.
    std::rethrow_exception(std::exchange(saveFailure_, nullptr));
  }
  if (pageCount_ == 0) {
    report_->Abort();
    return false;
  }
  // The letters are gathered before EndSave, while the document is still open.
  const std::set<char32_t> missing = report_->Document()->MissingCharacters();
  if (failures && !missing.empty()) failures->push_back(MissingLettersFailure(report_->FileName(), missing));
  report_->EndSave();
  return true;
}

}  // namespace ravelo
