#include "webcapture/Quembimain.h"

#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QStatusBar>
#include <QTimer>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "controls/FormPlacement.h"
#include "controls/PngButton.h"
#include "foundation/DialogFolders.h"
#include "foundation/IniFile.h"
#include "foundation/Support/Supportfiles.h"
#include "foundation/Support/Supportlanguage.h"
#include "foundation/Support/Supportmsg.h"
#include "imaging/Bmpfile.h"
#include "platform/HandBack.h"

namespace ravelo {
namespace {

constexpr int kSeparatorLength = 426;
constexpr const char* kClearUrls = "Clear URLs...";
// A scrolled page is drawn some frames later: the view is looked at every kFramePollMs until
// it shows the move and holds still, for at most kMaxFrameWaitMs.
constexpr int kFramePollMs = 50;
constexpr int kMaxFrameWaitMs = 2000;

const char* const kMetricsScript =
    "(function(){var e=document.documentElement;if(!e)return null;"
    "return [e.scrollWidth,e.scrollHeight,e.clientWidth,e.clientHeight,window.scrollX,window.scrollY];})()";

TPNGButton* Button(QWidget* parent, const char* name, int width, const QString& hint) {
  auto* button = new TPNGButton(parent);
  button->setObjectName(name);
  button->setFixedSize(width, 30);
  button->setToolTip(hint);
  return button;
}

QString ScrollScript(QPoint to) {
  return QStringLiteral("window.scrollTo(%1,%2);[window.scrollX,window.scrollY]").arg(to.x()).arg(to.y());
}

QPoint ToPoint(const QVariantList& values, int at) {
  return QPoint(qRound(values.value(at).toDouble()), qRound(values.value(at + 1).toDouble()));
}

}  // namespace

TFormQuembiMain::TFormQuembiMain(TQuembiArgs args, QWidget* parent)
    : QMainWindow(parent), args_(std::move(args)), history_(HistoryFileName()) {
  setObjectName(QStringLiteral("FormQuembiMain"));
  setWindowTitle(QStringLiteral("Quembi"));
  resize(787, 482);
  CreateComponents();
  ConnectBrowser();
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
      SaveBmpFile(pendingSave_, file.toStdString());
    } catch (const std::exception& e) {
      ShowAppError(e.what());
    }
    pendingSave_ = QImage();
    emit CaptureDone();
  });
  connect(SalvaFile, &QFileDialog::rejected, this, [this] {
    pendingSave_ = QImage();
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
    GifProgress->setVisible(true);
  });
  connect(WebBrowser, &QWebEngineView::loadFinished, this, [this](bool) {
    pageLoaded_ = true;
    GifProgress->setVisible(false);
    UpdateHistoryButtons();
  });
  connect(WebBrowser, &QWebEngineView::urlChanged, this, [this](const QUrl&) {
    CancelCapture();
    UpdateHistoryButtons();
  });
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
  EditS_URL->clear();
  for (const std::string& url : history_.Items()) EditS_URL->addItem(QString::fromStdString(url));
  EditS_URL->addItem(QString(kSeparatorLength, QLatin1Char('-')));
  EditS_URL->addItem(QString::fromLatin1(kClearUrls));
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

void TFormQuembiMain::CaptureView() { Capture(false); }

void TFormQuembiMain::CapturePage() { Capture(true); }

void TFormQuembiMain::Capture(bool wholePage) {
  if (capturing_ || !pageLoaded_ || !pendingSave_.isNull()) return;
  if (!wholePage) {
    Deliver(WebBrowser->grab().toImage().convertToFormat(QImage::Format_RGB32));
    return;
  }
  capturing_ = true;
  const int run = ++captureRun_;
  WebBrowser->page()->runJavaScript(QString::fromLatin1(kMetricsScript), [this, run](const QVariant& metrics) {
    if (run == captureRun_) StartPieces(metrics);
  });
}

void TFormQuembiMain::CancelCapture() {
  if (!capturing_) return;
  ++captureRun_;
  capturing_ = false;
  page_ = QImage();
  emit CaptureDone();
}

void TFormQuembiMain::StartPieces(const QVariant& metrics) {
  const QVariantList values = metrics.toList();
  if (values.size() < 6) {
    capturing_ = false;
    emit CaptureDone();
    return;
  }
  const double zoom = WebBrowser->zoomFactor();
  const auto size = [&](int at) {
    return QSize(qRound(values[at].toDouble() * zoom), qRound(values[at + 1].toDouble() * zoom));
  };
  metrics_ = TPageMetrics{size(0), size(2), WebBrowser->size()};
  startScroll_ = ToPoint(values, 4);
  plan_ = PlanPageCapture(metrics_);
  page_ = QImage(plan_.Size, QImage::Format_RGB32);
  page_.fill(Qt::white);
  lastView_ = WebBrowser->grab().toImage();
  lastScroll_ = startScroll_;
  CapturePiece(0);
}

void TFormQuembiMain::CapturePiece(std::size_t piece) {
  if (piece == plan_.Scrolls.size()) {
    FinishPageCapture();
    return;
  }
  const int run = captureRun_;
  const double zoom = WebBrowser->zoomFactor();
  const QPoint to = plan_.Scrolls[piece];
  const QPoint css(qRound(to.x() / zoom), qRound(to.y() / zoom));
  WebBrowser->page()->runJavaScript(ScrollScript(css), [this, run, piece](const QVariant& scrolled) {
    if (run != captureRun_) return;
    const QPoint at = ToPoint(scrolled.toList(), 0);
    AwaitFrame(at, [this, piece, at](const QImage& view) {
      const double zoom = WebBrowser->zoomFactor();
      PlaceView(page_, plan_, metrics_, view, QPoint(qRound(at.x() * zoom), qRound(at.y() * zoom)));
      CapturePiece(piece + 1);
    });
  });
}

void TFormQuembiMain::AwaitFrame(QPoint scrolled, const std::function<void(const QImage&)>& then) {
  const bool moved = scrolled != lastScroll_;
  lastScroll_ = scrolled;
  PollFrame(moved, QImage(), 0, then);
}

void TFormQuembiMain::PollFrame(bool moved, const QImage& previous, int waited,
                                const std::function<void(const QImage&)>& then) {
  const int run = captureRun_;
  QTimer::singleShot(kFramePollMs, this, [this, run, moved, previous, waited, then] {
    if (run != captureRun_) return;
    QImage view = WebBrowser->grab().toImage();
    const bool drawn = (!moved || view != lastView_) && view == previous;
    if (drawn || waited + kFramePollMs >= kMaxFrameWaitMs) {
      lastView_ = view;
      then(view);
    } else {
      PollFrame(moved, view, waited + kFramePollMs, then);
    }
  });
}

void TFormQuembiMain::FinishPageCapture() {
  // The view goes back to where the user had scrolled it, and is drawn there before the next
  // capture may start.
  const int run = captureRun_;
  WebBrowser->page()->runJavaScript(ScrollScript(startScroll_), [this, run](const QVariant& scrolled) {
    if (run == captureRun_) AwaitFrame(ToPoint(scrolled.toList(), 0), [this](const QImage&) { DeliverPage(); });
  });
}

void TFormQuembiMain::DeliverPage() {
  capturing_ = false;
  const QImage bitmap = std::exchange(page_, QImage());
  if (plan_.Cut)
    ShowInfoMessage(TranslateFormat("Messages.PaginaTagliata",
                                    "La pagina è troppo grande: la cattura è tagliata a {0} x {1} pixel.",
                                    {std::to_string(bitmap.width()), std::to_string(bitmap.height())}),
                    "Quembi");
  Deliver(bitmap);
}

void TFormQuembiMain::Deliver(const QImage& bitmap) {
  if (bitmap.isNull()) {
    ShowAppError(Translate("Messages.ErroreFileCattura", "Impossibile scrivere il file della cattura."));
    emit CaptureDone();
  } else if (args_.Standalone()) {
    SaveCaptureAs(bitmap);
  } else {
    HandBack(bitmap);
  }
}

void TFormQuembiMain::SaveCaptureAs(const QImage& bitmap) {
  pendingSave_ = bitmap;
  SalvaFile->open();
}

void TFormQuembiMain::HandBack(const QImage& bitmap) {
  std::optional<std::int64_t> number;
  try {
    number = platform::WriteHandBackFile(EncodeBmp(bitmap));
  } catch (const std::bad_alloc&) {
    number.reset();  // no memory for the file's bytes: reported below like any failed write
  }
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
