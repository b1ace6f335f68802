// The main window's catalog view: the catalog tables, the thumbnail strip, the viewer with its
// zoom and background colour, deleting and checking captures, regenerating thumbnails.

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
#include <utility>

#include "capture/CaptureController.h"
#include "catalog/CatalogStore.h"
#include "catalog/Catalogstrip.h"
#include "catalog/Classiappoggio.h"
#include "catalog/Datamodule.h"
#include "catalog/Funzionicattura.h"
#include "catalog/ImageEditController.h"
#include "catalog/Percorsi.h"
#include "catalog/Previewthread.h"
#include "app/Ravelomain.h"
#include "catalog/Selectablepaintbox.h"
#include "catalog/Striprowpanel.h"
#include "catalog/Viewerzoom.h"
#include "catalog/Visualprogress.h"
#include "controls/Colors.h"
#include "controls/FlatPanel.h"
#include "controls/PngButton.h"
#include "designer/DesignerController.h"
#include "foundation/Settings.h"
#include "foundation/Support/Supportfiles.h"
#include "foundation/Support/Supportlanguage.h"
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
  TCaptureLabel(QWidget* parent, const QString& text, std::function<TStripLabelColors(bool hover)> colorsFor)
      : QWidget(parent), text_(text), colorsFor_(std::move(colorsFor)) {
    // The bold font has to be set before the text is measured, since bold letters are wider than
    // the plain ones.
    QFont bold = font();
    bold.setBold(true);
    setFont(bold);
    // The extra pixels leave room for the shadow, which is drawn one pixel to the right and one
    // below.
    resize(fontMetrics().horizontalAdvance(text_) + 2, fontMetrics().height() + 1);
  }

  void SetColors(const TStripLabelColors& colors) {
    colors_ = colors;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // The shadow goes first, so that the title is painted over it.
    painter.setPen(ToQColor(colors_.Shadow));
    painter.drawText(rect().translated(1, 1), Qt::AlignLeft | Qt::AlignTop, text_);
    painter.setPen(ToQColor(colors_.Font));
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignTop, text_);
  }
  void enterEvent(QEnterEvent*) override { SetColors(colorsFor_(true)); }
  // The colours are asked for anew instead of being restored from a copy: the row may have become
  // the current one while the pointer was over it.
  void leaveEvent(QEvent*) override { SetColors(colorsFor_(false)); }

 private:
  QString text_;
  std::function<TStripLabelColors(bool)> colorsFor_;
  TStripLabelColors colors_{0, 0};
};

// Finds a row by its object name; null when capture n has no row on the page being shown. Rows on
// their way out have lost their names (FreeStripControls), so they are not found here.
TStripRowPanel* RowPanel(QWidget* strip, int n) {
  return strip->findChild<TStripRowPanel*>(QStringLiteral("PnlPreview_%1").arg(n), Qt::FindDirectChildrenOnly);
}

// TCaptureLabel has no Q_OBJECT, so Qt's own typed lookup cannot tell it from another widget;
// dynamic_cast can.
TCaptureLabel* RowLabel(QWidget* panel) {
  for (QObject* child : panel->children())
    if (auto* label = dynamic_cast<TCaptureLabel*>(child)) return label;
  return nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Catalog tables

void TFormRaveloMain::LoadCatalog() { DC->LoadCatalog(); }

void TFormRaveloMain::ShowCatalogOnceRead() {
  // Captures and the strip keep off the tables as they do while a job reads them, from before
  // the window is shown: showing it sizes the strip, which would read the tables being loaded.
  // The event loop below may answer hot keys, which HotKeyReceived keeps until the catalog is in.
  CaptureAllowed = false;
  show();
  // Each pass handles what may be handled and then sleeps until something happens, instead of
  // spinning. Input, sockets and timers stay queued for the main loop.
  while (!DC->CatalogRead())
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers |
                                    QEventLoop::X11ExcludeTimers | QEventLoop::WaitForMoreEvents);
  // Has to be set before the refresh below, which returns at once while captures are not allowed.
  CaptureAllowed = true;
  LoadCatalog();
  RefreshCatalogView();
  // The list is emptied before the first signal goes out, so a handler that leads to another held
  // key cannot change the list being walked. The keys go out in the order they were pressed, and
  // the close comes after them.
  for (int id : std::exchange(heldHotKeys_, {})) emit HotKeyPressed(id);
  if (std::exchange(closeWaiting_, false)) close();
}

bool TFormRaveloMain::SaveCatalog() {
  try {
    DC->SaveCatalog();
    return true;
  } catch (const std::exception& e) {
    ShowErrorMessage(e.what(), Translate("Messages.TtlErrore", "Errore"));
    return false;
  }
}

bool TFormRaveloMain::SaveCatalogOnClose() {
  try {
    DC->SaveCatalog();
    return true;
  } catch (const std::exception& e) {
    // A table whose file could not be read is not saved over on purpose: that was shown at start.
    if (!DC->TblScreens->FailedLoadFile().empty() || !DC->TblExtra->FailedLoadFile().empty()) return true;
    // Yes gives true and the program leaves without the save; any other answer gives false and it
    // stays open.
    return AskYesNo(TranslateFormat("Messages.CatalogoNonSalvato",
                                    "Impossibile salvare il catalogo: {0}\n\nUscire comunque?", {e.what()}),
                    Translate("Messages.TtlErrore", "Errore")) == kIdYes;
  }
}

// ---------------------------------------------------------------------------------------------
// Strip

int TFormRaveloMain::StripRowsPerPage() const {
  // The qualifier is needed: inside the class the plain name finds this method, which takes no
  // arguments, and not the free function that does the calculation.
  return ravelo::StripRowsPerPage(Anteprime->height(), ProgramSettings.DimAnteprime);
}

void TFormRaveloMain::RefreshCatalogView() {
  // A job that reads the live catalog keeps the strip as it is until the job is over.
  if (!CaptureAllowed || (FormVisualProgress && FormVisualProgress->Job())) return;
  // Read before the strip is built, because the scroll range and the page are worked out from it.
  HighestIndex = DC->HighestImageIndex();
  BuildThumbnailStrip();
  // The rows have just been made anew in their plain colours, so the current one is highlighted
  // again. If the current capture is gone, for instance 7 when the highest index is now 5, the
  // window has no current capture and the metadata fields belong to none.
  if (CurrentIndex >= 0 && CurrentIndex <= HighestIndex && LocateImageRow(*DC->TblScreens, CurrentIndex)) {
    HighlightStripEntry(CurrentIndex, true);
  } else {
    CurrentIndex = -1;
    PnlMetaTag = -1;
  }
}

void TFormRaveloMain::ShowNewCapture(int n) {
  // The page is chosen first and the refresh then builds it; BuildThumbnailStrip clamps the value
  // to the new highest index.
  FirstVisibleIndex = StripFirstVisibleShowing(n, FirstVisibleIndex, StripRowsPerPage());
  RefreshCatalogView();
}

void TFormRaveloMain::UpdateStripTitle() {
  // Counts the entries on the page, so it has to run after StripEntries is filled and before
  // anyone relies on the caption.
  TtlAnteprime->SetCaption(QString::fromStdString(StripTitle(TtlAnteprime->Caption().toStdString(), FirstVisibleIndex,
                                                             static_cast<int>(StripEntries.size()), HighestIndex)));
}

void TFormRaveloMain::BuildThumbnailStrip() {
  // A negative highest index gives the range 0 to 0. The clamp below needs an upper bound that is
  // not under its lower one.
  const int last = std::max(HighestIndex, 0);
  {
    // Changing the range or the value could announce a scroll, and ScrollAnteprimeChange would
    // then start a second refresh in the middle of this one.
    const QSignalBlocker quiet(ScrollAnteprime);
    ScrollAnteprime->setRange(0, last);
    FirstVisibleIndex = std::clamp(FirstVisibleIndex, 0, last);
    ScrollAnteprime->setValue(FirstVisibleIndex);
  }
  FreeStripControls();
  StripEntries.clear();

  const int rows = StripPageRows(StripRowsPerPage(), FirstVisibleIndex, HighestIndex);
  for (const TStripRow& row : StripPageIndices(*DC->TblScreens, FirstVisibleIndex, rows, HighestIndex))
    StripEntries.push_back(
        std::make_unique<TScreenshot>(row.ImgIndex, ThumbnailFileName(row.ImgIndex), row.Date, row.Selected));
  UpdateStripTitle();

  const int dim = ProgramSettings.DimAnteprime;
  const int s = StripThumbnailSize(dim), height = StripRowHeight(dim), textLeft = StripTextLeft(dim);
  WidenStripTo(StripRowWidth(dim));
  // Read after the strip was widened. The row width stays the lower bound in case the layout has
  // not yet given the strip its new size.
  const int width = std::max(Anteprime->width(), StripRowWidth(dim));
  const int base = ProgramSettings.StripColor;
  for (std::size_t position = 0; position < StripEntries.size(); ++position) {
    const TScreenshot& entry = *StripEntries[position];
    const int n = entry.ImgIndex;
    auto* panel = new TStripRowPanel(Anteprime, n);
    // Rows are placed by hand, without a layout: with a row height of 50, the third row (position
    // 2) starts at 100.
    panel->setGeometry(0, static_cast<int>(position) * height, width, height);
    panel->setCursor(Qt::PointingHandCursor);
    SetFlatPanelColors(panel, StripRowColor(base, static_cast<int>(position)), kStripFrameAmount);
    // Queued, so the click is handled from the event loop once the panel has finished with its
    // mouse event. The handler may open a question or load a picture, which should not happen
    // inside that event.
    connect(panel, &TStripRowPanel::clicked, this, &TFormRaveloMain::AnteprimeMouseDown, Qt::QueuedConnection);
    connect(panel, &TStripRowPanel::menuRequested, PopupImmagine, [this](const QPoint& at) { PopupImmagine->popup(at); });

    auto* box = new TSelectablePaintBox(panel);
    // The tag carries the capture's number, by which CheckBoxClick finds its table row.
    box->Tag = n;
    box->SetSelected(entry.Selected);
    // Centred in the row: with a height of 50 the 16-pixel box starts at 17.
    box->setGeometry(8, (height - 16) / 2, 17, 16);
    box->OnPaint = [this](TSelectablePaintBox* sender, QPainter& painter) { CheckBoxPaint(sender, painter); };
    box->OnClick = [this](TSelectablePaintBox* sender) { CheckBoxClick(sender); };

    // A thumbnail size of 0, as PopNascondiAnteprimeClick sets it, gives rows with text only.
    if (dim > 0) {
      auto* thumbnail = new QLabel(panel);
      // StripPicture decides both the size shown and the part of the thumbnail to take; the label
      // then stretches that part to its own size. A thumbnail that could not be had leaves the
      // label blank.
      const TStripPicture part = StripPicture(entry.Thumbnail.size(), s, ProgramSettings.ScalaAnteprime);
      thumbnail->setGeometry(33, 5, part.Shown.width(), part.Shown.height());
      thumbnail->setScaledContents(true);
      if (!entry.Thumbnail.isNull()) thumbnail->setPixmap(QPixmap::fromImage(entry.Thumbnail.copy(part.Source)));
    }
    // The strip colour and the current capture are read when the pointer moves, not when the row
    // is built; only n is fixed. A row thus follows a change of the current capture without being
    // rebuilt.
    auto* label = new TCaptureLabel(panel, QStringLiteral("Capture %1").arg(n), [this, n](bool hover) {
      return StripLabelColors(ProgramSettings.StripColor, hover || n == CurrentIndex);
    });
    label->setObjectName(QStringLiteral("LblPreview_%1").arg(n));
    label->move(textLeft, 5);
    // Every row starts as not current; RefreshCatalogView highlights the current one afterwards.
    label->SetColors(StripLabelColors(base, false));
    auto* date = new QLabel(QString::fromStdString(RegionalDateText(entry.Date)), panel);
    date->move(textLeft, 22);
    date->adjustSize();
    auto* copy = new TPNGButton(panel);
    copy->setGeometry(textLeft + 90, 18, 21, 21);
    copy->setToolTip(BtnClipboard->toolTip());
    SetButtonGlyph(copy, "BtnCopy", 1);
    copy->setEnabled(false);  // the clipboard copy comes with the output commands
    // A child added to a window already on screen stays hidden until it is shown explicitly.
    panel->show();
  }
}

void TFormRaveloMain::WidenStripTo(int rowWidth) {
  // The strip is never narrower than a row: its side of the window grows when the thumbnails do.
  Anteprime->setMinimumWidth(rowWidth);
  // Applies the new minimum at once; otherwise the size hint read next could still be the one for
  // the former row width.
  PnlAnteprime->layout()->activate();
  const int needed = PnlAnteprime->minimumSizeHint().width();
  PnlAnteprime->setMinimumWidth(needed);
  QList<int> sizes = RxSplitter1->sizes();
  // The strip's side only grows here: a side that is already wide enough keeps the width the user
  // gave it.
  if (sizes.size() < 2 || sizes[0] >= needed) return;
  // What the strip gains, its neighbour loses. With sizes 180 and 620 and 240 needed, they become
  // 240 and 560; the lower bound of 0 covers a neighbour smaller than the gap.
  sizes[1] = std::max(sizes[1] - (needed - sizes[0]), 0);
  sizes[0] = needed;
  RxSplitter1->setSizes(sizes);
}

void TFormRaveloMain::FreeStripControls() {
  // A row may still be delivering the event that led here: it goes once the event is over,
  // out of sight and out of the lookups by name at once.
  for (TStripRowPanel* panel : Anteprime->findChildren<TStripRowPanel*>(QString(), Qt::FindDirectChildrenOnly)) {
    panel->hide();
    panel->setObjectName(QString());
    panel->deleteLater();
  }
}

void TFormRaveloMain::StyleStripRow(int n, bool current) {
  TStripRowPanel* panel = RowPanel(Anteprime, n);
  // A capture outside the page has no row, and there is nothing to recolour. This also covers an
  // index of -1.
  if (!panel) return;
  const int base = ProgramSettings.StripColor;
  SetFlatPanelColors(panel, current ? StripHighlightColor(base) : StripRowColor(base, n - FirstVisibleIndex),
                     kStripFrameAmount);
  if (TCaptureLabel* label = RowLabel(panel)) label->SetColors(StripLabelColors(base, current));
}

void TFormRaveloMain::HighlightStripEntry(int n, bool on) {
  StyleStripRow(n, on);
  if (!on) return;
  TDataSet& screens = *DC->TblScreens;
  TDataSet& extra = *DC->TblExtra;
  // PnlMetaTag is the capture whose metadata the fields hold. The tables are put on its row for
  // StoreMetadataIfAuto first, since the step below moves them to n and refills the fields. Going
  // from 3 to 5, the fields are dealt with for 3 and only then show 5.
  if (PnlMetaTag >= 0 && LocateScreensRow(screens, extra, PnlMetaTag)) StoreMetadataIfAuto();
  if (LocateScreensRow(screens, extra, n)) {
    // The tag changes only together with the fields. If n has no row, both stay with the former
    // capture.
    PnlMetaTag = n;
    ShowMetadata();
  }
  // The scroll bar takes the focus because the strip's keys are read from it (CatalogViewEvent).
  if (isEnabled() && isVisible()) {
    imageEdit_->ResetColorSliders();
    ScrollAnteprime->setFocus();
  }
}

void TFormRaveloMain::UnhighlightStripEntry(int n) { HighlightStripEntry(n, false); }

bool TFormRaveloMain::ShowCatalogImage(int n) {
  // Moving away drops the edits of the picture on display: only with the user's agreement.
  if (!ConfirmDiscardEdits()) return false;
  UnhighlightStripEntry(CurrentIndex);
  // Set before the bar moves: a refresh caused by the move highlights the capture in CurrentIndex,
  // which must be the new one by then.
  CurrentIndex = n;
  FirstVisibleIndex = n;
  ScrollAnteprime->setValue(n);
  // Comes after the bar has moved, since the move may have replaced the rows.
  HighlightStripEntry(n, true);
  return LoadViewerImage(n);
}

void TFormRaveloMain::AnteprimeMouseDown(int n) {
  // A click on the current row does nothing, not even ask about edits. Unlike ShowCatalogImage,
  // this leaves the page where it is, as the clicked row is already in view.
  if (n == CurrentIndex || !ConfirmDiscardEdits()) return;
  UnhighlightStripEntry(CurrentIndex);
  CurrentIndex = n;
  LoadViewerImage(n);
  HighlightStripEntry(n, true);
}

void TFormRaveloMain::CheckBoxPaint(TSelectablePaintBox* box, QPainter& painter) {
  QStyleOptionButton option;
  // Takes the widget's palette, enabled state and hover state; the check mark is added to these
  // flags rather than replacing them.
  option.initFrom(box);
  option.rect = box->rect();
  option.state |= box->Selected() ? QStyle::State_On : QStyle::State_Off;
  option.features = QStyleOptionButton::Flat;
  box->style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &painter, box);
}

void TFormRaveloMain::CheckBoxClick(TSelectablePaintBox* box) {
  const bool value = !box->Selected();
  // The table is changed first, and the box follows only if that worked, so the two never
  // disagree.
  if (!SetImageSelected(*DC->TblScreens, box->Tag, value)) return;
  box->SetSelected(value);
  box->update();
}

void TFormRaveloMain::BtnCheckAllClick() {
  const std::unique_ptr<TScreensSummary> summary = CreateScreensSummary(*DC->TblScreens);
  // Selects everything unless everything is selected already: with 3 of 5 selected all 5 become
  // selected, with 5 of 5 all are cleared. An empty catalog gives false.
  const bool value = summary->RecordCount != summary->SelectedCount;
  SetAllSelected(*DC->TblScreens, value);
  // The table holds the new value for the whole catalog; only the rows on the page have boxes to
  // repaint.
  for (TStripRowPanel* panel : Anteprime->findChildren<TStripRowPanel*>(QString(), Qt::FindDirectChildrenOnly))
    for (TSelectablePaintBox* box : panel->findChildren<TSelectablePaintBox*>()) {
      box->SetSelected(value);
      box->update();
    }
}

// Returns true when the key was used here, which keeps the scroll bar from acting on it too.
bool TFormRaveloMain::ScrollAnteprimeKeyUp(int key, Qt::KeyboardModifiers modifiers) {
  if (modifiers == Qt::ControlModifier && key == Qt::Key_C) {
    export_->CopyImageToClipboard();
    return true;
  }
  if (key == Qt::Key_V && modifiers == Qt::ControlModifier) {
    capture_->AddClipboardImage();
    return true;
  }
  // Other combinations with Ctrl or Alt are left alone. Shift is not tested, so Shift with an
  // arrow still moves through the strip.
  if (modifiers & (Qt::ControlModifier | Qt::AltModifier)) return false;
  if (key == Qt::Key_Up) {
    // At capture 0, or with none current (-1), the key does nothing but still counts as used.
    if (CurrentIndex > 0) ShowCatalogImage(CurrentIndex - 1);
    return true;
  }
  if (key == Qt::Key_Down) {
    // With none current (-1) and a catalog that has captures, this goes to capture 0.
    if (CurrentIndex < HighestIndex) ShowCatalogImage(CurrentIndex + 1);
    return true;
  }
  return false;
}

void TFormRaveloMain::ScrollAnteprimeChange() {
  // BuildThumbnailStrip writes this value back to the bar with signals blocked, so the refresh
  // does not come round to this handler again.
  FirstVisibleIndex = ScrollAnteprime->value();
  RefreshCatalogView();
}

void TFormRaveloMain::BtnAggiornaClick() { RefreshCatalogView(); }

void TFormRaveloMain::BtnPrimoClick() {
  ScrollAnteprime->setValue(0);
  CatalogStore live = CatalogStore::Live();
  live.First();
  // Being at the end straight after going to the first row means an empty table. The number is
  // read from the row, since the first capture need not be 0.
  if (!live.AtEnd()) ShowCatalogImage(live.ImgIndex());
}

void TFormRaveloMain::BtnUltimoClick() {
  ScrollAnteprime->setValue(ScrollAnteprime->maximum());
  const int last = CatalogStore::Live().HighestIndex();
  // A negative number means there is no capture to show.
  if (last >= 0) ShowCatalogImage(last);
}

void TFormRaveloMain::PopDimAnteprimaClick(QAction* item) {
  // The menu item's tag is the thumbnail size. An item of another type leaves the setting alone,
  // and the strip is merely refreshed.
  if (auto* sized = qobject_cast<TMenuItem*>(item)) ProgramSettings.DimAnteprime = sized->Tag;
  RefreshCatalogView();
}

void TFormRaveloMain::PopNascondiAnteprimeClick() {
  ProgramSettings.DimAnteprime = 0;
  RefreshCatalogView();
}

void TFormRaveloMain::BtnEliminaClick() {
  // With nothing selected there is no question to ask.
  if (CountSelectedImages() <= 0) return;
  if (AskYesNo(Translate("Messages.ConfermaEliminazione", "Eliminare l'immagine selezionata?"),
               Translate("Messages.TtlConfermaEliminazione", "Conferma eliminazione")) != kIdYes)
    return;
  // Remembered before the deletion, to find out afterwards whether the capture on display was
  // among those deleted. If it was not, the viewer and its edits are left alone.
  const int shown = CurrentIndex;
  DeleteSelectedImages(*DC->TblScreens, *DC->TblExtra);
  if (shown >= 0 && !LocateImageRow(*DC->TblScreens, shown))
    ShowInPlaceOfDeleted(NeighbourImage(*DC->TblScreens, shown));
  RefreshCatalogView();
}

void TFormRaveloMain::ShowInPlaceOfDeleted(int next) {
  // The edits belong to a capture that is gone, so they are dropped without asking. Clearing the
  // metadata tag keeps HighlightStripEntry from storing the old fields in a row of the catalog.
  ImageModified = false;
  imageEdit_->SlidersPending = false;
  PnlMetaTag = -1;
  CurrentIndex = next;
  // The old picture goes first, so it does not stay on display if the next one fails to load.
  RecreateViewer();
  if (next >= 0) {
    LoadViewerImage(next);
    return;
  }
  // No capture is left to show: the fields are emptied and both panels disabled until
  // LoadViewerImage enables them again.
  PnlCampiAttributi->setEnabled(false);
  EditS_Chiavi->clear();
  EditS_Titolo->clear();
  EditS_Testo->clear();
  EnableControls(PnlCampiMeta, false);
}

void TFormRaveloMain::RegenerateThumbnails(bool force, bool autoClose) {
  ravelo::RegenerateThumbnails(force, autoClose, CaptureAllowed);
}

void TFormRaveloMain::PopRigeneraAnteprimeClick() {
  RegenerateThumbnails(true, false);
  RefreshCatalogView();
}

// ---------------------------------------------------------------------------------------------
// Viewer

bool TFormRaveloMain::LoadViewerImage(int n) {
  CatalogStore live = CatalogStore::Live();
  const bool found = live.LocateWithMetadata(n);
  // The path is read only once the row was found.
  const bool shown = found && ShowImageFile(live.Path(), n);
  // The two panels depend on different things: the attributes need a picture, the metadata only a
  // table row. A capture whose file is missing can still have its texts edited.
  PnlCampiAttributi->setEnabled(shown);
  EnableControls(PnlCampiMeta, found);
  return shown;
}

std::string TFormRaveloMain::PrepareViewerImage(const std::string& path) {
  // A missing file's path also comes back unchanged; ShowImageFile checks that the file exists.
  if (!FileExists(path) || UpperCase(ExtractFileExt(path)) == ".BMP") return path;
  try {
    const QImage picture = LoadPictureOverBackground(path);
    // One fixed name, so each conversion replaces the previous one and the file serves only the
    // picture on display.
    const std::string work = GetTempFolder() + "CurrentScreen.bmp";
    SaveBmpFile(picture, work);
    return work;
  } catch (const std::exception& e) {
    ShowAppError(e.what());
    return {};
  }
}

bool TFormRaveloMain::ShowImageFile(const std::string& path, int n) {
  const std::string work = PrepareViewerImage(path);
  // Checked before the viewer is recreated: a failure up to here leaves the former picture on
  // display, a later one leaves an empty viewer.
  if (work.empty() || !FileExists(work)) return false;
  RecreateViewer();
  auto bitmap = std::make_unique<TRawBMP>();
  try {
    bitmap->LoadFromFile(work);
  } catch (const std::exception& e) {
    ShowAppError(e.what());
    return false;
  }
  if (bitmap->Width() <= 0 || bitmap->Height() <= 0) return false;
  // The layer is drawn while the bitmap is still held here; the next line gives it away and leaves
  // this pointer null.
  designer_->DrawViewerLayer(n, *bitmap);
  SetViewerBitmap(std::move(bitmap));
  // RecreateViewer already passed the widget on, but without a picture. It is set again now that
  // the bitmap is in place.
  if (PaintEngine) PaintEngine->SetImage(Immagine);
  return true;
}

void TFormRaveloMain::RecreateViewer() {
  if (Immagine) {
    // Takes the widget back from the scroll area, which would otherwise own it, so that the
    // deletion below is the only one.
    ScrollBox->takeWidget();
    Immagine->SetBitmap(nullptr);
    delete Immagine;
  }
  // The bitmap is freed only after the widget that was drawing it is gone.
  ViewerBitmap.reset();
  Immagine = new TRawIMG(this);
  Immagine->setObjectName("Immagine");
  Immagine->SetAutoSize(false);
  Immagine->SetDataType(dtRawBMP);
  Immagine->SetBilinearResize(true);
  // Pointer moves are reported with no button held down as well.
  Immagine->setMouseTracking(true);
  Immagine->installEventFilter(this);
  // From here on the scroll area owns the widget; Immagine only points to it.
  ScrollBox->setWidget(Immagine);
  // The paint engine never keeps the viewer that was just destroyed.
  if (PaintEngine) PaintEngine->SetImage(Immagine);
  // The new widget starts with a default cursor and has to be given the one for the tool in use.
  imageEdit_->SetViewerCursor(imageEdit_->CheckedDrawTool() == TDrawer::ToolSelection);
  imageEdit_->ResetColorSliders();
}

void TFormRaveloMain::SetZoom(int zoom) {
  if (!Immagine) return;
  // Without a bitmap the picture counts as 0 by 0. The state of the two fitting buttons is read
  // here, so callers have to set the buttons before they call.
  const TViewerZoom z =
      ComputeViewerZoom(zoom, ViewerBitmap ? ViewerBitmap->Width() : 0, ViewerBitmap ? ViewerBitmap->Height() : 0,
                        ScrollBox->width(), ScrollBox->height(), BtnZoomMargini->isChecked(), BtnZoomAdatta->isChecked());
  if (!z.Apply) return;
  // The viewer keeps at least one pixel each way, however small the computed size.
  Immagine->resize(std::max(z.Width, 1), std::max(z.Height, 1));
  if (!z.KeepStyle) Immagine->SetDrawStyle(z.Style);
  Immagine->update();
}

void TFormRaveloMain::ApplyZoom() {
  // In a fitting mode the percentage plays no part and 0 is passed, as the two fitting buttons do
  // themselves.
  SetZoom(BtnZoomMargini->isChecked() || BtnZoomAdatta->isChecked() ? 0 : ZoomPercent);
}

void TFormRaveloMain::BtnZoomInClick() {
  // Steps from the last percentage, which a fitting mode leaves untouched. Both fitting buttons
  // are released before SetZoom looks at them.
  ZoomPercent += kZoomStep;
  BtnZoomMargini->setChecked(false);
  BtnZoomAdatta->setChecked(false);
  SetZoom(ZoomPercent);
}

void TFormRaveloMain::BtnZoomOutClick() {
  ZoomPercent -= kZoomStep;
  BtnZoomMargini->setChecked(false);
  BtnZoomAdatta->setChecked(false);
  SetZoom(ZoomPercent);
}

void TFormRaveloMain::BtnZoomMarginiClick() { SetZoom(0); }

void TFormRaveloMain::BtnZoomAdattaClick() { SetZoom(0); }

void TFormRaveloMain::ScrollBoxResize() {
  // Only a fitted picture depends on the size of the box; a percentage does not.
  if (BtnZoomMargini->isChecked() || BtnZoomAdatta->isChecked()) SetZoom(0);
}

void TFormRaveloMain::BtnBgColorClick() {
  // Asked first, because the reload at the end drops the edits.
  if (!ConfirmDiscardEdits()) return;
  const QColor colour = QColorDialog::getColor(ToQColor(ProgramSettings.ColoreSfondo), this);
  // An invalid colour means the dialog was cancelled.
  if (!colour.isValid()) return;
  ProgramSettings.ColoreSfondo = FromQColor(colour);
  ApplySettingsToComponents();
  // Loaded again from its file, so that PrepareViewerImage runs with the new colour in the
  // settings.
  LoadViewerImage(CurrentIndex);
}

// ---------------------------------------------------------------------------------------------
// Mouse and keys of the strip and the viewer

bool TFormRaveloMain::CatalogViewEvent(QObject* watched, QEvent* event) {
  // True means the event is used up here; false lets the widget handle it as well.
  const QEvent::Type type = event->type();
  // The second test matters before the viewer exists, when a null pointer must not count as a
  // match.
  if (watched == Immagine && Immagine) {
    switch (type) {
      case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        imageEdit_->ImmagineMouseDown(mouse->button(), mouse->position().toPoint().x(),
                                      mouse->position().toPoint().y());
        return false;
      }
      case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        imageEdit_->ImmagineMouseMove(mouse->buttons(), mouse->position().toPoint().x(),
                                      mouse->position().toPoint().y());
        return false;
      }
      case QEvent::MouseButtonRelease:
        imageEdit_->ImmagineMouseUp(static_cast<QMouseEvent*>(event)->button());
        return false;
      case QEvent::MouseButtonDblClick:
        imageEdit_->ImmagineDblClick();
        return true;
      case QEvent::ContextMenu:
        PopupImmagine->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
      default:
        return false;
    }
  }
  if (watched == Anteprime) {
    // The height decides how many rows fit on a page, so the page is built again.
    if (type == QEvent::Resize) RefreshCatalogView();
    if (type == QEvent::Wheel) {
      // The wheel over the strip turns the scroll bar. The event ends here, so that nothing behind
      // the strip scrolls too.
      QCoreApplication::sendEvent(ScrollAnteprime, event);
      return true;
    }
    return false;
  }
  if (watched == ScrollAnteprime && (type == QEvent::KeyPress || type == QEvent::KeyRelease)) {
    auto* key = static_cast<QKeyEvent*>(event);
    const bool arrow = (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) &&
                       !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    // The strip acts when a key is let go. The releases that auto-repeat produces are skipped, so
    // holding an arrow down moves by one capture only.
    if (type == QEvent::KeyRelease && !key->isAutoRepeat()) return ScrollAnteprimeKeyUp(key->key(), key->modifiers());
    // Plain arrow presses are swallowed, or the scroll bar would move by itself before the release
    // is handled. Other keys, such as Page Down, still reach it.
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
  if (type == QEvent::MouseButtonDblClick) {
    if (watched == TtlMetaDati) {
      BtnMinimizzaAltriDatiClick();
      return true;
    }
    // The attributes panel's title, its body and the pictures beside the sliders.
    if (watched == TtlAttributi || watched == PnlCampiAttributi || watched->parent() == PnlCampiAttributi) {
      imageEdit_->BtnMinimizzaAttributiClick();
      return true;
    }
  }
  return false;
}

}  // namespace ravelo
