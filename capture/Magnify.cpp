/*
 * Runs the magnifier window, whose work is driven by the lens control's timer. Each refresh calls
 * MagnifierTimerPaint, which draws the chosen overlays on the lens canvas, reads the colour under
 * the cursor and passes on the current monitor. The hot keys act on what the last refresh left:
 * the lens rectangle, the cursor position and color_. Collapsing, expanding and zooming change the
 * window's size, and every resize leads back to SnapSizeToZoom.
 */
#include "capture/Magnify.h"

#include <QAction>
#include <QClipboard>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

#include "capture/Coloricatturati.h"
#include "capture/Cppmagnifier.h"
#include "capture/Multimonitor.h"
#include "capture/Screenpixels.h"
#include "catalog/Formparts.h"
#include "controls/FlatPanel.h"
#include "controls/FormPlacement.h"
#include "foundation/Settings.h"
#include "foundation/Sharedmodule.h"
#include "imaging/Bmpfile.h"
#include "imaging/Datafiles.h"
#include "platform/GlobalHotKeys.h"
#include "platform/Services.h"
#include "ui/Support/Supportform.h"
#include "ui/Support/Supportlanguage.h"
#include "ui/Support/Supportmsg.h"

namespace ravelo {

TFormMagnify* FormMagnify = nullptr;

namespace {

constexpr int kMaxZoom = 32;

// The button joins the layout that Title creates, so the title must come from there. Buttons stand
// from left to right in the order of the calls.
QToolButton* TitleButton(TFlatPanel* title, const char* name, const char* text) {
  auto* button = new QToolButton(title);
  button->setObjectName(name);
  button->setText(QString::fromUtf8(text));
  button->setAutoRaise(true);
  button->setFixedSize(18, 18);
  title->layout()->addWidget(button);
  return button;
}

TFlatPanel* Title(QWidget* parent, const char* name, const char* caption) {
  auto* title = new TFlatPanel(parent);
  title->setObjectName(name);
  title->SetCaption(QString::fromUtf8(caption));
  title->SetCaptionAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  title->setFixedHeight(22);
  auto* row = new QHBoxLayout(title);
  row->setContentsMargins(0, 2, 2, 2);
  // The stretch comes before any button and so pushes them to the right edge, leaving the left to
  // the caption.
  row->addStretch();
  return title;
}

QLineEdit* ColorField(QWidget* parent, const char* name, const char* text) {
  auto* edit = new QLineEdit(QString::fromUtf8(text), parent);
  edit->setObjectName(name);
  edit->setReadOnly(true);
  edit->setFrame(false);
  return edit;
}

// The panel holds its title above its body, which takes the rest.
void StackTitleAndBody(QFrame* panel, TFlatPanel* title, QWidget* body) {
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(title);
  column->addWidget(body, 1);
}

// The smallest multiples of zoom not below the size.
QSize SnappedSize(QSize size, int zoom) {
  // Integer division after adding zoom - 1 rounds up: with zoom 8, 162 becomes 169 / 8 * 8 = 168,
  // while 160 stays 160.
  const auto up = [zoom](int v) { return (v + zoom - 1) / zoom * zoom; };
  return QSize(up(size.width()), up(size.height()));
}

}  // namespace

TFormMagnify::TFormMagnify(TMagnifyHost host)
    : QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint), host_(std::move(host)) {
  setObjectName("FormMagnify");

  pnlLens_ = NamedFrame(this, "PnlLens");
  pnlTtlLente_ = Title(pnlLens_, "PnlTtlLente", " Lente");
  QToolButton* collapseLens = TitleButton(pnlTtlLente_, "BtnMinimizzaLente", "-");
  QToolButton* menuButton = TitleButton(pnlTtlLente_, "BtnMenuLente", "...");
  pnlMagnifier_ = NamedFrame(pnlLens_, "PnlMagnifier");
  magnifier_ = new TCppMagnifier(pnlMagnifier_);
  magnifier_->setObjectName("Magnifier");
  magnifier_->setMinimumSize(1, 1);
  auto* lensLayout = new QVBoxLayout(pnlMagnifier_);
  lensLayout->setContentsMargins(0, 0, 0, 0);
  lensLayout->addWidget(magnifier_);
  StackTitleAndBody(pnlLens_, pnlTtlLente_, pnlMagnifier_);

  pnlColorInfo_ = NamedFrame(this, "PnlColorInfo");
  pnlColorInfo_->setFixedHeight(77);
  pnlTtlColore_ = Title(pnlColorInfo_, "PnlTtlColore", " Colore");
  QToolButton* collapseColor = TitleButton(pnlTtlColore_, "BtnMinimizzaColore", "-");
  QToolButton* showColors = TitleButton(pnlTtlColore_, "BtnShowColori", "...");
  pnlCntColore_ = NamedFrame(pnlColorInfo_, "PnlCntColore");
  pnlColor_ = NamedFrame(pnlCntColore_, "PnlColor");
  pnlColor_->setFixedSize(40, 40);
  pnlColor_->setAutoFillBackground(true);
  editR_ = ColorField(pnlCntColore_, "EditS_R", "0");
  editG_ = ColorField(pnlCntColore_, "EditS_G", "0");
  editB_ = ColorField(pnlCntColore_, "EditS_B", "0");
  editHtml_ = ColorField(pnlCntColore_, "EditS_HTML", "#000000");
  auto* fields = new QVBoxLayout;
  auto* rgb = new QHBoxLayout;
  for (QLineEdit* edit : {editR_, editG_, editB_}) rgb->addWidget(edit);
  fields->addLayout(rgb);
  fields->addWidget(editHtml_);
  auto* colorRow = new QHBoxLayout(pnlCntColore_);
  colorRow->setContentsMargins(4, 4, 4, 4);
  colorRow->addWidget(pnlColor_);
  colorRow->addLayout(fields, 1);
  StackTitleAndBody(pnlColorInfo_, pnlTtlColore_, pnlCntColore_);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(pnlLens_, 1);
  column->addWidget(pnlColorInfo_);

  popupMenu_ = new QMenu(this);
  popupMenu_->setObjectName("PopupMenu");
  QMenu* zoom = popupMenu_->addMenu(QStringLiteral("Zoom"));
  zoom->setObjectName("PopZoom");
  zoom->menuAction()->setObjectName("PopZoom");
  for (int n = 1; n <= kMaxZoom; ++n) {
    QAction* item = zoom->addAction(QString::number(n) + "x");
    item->setObjectName(QStringLiteral("PopZoom_%1").arg(n));
    // PopZoomLevelClick takes the zoom factor from this data, not from the text.
    item->setData(n);
    item->setCheckable(true);
    item->setChecked(n == 2);
    connect(item, &QAction::triggered, this, [this, item] { PopZoomLevelClick(item); });
  }
  popupMenu_->addSeparator();
  popMostraCursore_ = popupMenu_->addAction(QStringLiteral("Mostra cursore"));
  popMostraCursore_->setObjectName("PopMostraCursore");
  popMostraHotSpot_ = popupMenu_->addAction(QStringLiteral("Evidenzia hotspot"));
  popMostraHotSpot_->setObjectName("PopMostraHotSpot");
  for (QAction* item : {popMostraCursore_, popMostraHotSpot_}) item->setCheckable(true);
  popupMenu_->addSeparator();
  QAction* close = popupMenu_->addAction(QStringLiteral("Chiudi"));
  close->setObjectName("PopChiudi");
  connect(close, &QAction::triggered, this, &QWidget::close);

  connect(collapseLens, &QToolButton::clicked, this, [this] { BtnMinimizzaLenteClick(); });
  connect(collapseColor, &QToolButton::clicked, this, [this] { BtnMinimizzaColoreClick(); });
  connect(menuButton, &QToolButton::clicked, this, [this, menuButton] { PopupBelow(menuButton, popupMenu_); });
  connect(showColors, &QToolButton::clicked, this, [this] { (new TFormColoriCatturati(CapturedColors(), this))->ShowColors(); });
  magnifier_->OnTimerEvent = [this] { MagnifierTimerPaint(); };

  resize(162, 300);
  if (UserConfig()) BindFormPlacement(UserConfig(), new TFormPlacement(this), this);
  // A hotspot picture that cannot be loaded is reported but does not stop the window from opening:
  // hotspot_ stays null and PaintCursorOverlay leaves that overlay out.
  try {
    hotspot_ = LoadBmpFile(DataFilePath("pics", "Hotspot.bmp")).convertToFormat(QImage::Format_RGB32);
  } catch (const std::exception& e) {
    ShowAppError(e.what());
  }
}

// HotKeys is borrowed and used here once more, so it must outlive this window.
TFormMagnify::~TFormMagnify() {
  if (host_.HotKeys)
    for (int id : {host_.LensHotKeyId, host_.ColorHotKeyId}) host_.HotKeys->Unregister(id);
}

// The lens gets its monitor mode and rectangle before it is activated. The snap comes last because
// SnapSizeToZoom does nothing until the lens panel is visible.
void TFormMagnify::showEvent(QShowEvent* event) {
  magnifier_->SetMultiMonitor(HasSeveralMonitors());
  if (host_.CurrentMonitor)
    if (const auto monitor = host_.CurrentMonitor()) magnifier_->SetMonitor(*monitor);
  magnifier_->SetActive(true);
  if (!ProgramSettings.Lingua.empty()) TranslateForm(this, ProgramSettings.Lingua);
  SetupHotKeys();
  QWidget::showEvent(event);
  SnapSizeToZoom();
}

void TFormMagnify::SetupHotKeys() {
  const std::pair<const std::string*, std::pair<TFlatPanel*, int>> keys[] = {
      {&ProgramSettings.KeyCatturaLente, {pnlTtlLente_, host_.LensHotKeyId}},
      {&ProgramSettings.KeyCatturaColore, {pnlTtlColore_, host_.ColorHotKeyId}}};
  for (const auto& [text, target] : keys) {
    const auto& [title, id] = target;
    const auto shortcut = platform::ParseShortcutText(*text);
    // This runs at every show, so an earlier key suffix is cut off first: " Lente - F5" goes back
    // to " Lente" before the present key is added.
    const QString caption = title->Caption().section(" - ", 0, 0);
    title->SetCaption(shortcut && !shortcut->IsNone() ? caption + " - " + QString::fromStdString(*text) : caption);
    // A text that does not parse registers an empty shortcut under the id, and its title shows no
    // key.
    if (host_.HotKeys) host_.HotKeys->Register(id, shortcut.value_or(platform::Shortcut{}));
  }
}

void TFormMagnify::ShowTopmost() {
  show();
  raise();
}

void TFormMagnify::HotKeyPressed(int id) {
  if (id == host_.LensHotKeyId && host_.CaptureLens) host_.CaptureLens(magnifier_->LastLens());
  if (id == host_.ColorHotKeyId) HotKeyColoreHotKey();
}

// Colour and position both come from the last refresh, so the record agrees with the colour on the
// panel even if the pointer has moved since.
void TFormMagnify::HotKeyColoreHotKey() {
  const std::string record = ColorRecord(color_, magnifier_->LastCursor());
  QGuiApplication::clipboard()->setText(QString::fromStdString(record));
  CapturedColors().push_back(record);
}

void TFormMagnify::PopZoomLevelClick(QAction* item) {
  auto* menu = qobject_cast<QMenu*>(item->parent());
  // Clicking a checkable item toggles it, so a click on the ticked level would clear it. Setting
  // every item anew keeps exactly the clicked one ticked.
  for (QAction* other : menu ? menu->actions() : QList<QAction*>{})
    other->setChecked(other == item);
  magnifier_->SetZoom(item->data().toInt());
  SnapSizeToZoom();
}

// The window grows by what the lens lacks: at zoom 8 a lens of 162 x 201 needs 168 x 208, so the
// window gets 6 wider and 7 higher. resizeEvent calls this method again, and snapping_ stops that
// nested call.
void TFormMagnify::SnapSizeToZoom() {
  if (snapping_ || !pnlMagnifier_->isVisible()) return;
  const QSize lens = magnifier_->size(), snapped = SnappedSize(lens, magnifier_->Zoom());
  if (snapped == lens) return;
  snapping_ = true;
  resize(size() + (snapped - lens));
  snapping_ = false;
}

void TFormMagnify::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  SnapSizeToZoom();
}

// Toggles the lens body. Its height is kept before hiding, since expanding passes that height to
// FitToPanels. isHidden tells the panel's own state, even while the whole window is not shown.
void TFormMagnify::BtnMinimizzaLenteClick() {
  if (pnlMagnifier_->isHidden()) {
    pnlMagnifier_->show();
    FitToPanels(lensHeight_);
    return;
  }
  lensHeight_ = pnlMagnifier_->height();
  pnlMagnifier_->hide();
  FitToPanels(0);
}

void TFormMagnify::BtnMinimizzaColoreClick() {
  // Read before the colour panel changes, so that the lens keeps its height whichever way the
  // panel is toggled.
  const int lens = pnlMagnifier_->isHidden() ? 0 : pnlMagnifier_->height();
  if (pnlCntColore_->isHidden()) {
    pnlCntColore_->show();
    pnlColorInfo_->setFixedHeight(colorHeight_);
  } else {
    colorHeight_ = pnlColorInfo_->height();
    pnlCntColore_->hide();
    // A fixed height sets the minimum height too, which FitToPanels reads at once without waiting
    // for the layout. Collapsed, the panel is as high as its title: 22 instead of 77.
    pnlColorInfo_->setFixedHeight(pnlTtlColore_->minimumHeight());
  }
  FitToPanels(lens);
}

// With titles of 22 and a colour panel of 77, a lens body of 201 gives 22 + 201 + 77 = 300; a
// collapsed lens gives 99.
void TFormMagnify::FitToPanels(int lensBody) {
  // Counted from the panels, not from the window's height: a window that could not shrink as far
  // as asked (its minimum size) would otherwise grow at every expansion.
  resize(width(), pnlTtlLente_->minimumHeight() + lensBody + pnlColorInfo_->minimumHeight());
}

void TFormMagnify::closeEvent(QCloseEvent* event) {
  // The placement stored on close keeps the full size.
  if (pnlMagnifier_->isHidden()) BtnMinimizzaLenteClick();
  // The lens was expanded first, so this call finds it visible and counts its height in.
  if (pnlCntColore_->isHidden()) BtnMinimizzaColoreClick();
  magnifier_->SetActive(false);
  QWidget::closeEvent(event);
  // Sent last, because the owner may free the window once it knows; nothing here uses a member
  // afterwards.
  emit Closed();
}

// The monitor is passed on at the end, after the overlays and the colour have used the cursor and
// lens rectangle of the refresh just done.
void TFormMagnify::MagnifierTimerPaint() {
  if (popMostraCursore_->isChecked() || popMostraHotSpot_->isChecked()) PaintCursorOverlay();
  ShowColorUnderCursor();
  if (host_.CurrentMonitor)
    if (const auto monitor = host_.CurrentMonitor()) magnifier_->SetMonitor(*monitor);
}

void TFormMagnify::ShowColorUnderCursor() {
  const QPoint cursor = magnifier_->LastCursor();
  const QRect lens = magnifier_->LastLens();
  const TRawBMP& pixels = magnifier_->LensPixels();
  std::unique_ptr<TRawBMP> single;
  const TRawBMP* source = &pixels;
  QPoint at = cursor - lens.topLeft();
  // The lens pixels serve only if the cursor lies inside the rectangle and the bitmap has exactly
  // its size; otherwise the offset could point outside the buffer. In the other case one pixel is
  // grabbed from the screen, and `single` keeps it alive while `source` points to it.
  if (!lens.contains(cursor) || pixels.Width() != lens.width() || pixels.Height() != lens.height()) {
    single = GrabScreenBitmap(QRect(cursor, QSize(1, 1)));
    if (!single || single->Width() != 1) return;  // the pixel cannot be read: the panel stays
    source = single.get();
    at = QPoint(0, 0);
  }
  // Three bytes per pixel in the order blue, green, red. With the lens at (100, 200) and the
  // cursor at (110, 205) the offset is (10, 5): five rows down, then 30 bytes along.
  const std::uint8_t* bgr = source->Bits() + static_cast<std::size_t>(at.y()) * source->RowInc() + 3 * at.x();
  // Red 255, green 128 and blue 0 give 0xFF8000.
  color_ = (std::uint32_t{bgr[2]} << 16) | (std::uint32_t{bgr[1]} << 8) | bgr[0];
  QPalette palette = pnlColor_->palette();
  palette.setColor(QPalette::Window, QColor::fromRgb(color_));
  pnlColor_->setPalette(palette);
  editR_->setText(QString::number(bgr[2]));
  editG_->setText(QString::number(bgr[1]));
  editB_->setText(QString::number(bgr[0]));
  editHtml_->setText(QString::fromStdString(HtmlColor(color_)));
}

void TFormMagnify::PaintCursorOverlay() {
  QPainter painter(&magnifier_->Canvas());
  const int zoom = magnifier_->Zoom();
  // The cursor's place in unmagnified lens pixels; both overlays multiply it by the zoom to reach
  // canvas pixels.
  const QPoint offset = magnifier_->LastCursor() - magnifier_->LastLens().topLeft();
  if (popMostraCursore_->isChecked()) {
    platform::CursorImage cursor;
    if (platform::CurrentServices().Cursor().CurrentCursor(cursor) && !cursor.argb.empty()) {
      // QImage uses the cursor's buffer without copying it, so `cursor` must live until the
      // drawing is done.
      const QImage shape(reinterpret_cast<const uchar*>(cursor.argb.data()), cursor.width, cursor.height,
                         QImage::Format_ARGB32_Premultiplied);
      // The hot spot is subtracted before scaling: offset (10, 5), hot spot (3, 2) and zoom 4 put
      // the corner at (28, 12).
      painter.drawImage(QRect((offset - QPoint(cursor.xHot, cursor.yHot)) * zoom, shape.size() * zoom), shape);
    }
  }
  if (popMostraHotSpot_->isChecked() && !hotspot_.isNull()) {
    // Combined with the lens by exclusive or, so that it shows on any colour.
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.drawImage(QRect((offset - QPoint(hotspot_.width() / 2, hotspot_.height() / 2)) * zoom,
                            hotspot_.size() * zoom),
                      hotspot_);
  }
}

}  // namespace ravelo
