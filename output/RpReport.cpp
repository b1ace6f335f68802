/*
 * Lays out a tree of boxes, paints its design view and prints it into a PDF document that is saved
 * in steps. A change of size, alignment or children runs AlignControls, whose SetBounds calls
 * carry the layout down the tree. Printing goes from TRpReport::Print through the page to its
 * panels and items, with rectangles already shifted to page pixels. BeginDoc must come before
 * Print and BeginSave, and BeginSave before SaveStep and EndSave; Abort drops the document, save
 * file and canvas pointer together.
 */
#include "output/RpReport.h"

#include <algorithm>

#include "controls/Colors.h"
#include "foundation/Clock.h"
#include "output/RpItem.h"

namespace ravelo {
namespace {

const QColor kSilver(0xC0, 0xC0, 0xC0);

// Draws text with its top left corner at (x, y).
void TextOut(QPainter& painter, int x, int y, const std::string& text) {
  painter.drawText(QRect(x, y, 4096, 4096), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip,
                   QString::fromStdString(text));
}

void InvalidateTree(const TRpControl& control) {
  if (control.OnRepaint) control.OnRepaint();
  for (int i = 0; i < control.ControlCount(); ++i) InvalidateTree(*control.Controls(i));
}

TRect Offset(const TRect& r, int dx, int dy) {
  return TRect{r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy};
}

}  // namespace

QColor ColorToQColor(std::int32_t color) { return color < 0 ? QColor(Qt::black) : ToQColor(color); }

// PDF measures y upwards from the bottom edge. On a page 842 high, Top 32 and Bottom 52 become 810
// and 790.
TPdfRect ToPdfRect(const TRect& rect, float pageHeight) {
  return MakePdfRect(static_cast<float>(rect.Left), pageHeight - static_cast<float>(rect.Top),
                     static_cast<float>(rect.Right), pageHeight - static_cast<float>(rect.Bottom));
}

// Adds up the offsets of the control and its ancestors below the page: an item at (5, 6) in a
// panel at (32, 40) gives (37, 46). Without a page, x and y still hold a sum, so test the result
// first.
const TRpPage* PagePosition(const TRpControl& control, int& x, int& y) {
  x = 0;
  y = 0;
  for (const TRpControl* c = &control; c; c = c->Parent()) {
    if (const auto* page = dynamic_cast<const TRpPage*>(c)) return page;
    x += c->Left();
    y += c->Top();
  }
  return nullptr;
}

// Lines are reckoned in page pixels and shifted by -x and -y, so the grid runs on unbroken from
// the page into nested panels.
void DrawGridLines(QPainter& painter, const TRpPage& page, int x, int y, int w, int h) {
  painter.save();
  for (int k = 1;; ++k) {
    // Steps are half centimetres: k = 1, 2, 3 give 18, 37, 56. Multiplying before dividing keeps
    // rounding errors from adding up; even k are the whole centimetres.
    const int g = k * 378 / 20;  // 37.8 pixels make a centimetre at 96 dots per inch
    if (g - x >= w && g - y >= h) break;
    painter.setPen(QPen(kSilver, 0, k % 2 == 0 ? Qt::SolidLine : Qt::DotLine));
    if (page.ShowVGrid() && g - x >= 0 && g - x < w) painter.drawLine(g - x, 0, g - x, h - 1);
    if (page.ShowHGrid() && g - y >= 0 && g - y < h) painter.drawLine(0, g - y, w - 1, g - y);
  }
  painter.restore();
}

// ---- canvas ----

TPdfCanvas& TRpCanvas::PdfCanvas() const {
  // TRpReport::Print sets the pointer and Abort clears it, so a report's canvas throws before the
  // first page and after closing.
  if (!pdfCanvas_) throw EPdfInvalidOperation("GetCanvas --Document is null");
  return *pdfCanvas_;
}

void TRpCanvas::PrintTextRect(const TRect& rect, std::string_view text, TPdfAlignment alignment,
                              bool clipping) const {
  PdfCanvas().DrawTextInRect(ToPdfRect(rect, PdfCanvas().PageHeight()), text, alignment, clipping);
}

// ---- controls ----

TRpControl::TRpControl(int width, int height) : bounds_{0, 0, width, height} {}

TRpControl::~TRpControl() = default;

// Negative sizes become 0. Equal bounds return early, which also ends a layout pass that changes
// nothing here. Children are placed relative to this control, so only a new size realigns them,
// not a move.
void TRpControl::SetBounds(int left, int top, int width, int height) {
  const TRect next{left, top, left + std::max(width, 0), top + std::max(height, 0)};
  if (next.Left == bounds_.Left && next.Top == bounds_.Top && next.Right == bounds_.Right &&
      next.Bottom == bounds_.Bottom)
    return;
  const bool resized = next.Width() != Width() || next.Height() != Height();
  bounds_ = next;
  if (resized) AlignControls();
  Invalidate();
}

void TRpControl::SetAlign(TRpAlign align) {
  if (align == align_) return;
  align_ = align;
  if (parent_) parent_->AlignControls();
  Invalidate();
}

void TRpControl::Adopt(std::unique_ptr<TRpControl> child) {
  child->parent_ = this;
  children_.push_back(std::move(child));
  AlignControls();
  Invalidate();
}

// Hands ownership to the caller, or returns null when child is not a direct child. Moving the
// pointer out before erase keeps the control alive.
std::unique_ptr<TRpControl> TRpControl::RemoveControl(TRpControl* child) {
  const auto it =
      std::find_if(children_.begin(), children_.end(), [child](const auto& c) { return c.get() == child; });
  if (it == children_.end()) return nullptr;
  std::unique_ptr<TRpControl> out = std::move(*it);
  children_.erase(it);
  out->parent_ = nullptr;
  AlignControls();
  Invalidate();
  return out;
}

// Each group cuts its strip off r and leaves the rest to the next. On a 596 by 842 page with
// margins of 32, r starts as (32, 32, 564, 810); a top panel 100 high takes y 32 to 132, and a
// left panel then spans 132 to 810. Client children all share what remains.
void TRpControl::AlignControls() {
  TRect r = AlignRect();
  // The list is complete before its controls move, so SetBounds cannot disturb the order. Equal
  // keys stay in order of insertion.
  const auto aligned = [this](TRpAlign align, auto key) {
    std::vector<TRpControl*> list;
    for (const auto& c : children_)
      if (c->Align() == align) list.push_back(c.get());
    std::stable_sort(list.begin(), list.end(),
                     [key](TRpControl* a, TRpControl* b) { return key(a) < key(b); });
    return list;
  };
  for (TRpControl* c : aligned(TRpAlign::alTop, [](TRpControl* c) { return c->Top(); })) {
    c->SetBounds(r.Left, r.Top, r.Width(), c->Height());
    r.Top += c->Height();
  }
  // The negated key puts the child with the lowest edge first, so it keeps the outermost place;
  // alRight does likewise.
  for (TRpControl* c : aligned(TRpAlign::alBottom, [](TRpControl* c) { return -c->BoundsRect().Bottom; })) {
    c->SetBounds(r.Left, r.Bottom - c->Height(), r.Width(), c->Height());
    r.Bottom -= c->Height();
  }
  for (TRpControl* c : aligned(TRpAlign::alLeft, [](TRpControl* c) { return c->Left(); })) {
    c->SetBounds(r.Left, r.Top, c->Width(), r.Height());
    r.Left += c->Width();
  }
  for (TRpControl* c : aligned(TRpAlign::alRight, [](TRpControl* c) { return -c->BoundsRect().Right; })) {
    c->SetBounds(r.Right - c->Width(), r.Top, c->Width(), r.Height());
    r.Right -= c->Width();
  }
  for (TRpControl* c : aligned(TRpAlign::alClient, [](TRpControl*) { return 0; }))
    c->SetBounds(r.Left, r.Top, r.Width(), r.Height());
}

void TRpControl::Invalidate() const {
  if (OnRepaint) OnRepaint();
}

// ---- panels ----

TRpPanel::TRpPanel() : TRpControl(185, 100) {}

TRpPage& TRpPanel::OwnerPage() const {
  if (auto* page = dynamic_cast<TRpPage*>(Parent())) return *page;
  if (auto* panel = dynamic_cast<TRpPanel*>(Parent())) return panel->OwnerPage();
  throw Exception("Invalid class typecast");
}

void TRpPanel::SetShowName(bool value) {
  if (value == showName_) return;
  showName_ = value;
  Invalidate();
}

// Positions count from the corner of rect, not from this panel's own bounds, which lets a grid
// print the same children in many cells. Items print only while Printable is set; other controls
// are passed over.
void TRpPanel::PrintChildren(TRpCanvas& canvas, const TRect& rect) {
  for (int i = 0; i < ControlCount(); ++i) {
    TRpControl* child = Controls(i);
    const TRect r = Offset(child->BoundsRect(), rect.Left, rect.Top);
    if (auto* panel = dynamic_cast<TRpPanel*>(child))
      panel->PrintOn(canvas, r);
    else if (auto* item = dynamic_cast<TRpItem*>(child); item && item->Printable)
      item->PrintOn(canvas, r);
  }
}

void TRpPanel::PrintOn(TRpCanvas& canvas, const TRect& rect) { PrintChildren(canvas, rect); }

void TRpPanel::Paint(QPainter& painter) const {
  painter.fillRect(0, 0, Width(), Height(), Qt::white);
  int x = 0, y = 0;
  if (const TRpPage* page = PagePosition(*this, x, y)) DrawGridLines(painter, *page, x, y, Width(), Height());
  if (showName_) TextOut(painter, 2, 2, Name());
  painter.setPen(QPen(QColor(0, 0x80, 0), 0, Qt::DotLine));
  painter.drawRect(0, 0, Width() - 1, Height() - 1);
}

void TRpLayoutPanel::PrintOn(TRpCanvas& canvas, const TRect& rect) {
  if (BeforePrint) BeforePrint(*this, canvas, rect);
  PrintChildren(canvas, rect);
  if (AfterPrint) AfterPrint(*this, canvas, rect);
}

TRpControl* TRpLayoutPanel::ResolveParent(TRpControl& requested) {
  // This test must come first: a grid is also a TRpPanel, and the next line would put the child
  // beside the inner panel.
  if (auto* grid = dynamic_cast<TRpGridPanel*>(&requested)) return &grid->InnerPanel();
  if (dynamic_cast<TRpPanel*>(&requested) || dynamic_cast<TRpPage*>(&requested)) return &requested;
  throw Exception("TRpPage can not set on " + requested.ClassName());
}

// The grid owns the inner panel as an ordinary child and innerPanel_ only points at it, so it must
// stay there while the grid lives.
TRpGridPanel::TRpGridPanel() {
  innerPanel_ = InsertControl(std::make_unique<TRpChildPanel>());
  innerPanel_->SetAlign(TRpAlign::alClient);
}

TRpControl* TRpGridPanel::ResolveParent(TRpControl& requested) {
  if (dynamic_cast<TRpPanel*>(&requested) || dynamic_cast<TRpPage*>(&requested)) return &requested;
  throw Exception("TRpPage can not set on " + requested.ClassName());
}

TRect TRpGridPanel::AlignRect() const { return TRect{0, 0, Width() / colCount_, Height() / rowCount_}; }

// count refers to colCount_ or rowCount_, so AlignControls already sees the new value. The zero
// test must precede the division. In 185 pixels, 18 columns pass with 10 each and 19 throw.
void TRpGridPanel::SetCount(int& count, int value, int extent, const char* message) {
  if (value <= 0 || extent / value < 10) throw Exception(message);  // cells of 10 pixels at least
  if (value == count) return;
  count = value;
  AlignControls();
  Invalidate();
}

void TRpGridPanel::SetColCount(int value) { SetCount(colCount_, value, Width(), "invalid colcount"); }

void TRpGridPanel::SetRowCount(int value) { SetCount(rowCount_, value, Height(), "invalid rowcount"); }

// Prints the one inner panel again for each cell, so BeforePrintChild can change its items from
// cell to cell.
void TRpGridPanel::PrintOn(TRpCanvas& canvas, const TRect& rect) {
  if (BeforePrint) BeforePrint(*this, canvas, rect);
  const auto printCell = [&](int col, int row) {
    // Multiplying first spreads the leftover pixels: 185 in 3 columns start at 0, 61 and 123,
    // while each cell stays 61 wide.
    TRect cell{rect.Left + Width() * col / colCount_, rect.Top + Height() * row / rowCount_, 0, 0};
    cell.Right = cell.Left + innerPanel_->Width();
    cell.Bottom = cell.Top + innerPanel_->Height();
    if (BeforePrintChild) BeforePrintChild(*this, canvas, col, row, cell);
    innerPanel_->PrintOn(canvas, cell);
    if (AfterPrintChild) AfterPrintChild(*this, canvas, col, row, cell);
  };
  if (PrintDirection == TPrintDirection::pdHorz) {
    for (int row = 0; row < rowCount_; ++row)
      for (int col = 0; col < colCount_; ++col) printCell(col, row);
  } else {
    for (int col = 0; col < colCount_; ++col)
      for (int row = 0; row < rowCount_; ++row) printCell(col, row);
  }
  if (AfterPrint) AfterPrint(*this, canvas, rect);
}

void TRpGridPanel::Paint(QPainter& painter) const {
  const int w = Width(), h = Height();
  if (colCount_ * rowCount_ > 1) {
    painter.fillRect(0, 0, w, h, QColor(0xEF, 0xEF, 0xEF));
    painter.fillRect(0, 0, w / colCount_, h / rowCount_, Qt::white);
  } else {
    painter.fillRect(0, 0, w, h, Qt::white);
  }
  int x = 0, y = 0;
  if (const TRpPage* page = PagePosition(*this, x, y)) DrawGridLines(painter, *page, x, y, w, h);
  painter.setPen(QPen(Qt::blue, 0, Qt::DotLine));
  for (int r = 0; r <= rowCount_; ++r) {
    const int ly = std::min(h * r / rowCount_, h - 1);
    painter.drawLine(0, ly, w - 1, ly);
  }
  for (int c = 0; c <= colCount_; ++c) {
    const int lx = std::min(w * c / colCount_, w - 1);
    painter.drawLine(lx, 0, lx, h - 1);
  }
}

// ---- page ----

TRpPage::TRpPage() : TRpControl(596, 842), measuringDoc_(std::make_unique<TPdfDoc>()) {
  measuringDoc_->MakeMeasuringCanvas();
}

TRpPage::~TRpPage() = default;

TRect TRpPage::AlignRect() const {
  return TRect{margins_.Left, margins_.Top, Width() - margins_.Right, Height() - margins_.Bottom};
}

// Values out of range are ignored without an error: at a width of 596, 297 is accepted and 298 is
// not.
void TRpPage::SetMargin(int& margin, int value) {
  if (value == margin || value < 0 || value * 2 >= Width()) return;
  margin = value;
  AlignControls();
  Invalidate();
}

// The grid flags also repaint the children, because panels draw the page's grid over their own
// area; the rulers and page name concern the page alone.
void TRpPage::SetFlag(bool& flag, bool value, bool repaintChildren) {
  if (flag == value) return;
  flag = value;
  if (repaintChildren)
    InvalidateTree(*this);
  else
    Invalidate();
}

// The size is set before anything draws, as PrintTextRect flips y by the canvas's page height.
// OnPrintPage runs before the panels, so its drawing lies beneath theirs.
void TRpPage::PrintPage(TRpCanvas& canvas) {
  canvas.PdfCanvas().SetMediaHeight(Height());
  canvas.PdfCanvas().SetMediaWidth(Width());
  if (OnPrintPage) OnPrintPage(*this, canvas);
  for (int i = 0; i < ControlCount(); ++i)
    if (auto* panel = dynamic_cast<TRpPanel*>(Controls(i))) panel->PrintOn(canvas, panel->BoundsRect());
}

void TRpPage::Paint(QPainter& painter) const {
  painter.fillRect(0, 0, Width(), Height(), Qt::white);
  DrawGridLines(painter, *this, 0, 0, Width(), Height());
  painter.save();
  QFont rulerFont = painter.font();
  rulerFont.setPointSize(8);
  painter.setFont(rulerFont);
  painter.setPen(kSilver);
  // Labels stand one pixel past the whole-centimetre grid lines: k = 2 gives 75 + 1 = 76.
  for (int k = 0; flags_.showVRuler && k * 378 / 10 + 1 < Width(); ++k)
    TextOut(painter, k * 378 / 10 + 1, 1, std::to_string(k));
  for (int k = 0; flags_.showHRuler && k * 378 / 10 + 1 < Height(); ++k)
    TextOut(painter, 1, k * 378 / 10 + 1, std::to_string(k));
  painter.restore();
  if (flags_.showName) TextOut(painter, 4, 4, Name());
}

// ---- report ----

TRpReport::TRpReport() : creationDate_(Now()) {}

TRpReport::~TRpReport() { Abort(); }

template <class T>
void TRpReport::SetWhileIdle(T& field, T value, const char* operation) {
  // BeginDoc copies these properties into the document once, so a later change would not reach the
  // open document.
  if (doc_) throw EPdfInvalidOperation(std::string(operation) + " --invalid operation.");
  field = std::move(value);
}

void TRpReport::SetAuthor(std::string value) { SetWhileIdle(author_, std::move(value), "SetAuthor"); }
void TRpReport::SetCreationDate(TDateTime value) { SetWhileIdle(creationDate_, value, "SetCreationDate"); }
void TRpReport::SetCreator(std::string value) { SetWhileIdle(creator_, std::move(value), "SetCreator"); }
void TRpReport::SetKeywords(std::string value) { SetWhileIdle(keywords_, std::move(value), "SetKeyWords"); }
void TRpReport::SetModDate(TDateTime value) { SetWhileIdle(modDate_, value, "SetModDate"); }
void TRpReport::SetSubject(std::string value) { SetWhileIdle(subject_, std::move(value), "SetSubject"); }
void TRpReport::SetTitle(std::string value) { SetWhileIdle(title_, std::move(value), "SetTitle"); }
void TRpReport::SetPageLayout(TPdfPageLayout value) { SetWhileIdle(pageLayout_, value, "SetPageLayout"); }
void TRpReport::SetPageMode(TPdfPageMode value) { SetWhileIdle(pageMode_, value, "SetPageMode"); }
void TRpReport::SetNonFullScreenPageMode(TPdfPageMode value) {
  // Full screen makes no sense as the mode after leaving full screen, so it becomes pmUseNone,
  // which BeginDoc skips.
  SetWhileIdle(nonFullScreenPageMode_, value == TPdfPageMode::pmFullScreen ? TPdfPageMode::pmUseNone : value,
               "SetNonFullScreenPageMode");
}
void TRpReport::SetUseOutlines(bool value) { SetWhileIdle(useOutlines_, value, "SetUseOutlines"); }
void TRpReport::SetViewerPreference(TPdfViewerPreferences value) {
  SetWhileIdle(viewerPreference_, value, "SetViewerPreference");
}

TPdfOutlineRoot* TRpReport::OutlineRoot() const {
  return doc_ && doc_->UseOutlines ? &doc_->OutlineRoot() : nullptr;
}

TPdfDoc& TRpReport::OpenDocument() const {
  if (!doc_) throw EPdfInvalidOperation("document is null..");
  return *doc_;
}

// Fills a local document and stores it in doc_ last, so an exception on the way leaves none open.
// An earlier document is dropped unsaved.
void TRpReport::BeginDoc() {
  if (doc_) Abort();
  auto doc = std::make_unique<TPdfDoc>();
  doc->AttachReport(this);
  doc->UseOutlines = useOutlines_;
  doc->CompressionMethod = compressionMethod_;
  doc->InitDocument();
  TPdfCatalog& root = doc->Root();
  root.SetPageMode(pageMode_);
  root.SetPageLayout(pageLayout_);
  if (nonFullScreenPageMode_ != TPdfPageMode::pmUseNone)
    root.SetNonFullScreenPageMode(nonFullScreenPageMode_);
  if (viewerPreference_ != 0) root.SetViewerPreference(viewerPreference_);
  TPdfInfo& info = doc->Info();
  info.SetAuthor(author_);
  info.SetCreationDate(creationDate_);
  info.SetCreator(creator_);
  info.SetKeywords(keywords_);
  info.SetModDate(modDate_);
  info.SetSubject(subject_);
  info.SetTitle(title_);
  doc_ = std::move(doc);
  // Reset here and not in Abort, so PageCount still holds after EndSave.
  pageCount_ = 0;
}

void TRpReport::Print(TRpPage& page) {
  TPdfDoc& doc = OpenDocument();
  doc.AddPage();
  // Counted before the page prints, so OnPrintPage reads 1 on the first page.
  ++pageCount_;
  canvas_.SetPdfCanvas(&doc.Canvas());
  page.PrintPage(canvas_);
}

void TRpReport::BeginSave() {
  TPdfDoc& doc = OpenDocument();
  saveFile_ = std::make_unique<TPdfFileOutput>(fileName_);
  doc.BeginSave(*saveFile_);
}

void TRpReport::SaveStep() {
  TPdfDoc& doc = OpenDocument();
  if (!saveFile_) throw EPdfInvalidOperation("SaveStep --BeginSave was not called.");
  doc.SaveStep(*saveFile_);
}

void TRpReport::EndSave() {
  TPdfDoc& doc = OpenDocument();
  if (!saveFile_) throw EPdfInvalidOperation("EndSave --BeginSave was not called.");
  doc.EndSave(*saveFile_);
  // Reached only when the rest was written without an exception; otherwise document and save file
  // stay open until Abort.
  saveFile_->Commit();
  Abort();
}

// The canvas pointer goes first, as it points into the document. With nothing open this has no
// effect, so it may be called at any time.
void TRpReport::Abort() {
  canvas_.SetPdfCanvas(nullptr);
  saveFile_.reset();
  doc_.reset();
}

}  // namespace ravelo
