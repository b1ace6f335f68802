// The catalog view: the thumbnail strip, the viewer with its zoom and background colour,
// deleting and checking captures, regenerating thumbnails.

#include "app/CatalogViewController.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QCoreApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStyleOptionButton>
#include <QToolButton>
#include <algorithm>
#include <functional>
#include <utility>

#include "app/ImageEditController.h"
#include "capture/CaptureController.h"
#include "catalog/CatalogStore.h"
#include "catalog/Catalogstrip.h"
#include "catalog/Classiappoggio.h"
#include "catalog/Datamodule.h"
#include "catalog/Funzionicattura.h"
#include "catalog/Percorsi.h"
#include "catalog/Previewthread.h"
#include "catalog/Progressthread.h"
#include "catalog/Selectablepaintbox.h"
#include "catalog/Striprowpanel.h"
#include "catalog/Stripthumbnails.h"
#include "catalog/Viewerzoom.h"
#include "catalog/Visualprogress.h"
#include "controls/Colors.h"
#include "controls/FlatPanel.h"
#include "controls/PngButton.h"
#include "designer/DesignerController.h"
#include "foundation/Settings.h"
#include "foundation/Support/Supportfiles.h"
#include "foundation/Support/Supportlanguage.h"
#include "foundation/SystemError.h"
#include "imaging/Bmpfile.h"
#include "imaging/Drawer.h"
#include "imaging/Rawbmp.h"
#include "imaging/Rawimg.h"
#include "output/ExportController.h"
#include "ui/Support/Supportform.h"
#include "ui/Support/Supportmsg.h"

namespace ravelo {

namespace {

// The bold title of a strip row, with its shadow to the right and below; the pointer over it
// gives it the colours colorsFor(true).
class TCaptureLabel : public QWidget {
 public:
  // Colours start as two zeros and colorsFor is not called here, so the maker of the label must
  // call SetColors once before it shows, as BuildThumbnailStrip does.
  TCaptureLabel(QWidget* parent, const QString& text, std::function<TStripLabelColors(bool hover)> colorsFor)
      : QWidget(parent), text_(text), colorsFor_(std::move(colorsFor)) {
    QFont bold = font();
    bold.setBold(true);
    setFont(bold);
    // Two pixels more in width and one in height leave room for the shadow, which is the same text
    // drawn one pixel to the right and one down.
    resize(fontMetrics().horizontalAdvance(text_) + 2, fontMetrics().height() + 1);
  }

  void SetColors(const TStripLabelColors& colors) {
    colors_ = colors;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // The shadow is painted first so that the title, drawn over it, stays whole.
    painter.setPen(ToQColor(colors_.Shadow));
    painter.drawText(rect().translated(1, 1), Qt::AlignLeft | Qt::AlignTop, text_);
    painter.setPen(ToQColor(colors_.Font));
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignTop, text_);
  }
  void enterEvent(QEnterEvent*) override { SetColors(colorsFor_(true)); }
  // False says only that the pointer is gone: the function passed in may still answer with the
  // highlight colours, as the strip's does for the current row.
  void leaveEvent(QEvent*) override { SetColors(colorsFor_(false)); }

 private:
  QString text_;
  std::function<TStripLabelColors(bool)> colorsFor_;
  TStripLabelColors colors_{0, 0};
};

// A strip row's thumbnail (s the strip's thumbnail size), whole or its part that the settings
// show; an empty one shows nothing, in the place of the square a thumbnail takes.
void PlaceThumbnail(QLabel& label, const QImage& thumbnail, int s) {
  const TStripPicture part = StripPicture(thumbnail.size(), s, ProgramSettings.ScalaAnteprime);
  // The fixed left edge of 33 clears the check box, which BuildThumbnailStrip places from x 8 to
  // 25.
  label.setGeometry(33, 5, part.Shown.width(), part.Shown.height());
  if (!thumbnail.isNull()) label.setPixmap(QPixmap::fromImage(thumbnail.copy(part.Source)));
}

// Finds a row by its object name among the strip's direct children, and gives null when the page
// has no row for n. FreeStripControls empties the names of old rows so that this never returns one
// that is waiting to be deleted.
TStripRowPanel* RowPanel(QWidget* strip, int n) {
  return strip->findChild<TStripRowPanel*>(QStringLiteral("PnlPreview_%1").arg(n), Qt::FindDirectChildrenOnly);
}

TCaptureLabel* RowLabel(QWidget* panel) {
  // TCaptureLabel carries no Q_OBJECT macro, so findChild could not tell it from a plain QWidget;
  // dynamic_cast can.
  for (QObject* child : panel->children())
    if (auto* label = dynamic_cast<TCaptureLabel*>(child)) return label;
  return nullptr;
}

}  // namespace

// The thumbnail maker gets two callbacks holding this object: one puts a finished thumbnail into
// its row, the other records a capture whose image could not be read, so that BuildThumbnailStrip
// does not ask for it again.
TCatalogViewController::TCatalogViewController(TWindowHost& host, const TCommands& commands,
                                               const TCatalogViewParts& parts)
    : TWindowController(host),
      TCatalogViewParts(parts),
      imageEdit_(commands.ImageEdit),
      designer_(commands.Designer),
      export_(commands.Export),
      capture_(commands.Capture),
      thumbnailMaker_(std::make_unique<TStripThumbnailMaker>([this](int n) { ShowStripThumbnail(n); },
                                                             [this](int n) { unreadableImages_.insert(n); })) {}

TCatalogViewController::~TCatalogViewController() {
  // Stopped before anything is torn down, because its callbacks reach the strip and the members of
  // this object.
  thumbnailMaker_->Stop();
  FreeStripControls();
  // The ViewerBitmap member is destroyed only after this body ends, so the viewer goes before the
  // picture it points to.
  delete Immagine;
}

void TCatalogViewController::FreeView() {
  // The thumbnail being written is stopped and the rest dropped: the exit waits for no queue.
  thumbnailMaker_->Stop();
  FreeStripControls();
  StripEntries.clear();
  // The viewer widget itself stays, without a picture; it must let go of the bitmap before the
  // next line frees it.
  if (Immagine) Immagine->SetBitmap(nullptr);
  ViewerBitmap.reset();
}

// ---------------------------------------------------------------------------------------------
// Strip

int TCatalogViewController::StripRowsPerPage() const {
  // The qualification is needed: the unqualified name would find this member function, which hides
  // the free function of the same name.
  return ravelo::StripRowsPerPage(Anteprime->height(), ProgramSettings.DimAnteprime);
}

// The gate in front of RebuildCatalogView. A refused refresh is not queued, but a
// FirstVisibleIndex that the caller has already set is kept and takes effect at the next rebuild.
void TCatalogViewController::RefreshCatalogView(bool makeMissingThumbnails) {
  // A job that reads the live catalog keeps the strip as it is until the job is over.
  if (!state_.CaptureAllowed || (FormVisualProgress && FormVisualProgress->Job() &&
                                 FormVisualProgress->Job()->ReadsCatalog))
    return;
  RebuildCatalogView(makeMissingThumbnails);
}

void TCatalogViewController::RebuildCatalogView(bool makeMissingThumbnails) {
  // Read before the strip is built, since it bounds both the scroll bar's range and the page's
  // rows.
  state_.HighestIndex = DC->HighestImageIndex();
  BuildThumbnailStrip(makeMissingThumbnails);
  // An index inside the catalog stays current without a row of its own: a deleted capture that
  // the arrow keys stepped onto, shown as an empty viewer.
  if (CurrentIndex >= 0 && CurrentIndex <= state_.HighestIndex) {
    // New rows are all built in their plain colours, so the current one has to be highlighted
    // again; this also stores and reloads the metadata editors.
    HighlightStripEntry(CurrentIndex, true);
  } else {
    // An index past the end names no capture: with CurrentIndex 7 and a highest index of 5, both
    // become -1 and the editors are tied to no capture.
    CurrentIndex = -1;
    PnlMetaTag = -1;
  }
}

void TCatalogViewController::ShowNewCapture(int n) {
  // Only the index is set here; the scroll bar follows inside BuildThumbnailStrip, where its
  // signals are blocked, so the strip is built once.
  FirstVisibleIndex = StripFirstVisibleShowing(n, FirstVisibleIndex, StripRowsPerPage());
  RefreshCatalogView();
}

void TCatalogViewController::UpdateStripTitle() {
  std::vector<int> shown;
  for (const auto& entry : StripEntries) shown.push_back(entry->ImgIndex);
  // The start's reading thread owns the tables until the catalog is in; the count comes then.
  const int captures = DC->CatalogLoading() ? -1 : static_cast<int>(DC->TblScreens->RecordCount());
  // The caption as it stands is part of the input, so each call works from the result of the one
  // before.
  const std::string title = StripTitle(TtlAnteprime->Caption().toStdString(), shown, captures);
  TtlAnteprime->SetCaption(QString::fromStdString(title));
}

// Builds one page of rows in a fixed order: scroll position, removal of the old rows, the list of
// missing thumbnails, the entries, then the widgets. The entries are indexed by position on the
// page, while the widgets are named and called back by capture index.
void TCatalogViewController::BuildThumbnailStrip(bool makeMissingThumbnails) {
  // With no captures the highest index can be below zero; the scroll bar then gets the range 0 to
  // 0.
  const int last = std::max(state_.HighestIndex, 0);
  {
    // Without the blocker the new range or value would emit valueChanged in the middle of the
    // build and could start another one.
    const QSignalBlocker quiet(ScrollAnteprime);
    ScrollAnteprime->setRange(0, last);
    // After deletions the page may start past the end: with a first index of 20 and a last of 12
    // it becomes 12. The range is set before the value because the scroll bar limits a value to
    // its current range.
    FirstVisibleIndex = std::clamp(FirstVisibleIndex, 0, last);
    ScrollAnteprime->setValue(FirstVisibleIndex);
  }
  FreeStripControls();
  StripEntries.clear();

  const std::vector<TStripRow> rows = StripPageIndices(
      *DC->TblScreens, FirstVisibleIndex, StripPageRows(StripRowsPerPage(), FirstVisibleIndex, state_.HighestIndex),
      state_.HighestIndex);
  // Missing thumbnails are made away from the window, each shown as it is written: not while a
  // restore's job is to make them all, nor once the user has asked the program to end. The work
  // of a page no longer shown is dropped.
  std::vector<TThumbnailWork> missing;
  // A thumbnail size of 0 means that thumbnails are hidden, so none is made.
  if (ProgramSettings.DimAnteprime > 0 && makeMissingThumbnails && !restoredThumbnailsPending_ && !host_.ExitAsked())
    missing = MissingThumbnailWork(rows, unreadableImages_, ProgramSettings.PreviewStrategy, ProgramSettings.DimAnteprime);
  // Called with an empty list too, so that work left from the previous page does not go on.
  thumbnailMaker_->Make(std::move(missing));
  for (const TStripRow& row : rows)
    StripEntries.push_back(
        std::make_unique<TScreenshot>(row.ImgIndex, ThumbnailFileName(row.ImgIndex), row.Date, row.Selected));
  UpdateStripTitle();

  const int dim = ProgramSettings.DimAnteprime;
  const int s = StripThumbnailSize(dim), height = StripRowHeight(dim), textLeft = StripTextLeft(dim);
  // Must come before the width is read on the next line, since it can widen the strip.
  WidenStripTo(StripRowWidth(dim));
  const int width = std::max(Anteprime->width(), StripRowWidth(dim));
  const int base = ProgramSettings.StripColor;
  for (std::size_t position = 0; position < StripEntries.size(); ++position) {
    const TScreenshot& entry = *StripEntries[position];
    const int n = entry.ImgIndex;
    auto* panel = new TStripRowPanel(Anteprime, n);
    // Rows are stacked by their position on the page and not by capture index: with rows 60 high,
    // position 2 starts at y 120.
    panel->setGeometry(0, static_cast<int>(position) * height, width, height);
    panel->setCursor(Qt::PointingHandCursor);
    SetFlatPanelColors(panel, StripRowColor(base, static_cast<int>(position)), kStripFrameAmount);
    // Queued, because the click can lead to a rebuild that discards this very row; the handler
    // then runs after the row has finished with its mouse event.
    connect(panel, &TStripRowPanel::clicked, this, &TCatalogViewController::AnteprimeMouseDown, Qt::QueuedConnection);
    connect(panel, &TStripRowPanel::menuRequested, PopupImmagine, [this](const QPoint& at) { PopupImmagine->popup(at); });

    auto* box = new TSelectablePaintBox(panel);
    // The tag is how CheckBoxClick knows which capture the box belongs to.
    box->Tag = n;
    box->SetSelected(entry.Selected);
    // Centres the 16 pixel high box in the row: in a row 60 high its top is at 22.
    box->setGeometry(8, (height - 16) / 2, 17, 16);
    box->OnPaint = [this](TSelectablePaintBox* sender, QPainter& painter) { CheckBoxPaint(sender, painter); };
    box->OnClick = [this](TSelectablePaintBox* sender) { CheckBoxClick(sender); };

    if (dim > 0) {
      panel->Thumbnail = new QLabel(panel);
      panel->Thumbnail->setScaledContents(true);
      PlaceThumbnail(*panel->Thumbnail, entry.Thumbnail, s);
    }
    // The settings and CurrentIndex are read each time the pointer enters or leaves, not when the
    // row is built, so the hover colours stay right after another row has become current.
    auto* label = new TCaptureLabel(panel, QStringLiteral("Capture %1").arg(n), [this, n](bool hover) {
      return StripLabelColors(ProgramSettings.StripColor, hover || n == CurrentIndex);
    });
    label->setObjectName(QStringLiteral("LblPreview_%1").arg(n));
    label->move(textLeft, 5);
    // Each row starts as not current; RebuildCatalogView highlights the current one once the strip
    // is complete.
    label->SetColors(StripLabelColors(base, false));
    auto* date = new QLabel(QString::fromStdString(RegionalDateText(entry.Date)), panel);
    date->move(textLeft, 22);
    date->adjustSize();
    auto* copy = new TPNGButton(panel);
    copy->setGeometry(textLeft + 90, 18, 21, 21);
    copy->setToolTip(BtnClipboard->toolTip());
    SetButtonGlyph(copy, "BtnCopy", 1);
    // Queued for the same reason as the row's click; n is captured by value, so it does not depend
    // on the button still being there.
    connect(copy, &TPNGButton::pressed, this, [this, n] { BtnCopyMouseDown(n); }, Qt::QueuedConnection);
    // A child added to a parent that is already visible stays hidden until it is shown explicitly.
    panel->show();
  }
}

void TCatalogViewController::ShowStripThumbnail(int n) {
  TStripRowPanel* panel = RowPanel(Anteprime, n);
  // The page may have moved on since the thumbnail was asked for, or the strip may have been built
  // without thumbnails: there is then no label to fill.
  if (!panel || !panel->Thumbnail) return;
  // A temporary entry made only to read the thumbnail file; its date of 0 and its unchecked state
  // are not used.
  const TScreenshot made(n, ThumbnailFileName(n), 0, false);
  PlaceThumbnail(*panel->Thumbnail, made.Thumbnail, StripThumbnailSize(ProgramSettings.DimAnteprime));
  // The entry's own copy is replaced too, so that it matches what the row shows.
  for (const auto& entry : StripEntries)
    if (entry->ImgIndex == n) entry->Thumbnail = made.Thumbnail;
}

void TCatalogViewController::WidenStripTo(int rowWidth) {
  // The strip is never narrower than a row: its side of the window grows when the thumbnails do.
  Anteprime->setMinimumWidth(rowWidth);
  // Makes the layout take in the new minimum at once; the size hint read next could otherwise
  // still be the old one.
  PnlAnteprime->layout()->activate();
  const int needed = PnlAnteprime->minimumSizeHint().width();
  PnlAnteprime->setMinimumWidth(needed);
  QList<int> sizes = RxSplitter1->sizes();
  // The pane only grows here: smaller thumbnails leave it as wide as it was.
  if (sizes.size() < 2 || sizes[0] >= needed) return;
  // The width is taken from the neighbouring pane, so the total stays the same: with 200 needed,
  // sizes of 150 and 650 become 200 and 600. A neighbour with too little to give ends at 0.
  sizes[1] = std::max(sizes[1] - (needed - sizes[0]), 0);
  sizes[0] = needed;
  RxSplitter1->setSizes(sizes);
}

void TCatalogViewController::FreeStripControls() {
  // A row may still be delivering the event that led here: it goes once the event is over,
  // out of sight and out of the lookups by name at once.
  for (TStripRowPanel* panel : Anteprime->findChildren<TStripRowPanel*>(QString(), Qt::FindDirectChildrenOnly)) {
    panel->hide();
    panel->setObjectName(QString());
    panel->deleteLater();
  }
}

// Does nothing for an index without a row on the page, so callers may pass -1 or a capture that is
// scrolled out of sight.
void TCatalogViewController::StyleStripRow(int n, bool current) {
  TStripRowPanel* panel = RowPanel(Anteprime, n);
  if (!panel) return;
  const int base = ProgramSettings.StripColor;
  SetFlatPanelColors(panel, current ? StripHighlightColor(base) : StripRowColor(base, n - FirstVisibleIndex),
                     kStripFrameAmount);
  if (TCaptureLabel* label = RowLabel(panel)) label->SetColors(StripLabelColors(base, current));
}

// Switching off only recolours the row. Switching on also moves the metadata editors to capture n
// and, when the window can take input, resets the colour sliders and moves the focus.
void TCatalogViewController::HighlightStripEntry(int n, bool on) {
  StyleStripRow(n, on);
  if (!on) return;
  // Must run while PnlMetaTag still names the previous capture, because the text in the editors
  // belongs to that one.
  StoreShownMetadataIfAuto();
  if (LocateScreensRow(*DC->TblScreens, *DC->TblExtra, n)) {
    PnlMetaTag = n;
    ShowMetadata();
  }
  if (host_.HostWidget()->isEnabled() && host_.HostWidget()->isVisible()) {
    imageEdit_.ResetColorSliders();
    // CatalogViewEvent acts on keys sent to this scroll bar, so the focus here is what makes the
    // arrow and clipboard keys work after a click.
    ScrollAnteprime->setFocus();
  }
}

void TCatalogViewController::UnhighlightStripEntry(int n) { HighlightStripEntry(n, false); }

bool TCatalogViewController::ShowCatalogImage(int n) {
  // Moving away drops the edits of the picture on display: only with the user's agreement.
  if (!host_.ConfirmDiscardEdits()) return false;
  // Done before CurrentIndex changes, as the old index is needed to find the row to recolour.
  UnhighlightStripEntry(CurrentIndex);
  CurrentIndex = n;
  FirstVisibleIndex = n;
  // CurrentIndex and FirstVisibleIndex are already set, so a rebuild started by the scroll bar's
  // change highlights n and begins at it.
  ScrollAnteprime->setValue(n);
  HighlightStripEntry(n, true);
  // An index without a row still becomes current, with an empty viewer. If capture 4 was deleted,
  // Up from 5 stops at 4 and the next Up goes on to 3.
  if (LocateImageRow(*DC->TblScreens, n)) return LoadViewerImage(n);
  ShowNoCapture();
  return false;
}

// Unlike ShowCatalogImage, this leaves the page where it is, so the clicked row does not move
// under the pointer. A click on the current row does nothing and asks nothing.
void TCatalogViewController::AnteprimeMouseDown(int n) {
  if (n == CurrentIndex || !host_.ConfirmDiscardEdits()) return;
  UnhighlightStripEntry(CurrentIndex);
  CurrentIndex = n;
  LoadViewerImage(n);
  HighlightStripEntry(n, true);
}

void TCatalogViewController::BtnCopyMouseDown(int n) {
  AnteprimeMouseDown(n);
  // A capture that cannot be shown leaves the picture before it in the viewer: not to be copied.
  if (n == CurrentIndex && PnlCampiAttributi->isEnabled()) export_.CopyImageToClipboard();
}

void TCatalogViewController::CheckBoxPaint(TSelectablePaintBox* box, QPainter& painter) {
  QStyleOptionButton option;
  // Takes over the box's enabled, focus and hover state, so the indicator looks like a native
  // check box of the current style.
  option.initFrom(box);
  option.rect = box->rect();
  option.state |= box->Selected() ? QStyle::State_On : QStyle::State_Off;
  option.features = QStyleOptionButton::Flat;
  box->style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &painter, box);
}

// The order is journal, catalog, then box: when the capture is gone or the journal cannot be
// written, the catalog and the box both keep their old state.
void TCatalogViewController::CheckBoxClick(TSelectablePaintBox* box) {
  const bool value = !box->Selected();
  if (!LocateImageRow(*DC->TblScreens, box->Tag) ||
      !Journaled([&](TCatalogJournal& journal) { journal.Selected(box->Tag, value); }))
    return;
  SetImageSelected(*DC->TblScreens, box->Tag, value);
  box->SetSelected(value);
  box->update();
}

void TCatalogViewController::BtnCheckAllClick() {
  const std::unique_ptr<TScreensSummary> summary = CreateScreensSummary(*DC->TblScreens);
  // Checks all unless all are checked already: 3 of 5 gives true, 5 of 5 gives false, and so does
  // an empty catalog with 0 of 0.
  const bool value = summary->RecordCount != summary->SelectedCount;
  if (!Journaled([&](TCatalogJournal& journal) { journal.AllSelected(value); })) return;
  SetAllSelected(*DC->TblScreens, value);
  // Only the boxes on the page need repainting; rows built later take their state from the
  // catalog.
  for (TStripRowPanel* panel : Anteprime->findChildren<TStripRowPanel*>(QString(), Qt::FindDirectChildrenOnly))
    for (TSelectablePaintBox* box : panel->findChildren<TSelectablePaintBox*>()) {
      box->SetSelected(value);
      box->update();
    }
}

bool TCatalogViewController::ScrollAnteprimeKeyUp(int key, Qt::KeyboardModifiers modifiers) {
  // The modifiers must be exactly Ctrl: Ctrl+Shift+C does not match and is turned away as
  // unhandled further down.
  if (modifiers == Qt::ControlModifier && key == Qt::Key_C) {
    export_.CopyImageToClipboard();
    return true;
  }
  if (key == Qt::Key_V && modifiers == Qt::ControlModifier) {
    capture_.AddClipboardImage();
    return true;
  }
  if (modifiers & (Qt::ControlModifier | Qt::AltModifier)) return false;
  if (key == Qt::Key_Up) {
    // At either end of the catalog the key moves nothing but still counts as handled.
    if (CurrentIndex > 0) ShowCatalogImage(CurrentIndex - 1);
    return true;
  }
  if (key == Qt::Key_Down) {
    if (CurrentIndex < state_.HighestIndex) ShowCatalogImage(CurrentIndex + 1);
    return true;
  }
  return false;
}

void TCatalogViewController::ScrollAnteprimeChange() {
  FirstVisibleIndex = ScrollAnteprime->value();
  RefreshCatalogView();
}

void TCatalogViewController::BtnAggiornaClick() { RefreshCatalogView(); }

void TCatalogViewController::BtnPrimoClick() {
  ScrollAnteprime->setValue(0);
  CatalogStore live = CatalogStore::Live();
  // The first row is looked up because index 0 may have been deleted: when the lowest capture left
  // is 3 and comes first, 3 is shown.
  live.First();
  if (!live.AtEnd()) ShowCatalogImage(live.ImgIndex());
}

void TCatalogViewController::BtnUltimoClick() {
  ScrollAnteprime->setValue(ScrollAnteprime->maximum());
  const int last = CatalogStore::Live().HighestIndex();
  // A negative index means that the catalog is empty.
  if (last >= 0) ShowCatalogImage(last);
}

void TCatalogViewController::PopDimAnteprimaClick(QAction* item) {
  if (auto* sized = qobject_cast<TMenuItem*>(item)) ProgramSettings.DimAnteprime = sized->Tag;
  RefreshCatalogView();
}

void TCatalogViewController::PopNascondiAnteprimeClick() {
  ProgramSettings.DimAnteprime = 0;
  RefreshCatalogView();
}

// Every check that can refuse comes before the files are touched: the metadata file must be
// loaded, the user must agree, the metadata must be removed and the journal written. A failure at
// any of these leaves the captures in place.
void TCatalogViewController::BtnEliminaClick() {
  const int count = CountSelectedImages();
  if (count <= 0) return;
  // The metadata of a capture deleted now would stay in a file that could not be read, and
  // pass to the next capture that takes its number: nothing is deleted until the file loads.
  if (const std::string& unloaded = DC->TblExtra->FailedLoadFile(); !unloaded.empty()) {
    ShowErrorMessage(TranslateFormat("Messages.EliminazioneMetadatiNonCaricati",
                                     "Le immagini non sono state eliminate: il file dei metadati \"{0}\" non \xC3\xA8 "
                                     "stato caricato. Nessuna immagine si elimina finch\xC3\xA9 il file non si carica, "
                                     "perch\xC3\xA9 titoli, chiavi e testi delle immagini eliminate non passino a una "
                                     "nuova cattura.",
                                     {unloaded}),
                     Translate("Messages.TtlErrore", "Errore"));
    return;
  }
  if (AskYesNo(DeleteQuestion(*DC->TblScreens), Translate("Messages.TtlConfermaEliminazione", "Conferma eliminazione")) != kIdYes)
    return;
  // Collected before the deletion, since the rows that hold the check marks will be gone; the
  // metadata, the journal and the thumbnail maker all work from this one list.
  const std::vector<int> deleted = SelectedImages(*DC->TblScreens);
  // The metadata of the deleted captures goes from its file first, so that a capture that takes
  // one of their indices later never shows it: a file that cannot be written stops the deletion.
  std::vector<CaptureRow> metadata;
  try {
    metadata = DC->RemoveMetadata(deleted);
  } catch (const std::exception& e) {
    ShowErrorMessage(TranslateFormat("Messages.EliminazioneMetadatiNonScritti",
                                     "Le immagini non sono state eliminate: titoli, chiavi e testi non si possono "
                                     "togliere dal file dei metadati. {0}",
                                     {ExceptionText(e)}),
                     Translate("Messages.TtlErrore", "Errore"));
    return;
  }
  if (!Journaled([&](TCatalogJournal& journal) { journal.Deleted(deleted); })) {
    // The captures stay after all, so the rows that RemoveMetadata handed back are put in again.
    DC->RestoreMetadata(metadata);
    return;
  }
  const int shown = CurrentIndex;
  // Tells a capture deleted now from an index that was empty before. Only when the shown capture
  // had a row and lost it does the viewer move to a neighbour; otherwise it stays as it is.
  const bool shownHasRow = shown >= 0 && LocateImageRow(*DC->TblScreens, shown);
  // No thumbnail of a deleted capture is written after its files went.
  thumbnailMaker_->Forget(deleted);
  DeleteSelectedImages(*DC->TblScreens, *DC->TblExtra);
  if (shownHasRow && !LocateImageRow(*DC->TblScreens, shown))
    ShowInPlaceOfDeleted(NeighbourImage(*DC->TblScreens, shown));
  RefreshCatalogView();
}

// Opening the journal is inside the try as well, so a failure there also gives the error box and
// false. Callers must not make their change when this returns false.
bool TCatalogViewController::Journaled(const std::function<void(TCatalogJournal&)>& record) {
  try {
    TCatalogJournal journal = DC->Journal();
    record(journal);
    return true;
  } catch (const std::exception& e) {
    ShowErrorMessage(e.what(), Translate("Messages.TtlErrore", "Errore"));
    return false;
  }
}

void TCatalogViewController::ShowInPlaceOfDeleted(int next) {
  state_.ImageModified = false;  // the edits went with the capture
  CurrentIndex = next;
  ShowNoCapture();
  // ShowNoCapture has just disabled the panels, and LoadViewerImage enables them again for the
  // neighbour. Its metadata is filled in later, when the refresh at the end of BtnEliminaClick
  // highlights the current row.
  if (next >= 0) LoadViewerImage(next);
}

void TCatalogViewController::ShowNoCapture() {
  imageEdit_.SlidersPending = false;
  // The editors belong to no capture now: nothing typed into them is stored anywhere.
  PnlMetaTag = -1;
  RecreateViewer();
  PnlCampiAttributi->setEnabled(false);
  EditS_Chiavi->clear();
  EditS_Titolo->clear();
  EditS_Testo->clear();
  EnableControls(PnlCampiMeta, false);
}

void TCatalogViewController::PopRigeneraAnteprimeClick() {
  thumbnailMaker_->ForgetAll();  // the job writes them all
  RegenerateThumbnails(true, false, state_.CaptureAllowed);
  RefreshCatalogView();
}

// ---------------------------------------------------------------------------------------------
// Viewer

bool TCatalogViewController::LoadViewerImage(int n) {
  // Two results are kept apart: a capture whose row is found but whose image cannot be shown keeps
  // its metadata fields enabled, while the attributes panel is disabled. Only the second result is
  // returned.
  CatalogStore live = CatalogStore::Live();
  const bool found = live.LocateWithMetadata(n);
  const bool shown = found && ShowImageFile(live.Path(), n);
  PnlCampiAttributi->setEnabled(shown);
  EnableControls(PnlCampiMeta, found);
  return shown;
}

// The result is a path to read from, or empty after an error box. A BMP or a missing file gives
// its own path and leaves shown untouched; another format is either put into shown or, when shown
// is null, written to a temporary BMP whose path is returned.
std::string TCatalogViewController::PrepareViewerImage(const std::string& path, QImage* shown) {
  if (!FileExists(path) || UpperCase(ExtractFileExt(path)) == ".BMP") return path;
  try {
    QImage picture = LoadPictureOverBackground(path);
    if (shown) {
      *shown = std::move(picture);
      return path;
    }
    // The name is fixed, so each conversion overwrites the last one: the file must be read before
    // the next call.
    const std::string work = GetTempFolder() + "CurrentScreen.bmp";
    SaveBmpFile(picture, work);
    return work;
  } catch (const std::exception& e) {
    ShowAppError(e.what());
    return {};
  }
}

bool TCatalogViewController::ShowImageFile(const std::string& path, int n) {
  QImage shown;
  const std::string work = PrepareViewerImage(path, &shown);
  // A failure up to here leaves the previous picture on display. Once RecreateViewer has run, a
  // failure leaves an empty viewer instead.
  if (work.empty() || !FileExists(work)) return false;
  RecreateViewer();
  auto bitmap = std::make_unique<TRawBMP>();
  try {
    // A null image means that PrepareViewerImage did not decode the file, as with a BMP, so it is
    // loaded from the path.
    if (shown.isNull())
      bitmap->LoadFromFile(work);
    else
      bitmap->CopyFromImage(shown);
  } catch (const std::exception& e) {
    ShowAppError(e.what());
    return false;
  }
  if (bitmap->Width() <= 0 || bitmap->Height() <= 0) return false;
  // Drawn into the bitmap before the viewer gets it, so the layer is already part of the picture
  // when it first appears.
  designer_.DrawViewerLayer(n, *bitmap);
  SetViewerBitmap(std::move(bitmap));
  // RecreateViewer gave the engine this viewer while it was still empty; it is handed over again
  // now that the picture is in.
  if (state_.PaintEngine) state_.PaintEngine->SetImage(Immagine);
  return true;
}

void TCatalogViewController::RecreateViewer() {
  if (Immagine) {
    // The scroll area owns the widget set on it; taking it back first leaves this class to delete
    // it.
    ScrollBox->takeWidget();
    Immagine->SetBitmap(nullptr);
    delete Immagine;
  }
  ViewerBitmap.reset();
  Immagine = new TRawIMG(host_.HostWidget());
  Immagine->setObjectName("Immagine");
  // SetZoom alone decides the widget's size.
  Immagine->SetAutoSize(false);
  Immagine->SetDataType(dtRawBMP);
  Immagine->SetBilinearResize(true);
  // Without tracking, Qt sends mouse moves only while a button is held, and ImmagineMouseMove
  // would miss the rest.
  Immagine->setMouseTracking(true);
  // The window hands the viewer's events to CatalogViewEvent, as it does for the strip's.
  Immagine->installEventFilter(host_.HostWidget());
  ScrollBox->setWidget(Immagine);
  // The paint engine never keeps the viewer that was just destroyed.
  if (state_.PaintEngine) state_.PaintEngine->SetImage(Immagine);
  imageEdit_.SetViewerCursor(imageEdit_.CheckedDrawTool() == TDrawer::ToolSelection);
  imageEdit_.ResetColorSliders();
}

void TCatalogViewController::SetZoom(int zoom) {
  if (!Immagine) return;
  // Without a picture the size goes in as 0 by 0, and the result's Apply flag decides whether
  // anything changes. Both fit buttons are read here, so callers must set them first.
  const TViewerZoom z =
      ComputeViewerZoom(zoom, ViewerBitmap ? ViewerBitmap->Width() : 0, ViewerBitmap ? ViewerBitmap->Height() : 0,
                        ScrollBox->width(), ScrollBox->height(), BtnZoomMargini->isChecked(), BtnZoomAdatta->isChecked());
  if (!z.Apply) return;
  // Keeps a strong reduction from giving the widget a width or height of zero.
  Immagine->resize(std::max(z.Width, 1), std::max(z.Height, 1));
  if (!z.KeepStyle) Immagine->SetDrawStyle(z.Style);
  Immagine->update();
}

void TCatalogViewController::ApplyZoom() {
  // A fit mode passes 0 in place of the percentage; ZoomPercent keeps its value and is used again
  // once neither fit button is checked.
  SetZoom(BtnZoomMargini->isChecked() || BtnZoomAdatta->isChecked() ? 0 : ZoomPercent);
}

void TCatalogViewController::BtnZoomInClick() {
  // Counts from the last percentage chosen, not from the scale that a fit mode has on display.
  ZoomPercent += kZoomStep;
  // Both fit buttons are released before SetZoom, which reads them and would otherwise still see a
  // fit mode.
  BtnZoomMargini->setChecked(false);
  BtnZoomAdatta->setChecked(false);
  SetZoom(ZoomPercent);
}

void TCatalogViewController::BtnZoomOutClick() {
  ZoomPercent -= kZoomStep;
  BtnZoomMargini->setChecked(false);
  BtnZoomAdatta->setChecked(false);
  SetZoom(ZoomPercent);
}

// Passes the same 0 as the other fit button's handler: SetZoom tells the two modes apart by which
// button is checked.
void TCatalogViewController::BtnZoomMarginiClick() { SetZoom(0); }

void TCatalogViewController::BtnZoomAdattaClick() { SetZoom(0); }

void TCatalogViewController::ScrollBoxResize() {
  // Only a fitted picture depends on the size of the view; a fixed percentage stays as it is.
  if (BtnZoomMargini->isChecked() || BtnZoomAdatta->isChecked()) SetZoom(0);
}

void TCatalogViewController::ShowSettings() {
  ChkAutoUpdate->setChecked(ProgramSettings.MetaAutoUpdate);
  // A style sheet, since a frame on a tool bar is not filled from its palette.
  EditI_BgColor->setStyleSheet(
      QStringLiteral("QFrame { background-color: %1; }").arg(ToQColor(ProgramSettings.ColoreSfondo).name()));
}

void TCatalogViewController::SetViewerBitmap(std::unique_ptr<TRawBMP> bitmap) {
  // The viewer is switched to the new bitmap before the assignment below frees the old one; the
  // other order would leave it pointing at freed memory. A viewer must already exist.
  Immagine->SetBitmap(bitmap.get());
  ViewerBitmap = std::move(bitmap);
  // Comes last because the zoom is worked out from the size of the picture now in ViewerBitmap.
  ApplyZoom();
}

void TCatalogViewController::BtnBgColorClick() {
  // Asked before the dialog opens, since the picture is read from its file again at the end and
  // unsaved edits would be lost.
  if (!host_.ConfirmDiscardEdits()) return;
  const QColor colour = QColorDialog::getColor(ToQColor(ProgramSettings.ColoreSfondo), host_.HostWidget());
  // A cancelled dialog returns an invalid colour: nothing changes.
  if (!colour.isValid()) return;
  ProgramSettings.ColoreSfondo = FromQColor(colour);
  ShowSettings();
  LoadViewerImage(CurrentIndex);
}

// ---------------------------------------------------------------------------------------------
// Mouse and keys of the strip and the viewer

bool TCatalogViewController::CatalogViewEvent(QObject* watched, QEvent* event) {
  // Works as an event filter: true keeps the event from the watched widget, false lets the widget
  // handle it as well.
  const QEvent::Type type = event->type();
  // The viewer is replaced with each picture, so the comparison is with the current one; the
  // second test keeps a null viewer from matching.
  if (watched == Immagine && Immagine) {
    switch (type) {
      case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        imageEdit_.ImmagineMouseDown(mouse->button(), mouse->position().toPoint().x(),
                                      mouse->position().toPoint().y());
        return false;
      }
      case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        imageEdit_.ImmagineMouseMove(mouse->buttons(), mouse->position().toPoint().x(),
                                      mouse->position().toPoint().y());
        return false;
      }
      case QEvent::MouseButtonRelease:
        imageEdit_.ImmagineMouseUp(static_cast<QMouseEvent*>(event)->button());
        return false;
      case QEvent::MouseButtonDblClick:
        imageEdit_.ImmagineDblClick();
        return true;
      case QEvent::ContextMenu:
        PopupImmagine->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
      default:
        return false;
    }
  }
  if (watched == Anteprime) {
    // The number of rows on a page depends on the strip's height.
    if (type == QEvent::Resize) RefreshCatalogView();
    if (type == QEvent::Wheel) {
      // The wheel over the rows is passed to the scroll bar, which then moves the page through its
      // own value.
      QCoreApplication::sendEvent(ScrollAnteprime, event);
      return true;
    }
    return false;
  }
  if (watched == ScrollAnteprime && (type == QEvent::KeyPress || type == QEvent::KeyRelease)) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Plain arrow presses are swallowed so that the scroll bar does not step by itself; the move
    // to another capture comes with the release.
    const bool arrow = (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) &&
                       !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    // Releases made by auto-repeat are left out, so a held arrow key moves one capture, when it is
    // let go.
    if (type == QEvent::KeyRelease && !key->isAutoRepeat()) return ScrollAnteprimeKeyUp(key->key(), key->modifiers());
    return arrow;
  }
  if (watched == ScrollBox && type == QEvent::Resize) {
    ScrollBoxResize();
    return false;
  }
  if (watched == EditI_BgColor && type == QEvent::MouseButtonDblClick) {
    BtnBgColorClick();
    return true;
  }
  if (type == QEvent::MouseButtonDblClick && watched == TtlMetaDati) {
    BtnMinimizzaAltriDatiClick();
    return true;
  }
  return false;
}

}  // namespace ravelo
