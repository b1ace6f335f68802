#include "webcapture/Quembimain.h"

#include <cstring>

#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QStatusBar>
#include <QStringListModel>
#include <QTimer>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "controls/FormPlacement.h"
#include "controls/PngButton.h"
#include "foundation/IniFile.h"
#include "foundation/Support/Supportfiles.h"
#include "foundation/Support/Supportlanguage.h"
#include "imaging/Bmpfile.h"
#include "imaging/Graphicfiles.h"
#include "imaging/Rawrgb.h"
#include "platform/HandBack.h"
#include "ui/DialogFolders.h"
#include "ui/Support/Supportlanguage.h"
#include "ui/Support/Supportmsg.h"

namespace ravelo {
namespace {

constexpr int kSeparatorLength = 426;
constexpr const char* kClearUrls = "Clear URLs...";
// A scrolled page is drawn some frames later: a view is taken at the first frame that differs
// from the view before, or after kMaxFrameWaitMs when none does.
constexpr int kMaxFrameWaitMs = 1000;
// After the page has drawn a view, the frame that shows it is awaited for at most this long:
// it may have come already.
constexpr int kFrameSettleMs = 100;
// As long, when the browser has shown a frame since the scroll was asked for: a page that holds
// still draws only on a change, so that frame shows the scroll, and a page that keeps drawing
// brings its next frame within this time.
constexpr int kShownFrameSettleMs = 25;

// Before the pieces of a whole-page capture: sticky elements stay in their place in the page
// (they would cover the content of every view scrolled past them), each element's own style
// is kept to be put back, and the sizes are returned: the page's scroll size, the part of the
// view it shows (without scroll bars), the scroll position and the device pixels per CSS pixel.
const char* const kPrepareScript =
    "(function(){var e=document.scrollingElement||document.documentElement;if(!e)return null;"
    "var c={kept:[],fixed:[],hidden:false};"
    "document.querySelectorAll('*').forEach(function(n){var p=getComputedStyle(n).position;"
    "if(p!=='fixed'&&p!=='sticky')return;c.kept.push([n,n.getAttribute('style')]);"
    "if(p==='fixed'){c.fixed.push(n);return;}"
    "['top','bottom','left','right'].forEach(function(k){n.style.setProperty(k,'auto','important');});"
    "n.style.setProperty('position','relative','important');});"
    "window.__raveloCapture=c;var v=window.visualViewport;"
    "return [e.scrollWidth,e.scrollHeight,v?v.width:e.clientWidth,v?v.height:e.clientHeight,"
    "window.scrollX,window.scrollY,window.devicePixelRatio];})()";

// Scrolls to x, y; past the first view the fixed elements (headers, bars) are hidden, as the
// first view has drawn them where they are with the page at its top. Returns the position the
// page took and whether elements were hidden just now.
const char* const kScrollScript =
    "function(x,y,hide,mark){var c=window.__raveloCapture,now=false;"
    "if(hide&&c&&!c.hidden){c.hidden=true;"
    "document.querySelectorAll('*').forEach(function(n){if(getComputedStyle(n).position!=='fixed')return;"
    "if(c.fixed.indexOf(n)<0)c.kept.push([n,n.getAttribute('style')]);now=true;"
    "n.style.setProperty('transition','none','important');"
    "n.style.setProperty('visibility','hidden','important');});}"
    "window.scrollTo({left:x,top:y,behavior:'instant'});"
    "requestAnimationFrame(function(){requestAnimationFrame(function(){console.log('\\x01ravelo-frame '+mark);});});"
    "return [window.scrollX,window.scrollY,now];}";

// Logged with a view's number once the page has drawn it.
constexpr const char* kFrameMark = "\x01ravelo-frame ";

// Marks the frame after the next one, with nothing changed.
const char* const kMarkScript =
    "function(mark){requestAnimationFrame(function(){requestAnimationFrame(function(){"
    "console.log('\\x01ravelo-frame '+mark);});});}";

// Puts back the elements' own styles and the user's scroll position; logs the mark once drawn.
const char* const kRestoreScript =
    "function(x,y,mark){var c=window.__raveloCapture;delete window.__raveloCapture;"
    "if(c)c.kept.forEach(function(k){if(k[1]===null)k[0].removeAttribute('style');"
    "else k[0].setAttribute('style',k[1]);});"
    "window.scrollTo({left:x,top:y,behavior:'instant'});"
    "requestAnimationFrame(function(){requestAnimationFrame(function(){console.log('\\x01ravelo-frame '+mark);});});"
    "return [window.scrollX,window.scrollY,!!c&&c.kept.length>0];}";

// The browser's page, which hears the marks a capture's script logs once the page has drawn a
// scrolled view (two animation frames after the scroll); other console messages go their way.
class TBrowserPage : public QWebEnginePage {
 public:
  using QWebEnginePage::QWebEnginePage;
  std::function<void(int)> OnFrameMark;

 protected:
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                const QString& source) override {
    if (message.startsWith(QLatin1String(kFrameMark))) {
      if (OnFrameMark) OnFrameMark(message.mid(static_cast<int>(std::strlen(kFrameMark))).toInt());
      return;
    }
    QWebEnginePage::javaScriptConsoleMessage(level, message, line, source);
  }
};

TPNGButton* Button(QWidget* parent, const char* name, int width, const QString& hint) {
  auto* button = new TPNGButton(parent);
  button->setObjectName(name);
  button->setFixedSize(width, 30);
  button->setToolTip(hint);
  return button;
}

}  // namespace

TFormQuembiMain::TFormQuembiMain(TQuembiArgs args, QWidget* parent)
    : QMainWindow(parent), args_(std::move(args)), history_(HistoryFileName()) {
  setObjectName(QStringLiteral("FormQuembiMain"));
  setWindowTitle(QStringLiteral("Quembi"));
  resize(787, 482);
  CreateComponents();
  ConnectBrowser();
  frameDeadline_ = new QTimer(this);
  frameDeadline_->setSingleShot(true);
  frameSettle_ = new QTimer(this);
  frameSettle_->setSingleShot(true);
  connect(frameSettle_, &QTimer::timeout, this, [this] { GrabAwaitedView(); });
  // A page that draws no frame (hidden, or nothing changed) is taken as it is.
  connect(frameDeadline_, &QTimer::timeout, this, [this] {
    if (viewThen_ && scrolledMark_ == frameMark_) ViewReady(GrabView());
  });
  history_.Load();
  FillUrlCombo();
  // The placement is saved when the window hides, which may be while it is destroyed: the
  // store lives as long as the functions that reach it.
  const auto store = std::make_shared<TIniFile>(PlacementFileName());
  FormPlacement = new TFormPlacement(this);
  FormPlacement->IniSection = "Quembi";
  FormPlacement->SetStorage(
      [store](const std::string& section, const std::string& key) { return store->ReadString(section, key, ""); },
      [store](const std::string& section, const std::string& key, const std::string& value) {
        return store->WriteString(section, key, value);
      });
  if (!args_.Language.empty()) TranslateForm(this, args_.Language);
  LoadButtonImages();
}

std::string TFormQuembiMain::HistoryFileName() { return GetAppDataSubFolder("Data") + "TypedHistory.txt"; }

std::string TFormQuembiMain::PlacementFileName() { return GetAppDataFolder() + "Quembi.ini"; }

void TFormQuembiMain::CreateComponents() {
  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(CreateButtonBar());
  WebBrowser = new QWebEngineView(central);
  WebBrowser->setObjectName(QStringLiteral("WebBrowser"));
  auto* page = new TBrowserPage(WebBrowser);
  page->OnFrameMark = [this](int mark) { FrameMarked(mark); };
  WebBrowser->setPage(page);
  layout->addWidget(WebBrowser, 1);
  setCentralWidget(central);
  CreateStatusBar();

  PopupCattura = new QMenu(this);
  PopupCattura->setObjectName(QStringLiteral("PopupCattura"));
  PopCatturaVista = PopupCattura->addAction(QStringLiteral("Cattura vista"), this, [this] { CaptureView(); });
  PopCatturaVista->setObjectName(QStringLiteral("PopCatturaVista"));
  PopCatturaPagina = PopupCattura->addAction(QStringLiteral("Cattura pagina"), this, [this] { CapturePage(); });
  PopCatturaPagina->setObjectName(QStringLiteral("PopCatturaPagina"));

  SalvaFile = new QFileDialog(this);
  SalvaFile->setObjectName(QStringLiteral("SalvaFile"));
  StartInDialogFolder(*SalvaFile, TDialogPurpose::SavePicture);
  SalvaFile->setOption(QFileDialog::DontUseNativeDialog);
  SalvaFile->setAcceptMode(QFileDialog::AcceptSave);
  SalvaFile->setDefaultSuffix(QStringLiteral("bmp"));
  SalvaFile->setNameFilters({QStringLiteral("Bitmap files (*.bmp *.BMP)"), QStringLiteral("All files (*)")});
  connect(SalvaFile, &QFileDialog::fileSelected, this, [this](const QString& file) {
    try {
      WritePictureFile(file.toStdString(), pendingSave_);
    } catch (const std::exception& e) {
      ShowAppError(e.what());
    }
    pendingSave_.clear();
    emit CaptureDone();
  });
  connect(SalvaFile, &QFileDialog::rejected, this, [this] {
    pendingSave_.clear();
    emit CaptureDone();
  });
}

QWidget* TFormQuembiMain::CreateButtonBar() {
  auto* bar = new QWidget(this);
  bar->setObjectName(QStringLiteral("PnlPulsanti"));
  bar->setFixedHeight(38);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(2, 4, 2, 4);
  row->setSpacing(2);
  BtnBack = Button(bar, "BtnBack", 31, QStringLiteral("Indietro"));
  BtnForward = Button(bar, "BtnForward", 31, QStringLiteral("Avanti"));
  BtnRefresh = Button(bar, "BtnRefresh", 31, QStringLiteral("Aggiorna"));
  BtnHome = Button(bar, "BtnHome", 31, QStringLiteral("Pagina iniziale"));
  BtnStop = Button(bar, "BtnStop", 31, QStringLiteral("Interrompi"));
  for (QWidget* button : {BtnBack, BtnForward, BtnRefresh, BtnHome, BtnStop}) row->addWidget(button);
  PnlURL = new QWidget(bar);
  PnlURL->setObjectName(QStringLiteral("PnlURL"));
  EditS_URL = new QComboBox(PnlURL);
  EditS_URL->setObjectName(QStringLiteral("EditS_URL"));
  EditS_URL->setEditable(true);
  EditS_URL->setInsertPolicy(QComboBox::NoInsert);
  urlItems_ = new QStringListModel(EditS_URL);
  EditS_URL->setModel(urlItems_);
  // The separator item is long: the box takes its width from its panel, not from its items.
  EditS_URL->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  EditS_URL->setMinimumContentsLength(8);
  // The address box stays 18 pixels narrower than its panel.
  auto* urlRow = new QHBoxLayout(PnlURL);
  urlRow->setContentsMargins(0, 0, 18, 0);
  urlRow->addWidget(EditS_URL);
  row->addWidget(PnlURL, 1);
  BtnGo = Button(bar, "BtnGo", 31, QStringLiteral("Vai all'indirizzo"));
  BtnCattura = Button(bar, "BtnCattura", 93, QStringLiteral("Cattura l'intera pagina"));
  BtnCattura->setText(QStringLiteral("Cattura"));
  QFont bold = BtnCattura->font();
  bold.setBold(true);
  BtnCattura->setFont(bold);
  BtnAltroCattura = Button(bar, "BtnAltroCattura", 16, QStringLiteral("Altre catture"));
  GifProgress = new QProgressBar(bar);
  GifProgress->setObjectName(QStringLiteral("GifProgress"));
  GifProgress->setFixedSize(20, 20);
  GifProgress->setRange(0, 0);
  GifProgress->setTextVisible(false);
  GifProgress->setVisible(false);
  // Hidden while no page loads, it keeps its place: the buttons beside it do not move.
  QSizePolicy keep = GifProgress->sizePolicy();
  keep.setRetainSizeWhenHidden(true);
  GifProgress->setSizePolicy(keep);
  for (QWidget* widget : std::initializer_list<QWidget*>{BtnGo, BtnCattura, BtnAltroCattura, GifProgress})
    row->addWidget(widget);

  connect(BtnBack, &QAbstractButton::clicked, this, [this] { WebBrowser->back(); });
  connect(BtnForward, &QAbstractButton::clicked, this, [this] { WebBrowser->forward(); });
  connect(BtnRefresh, &QAbstractButton::clicked, this, [this] { WebBrowser->reload(); });
  connect(BtnHome, &QAbstractButton::clicked, this, [this] { WebBrowser->setUrl(QUrl(QStringLiteral("about:blank"))); });
  connect(BtnStop, &QAbstractButton::clicked, this, [this] { WebBrowser->stop(); });
  connect(BtnGo, &QAbstractButton::clicked, this, [this] { NavigateToTypedUrl(); });
  connect(BtnCattura, &QAbstractButton::clicked, this, [this] { CapturePage(); });
  connect(BtnAltroCattura, &QAbstractButton::clicked, this,
          [this] { PopupCattura->popup(BtnAltroCattura->mapToGlobal(QPoint(0, 0))); });
  connect(EditS_URL->lineEdit(), &QLineEdit::returnPressed, this, [this] { NavigateToTypedUrl(); });
  connect(EditS_URL, &QComboBox::activated, this, [this](int index) { EditS_URLChange(index); });
  return bar;
}

void TFormQuembiMain::CreateStatusBar() {
  auto* bar = new QStatusBar(this);
  bar->setObjectName(QStringLiteral("BarraStato"));
  bar->setFixedHeight(23);
  PnlMessaggiStato = new QLabel(bar);
  PnlMessaggiStato->setObjectName(QStringLiteral("PnlMessaggiStato"));
  ProgressBar = new QProgressBar(bar);
  ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
  ProgressBar->setFixedWidth(185);
  ProgressBar->setRange(0, 100);
  ProgressBar->setValue(0);
  bar->addWidget(PnlMessaggiStato, 1);
  bar->addPermanentWidget(ProgressBar);
  setStatusBar(bar);
}

void TFormQuembiMain::ConnectBrowser() {
  connect(WebBrowser, &QWebEngineView::loadStarted, this, [this] {
    CancelCapture();
    pageShown_ = true;
    GifProgress->setVisible(true);
  });
  connect(WebBrowser, &QWebEngineView::loadFinished, this, [this](bool) {
    pageShown_ = true;
    GifProgress->setVisible(false);
    UpdateHistoryButtons();
  });
  // An address changed by the page itself (an anchor, a rewritten history entry) is no
  // navigation: a capture goes on.
  connect(WebBrowser, &QWebEngineView::urlChanged, this, [this](const QUrl&) { UpdateHistoryButtons(); });
  connect(WebBrowser, &QWebEngineView::loadProgress, ProgressBar, &QProgressBar::setValue);
  connect(WebBrowser->page(), &QWebEnginePage::linkHovered, this,
          [this](const QString& url) { PnlMessaggiStato->setText(QStringLiteral(" ") + url); });
  connect(WebBrowser, &QWebEngineView::titleChanged, this,
          [this](const QString& title) { setWindowTitle(QStringLiteral("Quembi - ") + title); });
}

void TFormQuembiMain::LoadButtonImages() {
  const QString folder = QString::fromStdString(GetAppFolder()) + QStringLiteral("pics/");
  for (auto [button, file] : {std::pair<TPNGButton*, const char*>{BtnBack, "BtnIndietro.png"},
                              {BtnForward, "BtnAvanti.png"},
                              {BtnStop, "BtnAnnulla.png"},
                              {BtnRefresh, "BtnAggiorna.png"},
                              {BtnHome, "BtnHome.png"},
                              {BtnCattura, "BtnCapture.png"},
                              {BtnGo, "BtnConferma.png"},
                              {BtnAltroCattura, "BtnMiniDropDown.png"}}) {
    // A missing picture leaves the button with its caption or as a plain button.
    const QPixmap image(folder + QString::fromLatin1(file));
    if (!image.isNull()) button->SetImageNormal(image);
  }
  UpdateHistoryButtons();
}

void TFormQuembiMain::UpdateHistoryButtons() {
  BtnBack->setEnabled(WebBrowser->history()->canGoBack());
  BtnForward->setEnabled(WebBrowser->history()->canGoForward());
}

void TFormQuembiMain::FillUrlCombo() {
  const QString text = EditS_URL->currentText();
  // One list for the box's model: a history of a million addresses is filled at once.
  QStringList items;
  items.reserve(static_cast<qsizetype>(history_.Items().size()) + 2);
  for (const std::string& url : history_.Items()) items.append(QString::fromStdString(url));
  items.append(QString(kSeparatorLength, QLatin1Char('-')));
  items.append(QString::fromLatin1(kClearUrls));
  urlItems_->setStringList(items);
  EditS_URL->setCurrentIndex(-1);
  EditS_URL->setEditText(text);
}

void TFormQuembiMain::NavigateToTypedUrl() {
  const QString text = EditS_URL->currentText().trimmed();
  if (text.isEmpty()) return;
  WebBrowser->setUrl(QUrl::fromUserInput(text));
  if (history_.Add(text.toStdString())) FillUrlCombo();
}

void TFormQuembiMain::EditS_URLChange(int index) {
  const int count = EditS_URL->count();
  if (index == count - 1) {
    if (AskYesNo(Translate("Messages.ClearHistory", "Eliminare gli indirizzi dalla lista?"),
                 Translate("Messages.TtlConfirm", "Conferma operazione")) == kIdYes) {
      history_.Clear();
      FillUrlCombo();
    }
    EditS_URL->setCurrentIndex(-1);
    EditS_URL->setEditText(QString());
  } else if (index == count - 2) {
    EditS_URL->setCurrentIndex(-1);
    EditS_URL->setEditText(QString());
  }
}

TFormQuembiMain::~TFormQuembiMain() {
  // A page that goes answers the scripts it still runs. It goes here, while the window is
  // whole, with no capture run current any more, so that those answers do nothing.
  ++captureRun_;
  WebBrowser->page()->disconnect(this);
  WebBrowser->disconnect(this);
  delete WebBrowser;
}

void TFormQuembiMain::CaptureView() { Capture(false); }

void TFormQuembiMain::CapturePage() { Capture(true); }

void TFormQuembiMain::Capture(bool wholePage) {
  if (capturing_ || !pageShown_ || !pendingSave_.empty()) return;
  if (!wholePage) {
    DeliverView(GrabView());
    return;
  }
  capturing_ = true;
  const int run = ++captureRun_;
  WebBrowser->page()->runJavaScript(QString::fromLatin1(kPrepareScript), [this, run](const QVariant& metrics) {
    if (run == captureRun_) StartPieces(metrics);
  });
}

QQuickWidget* TFormQuembiMain::BrowserSurface() const {
  if (auto* quick = qobject_cast<QQuickWidget*>(WebBrowser->focusProxy())) return quick;
  for (auto* quick : WebBrowser->findChildren<QQuickWidget*>())
    if (quick->isVisible()) return quick;
  return nullptr;
}

QImage TFormQuembiMain::GrabView() const {
  QImage view;
  if (auto* quick = BrowserSurface())
    view = quick->grabFramebuffer();
  else
    view = WebBrowser->grab().toImage();
  if (view.format() != QImage::Format_RGB32) view = view.convertToFormat(QImage::Format_RGB32);
  view.setDevicePixelRatio(1);
  return view;
}

void TFormQuembiMain::CancelCapture() {
  if (!capturing_) return;
  ++captureRun_;
  capturing_ = false;
  stitcher_.reset();
  viewThen_ = nullptr;
  awaitingFrame_ = false;
  disconnect(frameConnection_);
  frameDeadline_->stop();
  frameSettle_->stop();
  emit CaptureDone();
}

void TFormQuembiMain::StartPieces(const QVariant& metrics) {
  const QVariantList values = metrics.toList();
  if (values.size() < 7) {
    capturing_ = false;
    emit CaptureDone();
    return;
  }
  const auto number = [&](int at) { return values[at].toDouble(); };
  const QSize view = (QSizeF(WebBrowser->size()) * WebBrowser->devicePixelRatioF()).toSize();
  stitcher_ = std::make_unique<TPageStitcher>(
      TPageMetrics{QSizeF(number(0), number(1)), QSizeF(number(2), number(3)), number(6), view},
      std::min<std::int64_t>(PageBudget, platform::kMaxHandBackFileBytes), kMaxFilePixels);
  // The view before the capture may be older than the browser's last frame, and frames of the
  // user's last scroll may still be on their way: the first piece is taken once two views a few
  // frames apart agree.
  lastView_ = QImage();
  confirmView_ = true;
  startScroll_ = lastScroll_ = QPointF(number(4), number(5));
  if (!stitcher_->Valid()) {
    // No memory for the picture: nothing is captured.
    stitcher_.reset();
    FinishPageCapture();
    return;
  }
  // The page's frames are counted from the browser's drawing surface, which is new with each
  // renderer: the one of this capture is connected now.
  disconnect(frameConnection_);
  if (auto* quick = BrowserSurface())
    frameConnection_ = connect(quick->quickWindow(), &QQuickWindow::afterRendering, this, [this] { FrameDrawn(); });
  CapturePiece();
}

void TFormQuembiMain::CapturePiece() {
  const std::optional<QPointF> next = stitcher_->NextScroll();
  if (!next) {
    FinishPageCapture();
    return;
  }
  const QString script = QStringLiteral("(%1)(%2,%3,%4,%5)")
                             .arg(QString::fromLatin1(kScrollScript))
                             .arg(next->x())
                             .arg(next->y())
                             .arg(confirmView_ ? QStringLiteral("false") : QStringLiteral("true"))
                             .arg(frameMark_ + 1);
  ScrollAndAwaitView(script, [this](const QImage& view) {
    stitcher_->Place(view, lastScroll_);
    CapturePiece();
  });
}

void TFormQuembiMain::ScrollAndAwaitView(const QString& script, std::function<void(const QImage&)> then) {
  const int run = captureRun_;
  const int mark = ++frameMark_;
  viewThen_ = std::move(then);
  framesAtScroll_ = framesDrawn_;
  frameDeadline_->start(kMaxFrameWaitMs);
  WebBrowser->page()->runJavaScript(script, [this, run, mark](const QVariant& scrolled) {
    if (run != captureRun_) return;
    const QVariantList values = scrolled.toList();
    const QPointF at(values.value(0).toDouble(), values.value(1).toDouble());
    viewMoved_ = at != lastScroll_ || values.value(2).toBool();
    lastScroll_ = at;
    scrolledMark_ = mark;
    TakeView();
  });
}

void TFormQuembiMain::FrameMarked(int mark) {
  markSeen_ = std::max(markSeen_, mark);
  TakeView();
}

void TFormQuembiMain::TakeView() {
  if (!viewThen_ || awaitingFrame_ || scrolledMark_ != frameMark_ || markSeen_ < frameMark_) return;
  // The page has drawn the scrolled view; the browser shows it with its next frame, or has
  // shown it already when no frame comes soon.
  awaitingFrame_ = true;
  frameAwaited_ = framesDrawn_;
  frameSettle_->start(framesDrawn_ > framesAtScroll_ ? kShownFrameSettleMs : kFrameSettleMs);
}

void TFormQuembiMain::FrameDrawn() {
  ++framesDrawn_;
  if (!awaitingFrame_ || framesDrawn_ <= frameAwaited_) return;
  // The grab is put off to the event loop: the frame is still being drawn now.
  const int run = captureRun_;
  QTimer::singleShot(0, this, [this, run] {
    if (run == captureRun_ && framesDrawn_ > frameAwaited_) GrabAwaitedView();
  });
}

void TFormQuembiMain::GrabAwaitedView() {
  if (!awaitingFrame_) return;
  QImage view = GrabView();
  if (confirmView_ && frameDeadline_->isActive()) {
    if (view.isNull() || view != lastView_) {
      lastView_ = std::move(view);
      frameSettle_->stop();
      awaitingFrame_ = false;
      const int mark = ++frameMark_;
      scrolledMark_ = mark;
      framesAtScroll_ = framesDrawn_;
      WebBrowser->page()->runJavaScript(QStringLiteral("(%1)(%2)").arg(QString::fromLatin1(kMarkScript)).arg(mark));
      return;
    }
    confirmView_ = false;
    ViewReady(std::move(view));
    return;
  }
  // A view that has moved but looks as before is that of an older frame: the next one is
  // awaited, until the deadline.
  if (viewMoved_ && view == lastView_ && frameDeadline_->isActive()) {
    frameAwaited_ = framesDrawn_;
    return;
  }
  ViewReady(std::move(view));
}

void TFormQuembiMain::ViewReady(QImage view) {
  confirmView_ = false;
  frameDeadline_->stop();
  frameSettle_->stop();
  awaitingFrame_ = false;
  lastView_ = std::move(view);
  std::exchange(viewThen_, nullptr)(lastView_);
}

void TFormQuembiMain::FinishPageCapture() {
  // The page's own look and the view's scroll position come back, and are drawn, before the
  // picture leaves: a capture of the view right after shows the page as the user had it.
  const QString script = QStringLiteral("(%1)(%2,%3,%4)")
                             .arg(QString::fromLatin1(kRestoreScript))
                             .arg(startScroll_.x())
                             .arg(startScroll_.y())
                             .arg(frameMark_ + 1);
  ScrollAndAwaitView(script, [this](const QImage&) {
    disconnect(frameConnection_);
    if (!stitcher_) {
      EndPageCapture({}, false, {});
      return;
    }
    const bool cut = stitcher_->Cut();
    std::string bmp = stitcher_->Take();
    const QSize size = stitcher_->Size();
    stitcher_.reset();
    EndPageCapture(std::move(bmp), cut, size);
  });
}

void TFormQuembiMain::EndPageCapture(std::string bmp, bool cut, QSize size) {
  capturing_ = false;
  if (cut)
    ShowInfoMessage(TranslateFormat("Messages.PaginaTagliata",
                                    "La pagina è troppo grande: la cattura è tagliata a {0} x {1} pixel.",
                                    {std::to_string(size.width()), std::to_string(size.height())}),
                    "Quembi");
  Deliver(std::move(bmp));
}

void TFormQuembiMain::DeliverView(const QImage& view) {
  std::string bmp;
  try {
    if (!view.isNull()) bmp = EncodeBmp(view);
  } catch (const std::bad_alloc&) {
    bmp.clear();  // no memory for the file's bytes: reported like any failed write
  }
  Deliver(std::move(bmp));
}

void TFormQuembiMain::Deliver(std::string bmp) {
  if (bmp.empty()) {
    ShowAppError(Translate("Messages.ErroreFileCattura", "Impossibile scrivere il file della cattura."));
    emit CaptureDone();
  } else if (args_.Standalone()) {
    SaveCaptureAs(std::move(bmp));
  } else {
    HandBack(bmp);
  }
}

void TFormQuembiMain::SaveCaptureAs(std::string bmp) {
  pendingSave_ = std::move(bmp);
  SalvaFile->open();
}

void TFormQuembiMain::HandBack(std::string_view bmp) {
  const std::optional<std::int64_t> number = platform::WriteHandBackFile(bmp);
  if (!number) {
    ShowAppError(Translate("Messages.ErroreFileCattura", "Impossibile scrivere il file della cattura."));
  } else if (!platform::SendHandBack(args_.Receiver, *number)) {
    platform::RemoveHandBackFile(*number);
    ShowAppError(Translate("Messages.RiceventeAssente",
                           "Il programma che ha chiesto la cattura non risponde: la cattura è stata scartata."));
  }
  emit CaptureDone();
}

}  // namespace ravelo
