#pragma once

#include <QPainter>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "output/PdfDoc.h"

// Report components: a report document that prints pages into a PDF and saves it page by
// page, and the page and panels that lay out report items. They are models: they print
// through the PDF canvas on any thread and paint their design view with a QPainter.
namespace ravelo {

// A rectangle in pixels; Right and Bottom lie just outside it.
struct TRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
};

enum class TRpAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

// "No colour" of fills and lines.
constexpr std::int32_t clNone = 0x1FFFFFFF;

class TRpPage;
class TRpGridPanel;

// The canvas handed to pages and panels while a report prints.
class TRpCanvas {
 public:
  // The PDF canvas of the page being printed.
  TPdfCanvas& PdfCanvas() const;
  void SetPdfCanvas(TPdfCanvas* canvas) { pdfCanvas_ = canvas; }
  // One line of UTF-8 text in a rectangle of page pixels.
  void PrintTextRect(const TRect& rect, std::string_view text, TPdfAlignment alignment, bool clipping) const;

 private:
  TPdfCanvas* pdfCanvas_ = nullptr;
};

// Base of pages, panels and items: a named box inside its parent. A parent owns its children.
class TRpControl {
 public:
  virtual ~TRpControl();
  TRpControl(const TRpControl&) = delete;
  TRpControl& operator=(const TRpControl&) = delete;

  virtual std::string ClassName() const = 0;
  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }

  int Left() const { return bounds_.Left; }
  int Top() const { return bounds_.Top; }
  int Width() const { return bounds_.Width(); }
  int Height() const { return bounds_.Height(); }
  TRect BoundsRect() const { return bounds_; }
  void SetBounds(int left, int top, int width, int height);
  void SetWidth(int width) { SetBounds(Left(), Top(), width, Height()); }
  void SetHeight(int height) { SetBounds(Left(), Top(), Width(), height); }

  TRpAlign Align() const { return align_; }
  void SetAlign(TRpAlign align);

  TRpControl* Parent() const { return parent_; }
  int ControlCount() const { return static_cast<int>(children_.size()); }
  TRpControl* Controls(int i) const { return children_.at(static_cast<std::size_t>(i)).get(); }

  // Places child here (or where this control keeps such children) and returns it. When the
  // child may not be placed here it throws and child keeps the control.
  template <class T>
  T* InsertControl(std::unique_ptr<T>&& child) {
    TRpControl* target = static_cast<TRpControl*>(child.get())->ResolveParent(*this);
    T* raw = child.get();
    target->Adopt(std::unique_ptr<TRpControl>(child.release()));
    return raw;
  }
  std::unique_ptr<TRpControl> RemoveControl(TRpControl* child);

  // The design view, painted at (0, 0) in the control's own pixels.
  virtual void Paint(QPainter& painter) const {}
  // Called whenever the design view changed.
  std::function<void()> OnRepaint;

 protected:
  TRpControl(int width, int height);
  // The control that takes this one when requested is asked to; throws when none may.
  virtual TRpControl* ResolveParent(TRpControl& requested) { return &requested; }
  // The area that aligned children fill.
  virtual TRect AlignRect() const { return TRect{0, 0, Width(), Height()}; }
  void AlignControls();
  void Invalidate() const;

 private:
  void Adopt(std::unique_ptr<TRpControl> child);

  std::string name_;
  TRect bounds_;
  TRpAlign align_ = TRpAlign::alNone;
  TRpControl* parent_ = nullptr;
  std::vector<std::unique_ptr<TRpControl>> children_;
};

// Base of the panels that hold report items.
class TRpPanel : public TRpControl {
 public:
  TRpPanel();
  std::string ClassName() const override { return "TRpPanel"; }
  // The page this panel is on; throws when it is on none.
  TRpPage& OwnerPage() const;
  virtual void PrintOn(TRpCanvas& canvas, const TRect& rect);
  void Paint(QPainter& painter) const override;

  bool ShowName() const { return showName_; }
  void SetShowName(bool value);

 protected:
  void PrintChildren(TRpCanvas& canvas, const TRect& rect);

 private:
  bool showName_ = true;
};

// The inner panel of a grid panel.
class TRpChildPanel : public TRpPanel {
 public:
  std::string ClassName() const override { return "TRpChildPanel"; }
};

using TRpPrintPanelEvent = std::function<void(TRpPanel& sender, TRpCanvas& canvas, const TRect& rect)>;
using TRpPrintChildPanelEvent =
    std::function<void(TRpGridPanel& sender, TRpCanvas& canvas, int col, int row, const TRect& rect)>;

class TRpLayoutPanel : public TRpPanel {
 public:
  std::string ClassName() const override { return "TRpLayoutPanel"; }
  void PrintOn(TRpCanvas& canvas, const TRect& rect) override;
  TRpPrintPanelEvent BeforePrint;
  TRpPrintPanelEvent AfterPrint;

 protected:
  TRpControl* ResolveParent(TRpControl& requested) override;
};

enum class TPrintDirection { pdHorz, pdVert };

// A panel printed once per cell of a grid; its children live in the inner panel.
class TRpGridPanel : public TRpPanel {
 public:
  TRpGridPanel();
  std::string ClassName() const override { return "TRpGridPanel"; }
  int ColCount() const { return colCount_; }
  int RowCount() const { return rowCount_; }
  void SetColCount(int value);
  void SetRowCount(int value);
  TRpChildPanel& InnerPanel() const { return *innerPanel_; }
  void PrintOn(TRpCanvas& canvas, const TRect& rect) override;
  void Paint(QPainter& painter) const override;

  TPrintDirection PrintDirection = TPrintDirection::pdHorz;
  TRpPrintPanelEvent BeforePrint;
  TRpPrintPanelEvent AfterPrint;
  TRpPrintChildPanelEvent BeforePrintChild;
  TRpPrintChildPanelEvent AfterPrintChild;

 protected:
  TRpControl* ResolveParent(TRpControl& requested) override;
  TRect AlignRect() const override;

 private:
  void SetCount(int& count, int value, int extent, const char* message);
  int colCount_ = 1;
  int rowCount_ = 1;
  TRpChildPanel* innerPanel_;
};

using TRpPrintPageEvent = std::function<void(TRpPage& sender, TRpCanvas& canvas)>;

// One PDF page: its size in pixels is the page's size in points.
class TRpPage : public TRpControl {
 public:
  TRpPage();
  ~TRpPage() override;
  std::string ClassName() const override { return "TRpPage"; }

  int MarginTop() const { return margins_.Top; }
  int MarginLeft() const { return margins_.Left; }
  int MarginRight() const { return margins_.Right; }
  int MarginBottom() const { return margins_.Bottom; }
  void SetMarginTop(int value) { SetMargin(margins_.Top, value); }
  void SetMarginLeft(int value) { SetMargin(margins_.Left, value); }
  void SetMarginRight(int value) { SetMargin(margins_.Right, value); }
  void SetMarginBottom(int value) { SetMargin(margins_.Bottom, value); }

  bool ShowName() const { return flags_.showName; }
  bool ShowVRuler() const { return flags_.showVRuler; }
  bool ShowHRuler() const { return flags_.showHRuler; }
  bool ShowVGrid() const { return flags_.showVGrid; }
  bool ShowHGrid() const { return flags_.showHGrid; }
  void SetShowName(bool value) { SetFlag(flags_.showName, value, false); }
  void SetShowVRuler(bool value) { SetFlag(flags_.showVRuler, value, false); }
  void SetShowHRuler(bool value) { SetFlag(flags_.showHRuler, value, false); }
  void SetShowVGrid(bool value) { SetFlag(flags_.showVGrid, value, true); }
  void SetShowHGrid(bool value) { SetFlag(flags_.showHGrid, value, true); }

  // The canvas on which items measure text for the design view; it writes nothing.
  TPdfCanvas& MeasuringCanvas() const { return measuringDoc_->Canvas(); }
  void PrintPage(TRpCanvas& canvas);
  void Paint(QPainter& painter) const override;

  TRpPrintPageEvent OnPrintPage;

 protected:
  TRect AlignRect() const override;

 private:
  struct Margins {
    int Top = 32, Left = 32, Right = 32, Bottom = 32;
  };
  struct Flags {
    bool showName = true, showVRuler = true, showHRuler = true, showVGrid = true, showHGrid = true;
  };
  void SetMargin(int& margin, int value);
  void SetFlag(bool& flag, bool value, bool repaintChildren);

  Margins margins_;
  Flags flags_;
  std::unique_ptr<TPdfDoc> measuringDoc_;
};

// The report document: its properties, and the PDF it prints pages into and saves.
class TRpReport : public TAbstractRpReport {
 public:
  TRpReport();
  ~TRpReport() override;
  TRpReport(const TRpReport&) = delete;
  TRpReport& operator=(const TRpReport&) = delete;

  // UTF-8 path of the file EndSave writes.
  const std::string& FileName() const { return fileName_; }
  void SetFileName(std::string value) { fileName_ = std::move(value); }
  TPdfCompressionMethod CompressionMethod() const { return compressionMethod_; }
  void SetCompressionMethod(TPdfCompressionMethod value) { compressionMethod_ = value; }

  // These change only while no document is open; texts are UTF-8.
  const std::string& Author() const { return author_; }
  void SetAuthor(std::string value);
  TDateTime CreationDate() const { return creationDate_; }
  void SetCreationDate(TDateTime value);
  const std::string& Creator() const { return creator_; }
  void SetCreator(std::string value);
  const std::string& Keywords() const { return keywords_; }
  void SetKeywords(std::string value);
  TDateTime ModDate() const { return modDate_; }
  void SetModDate(TDateTime value);
  const std::string& Subject() const { return subject_; }
  void SetSubject(std::string value);
  const std::string& Title() const { return title_; }
  void SetTitle(std::string value);
  TPdfPageLayout PageLayout() const { return pageLayout_; }
  void SetPageLayout(TPdfPageLayout value);
  TPdfPageMode PageMode() const { return pageMode_; }
  void SetPageMode(TPdfPageMode value);
  TPdfPageMode NonFullScreenPageMode() const { return nonFullScreenPageMode_; }
  void SetNonFullScreenPageMode(TPdfPageMode value);
  bool UseOutlines() const { return useOutlines_; }
  void SetUseOutlines(bool value);
  TPdfViewerPreferences ViewerPreference() const { return viewerPreference_; }
  void SetViewerPreference(TPdfViewerPreferences value);

  TPdfDoc* Document() const { return doc_.get(); }
  // The outline root of the open document; null without outlines.
  TPdfOutlineRoot* OutlineRoot() const;
  int PageCount() const { return pageCount_; }

  void BeginDoc();
  void Print(TRpPage& page);
  // Saving page by page into FileName: BeginSave opens a temporary file beside it, every step
  // adds what is ready, and EndSave writes the rest, renames the file over FileName and closes
  // the document. Until then the file is not there; a failed save leaves the old one.
  void BeginSave();
  void SaveStep();
  void EndSave();
  void Abort();

 private:
  TPdfDoc& OpenDocument() const;
  template <class T>
  void SetWhileIdle(T& field, T value, const char* operation);

  std::string fileName_ = "default.pdf";
  std::string author_, creator_, keywords_, subject_, title_;
  TDateTime creationDate_;
  TDateTime modDate_ = 0;
  TPdfPageLayout pageLayout_ = TPdfPageLayout::plSinglePage;
  TPdfPageMode pageMode_ = TPdfPageMode::pmUseNone;
  TPdfPageMode nonFullScreenPageMode_ = TPdfPageMode::pmUseNone;
  TPdfCompressionMethod compressionMethod_ = TPdfCompressionMethod::cmNone;
  bool useOutlines_ = false;
  TPdfViewerPreferences viewerPreference_ = 0;

  int pageCount_ = 0;
  TRpCanvas canvas_;
  std::unique_ptr<TPdfDoc> doc_;
  std::unique_ptr<TPdfFileOutput> saveFile_;
};

// A rectangle of page pixels (y downwards) in the coordinates of a PDF page pageHeight high.
TPdfRect ToPdfRect(const TRect& rect, float pageHeight);
// Shared by the design views: 0x00BBGGRR as a QColor (system colours as black).
QColor ColorToQColor(std::int32_t color);
// The page's centimetre grid over a control that stands at (x, y) on page, w by h pixels.
void DrawGridLines(QPainter& painter, const TRpPage& page, int x, int y, int w, int h);
// The page a control stands on and its position there; null when it stands on none.
const TRpPage* PagePosition(const TRpControl& control, int& x, int& y);

}  // namespace ravelo
