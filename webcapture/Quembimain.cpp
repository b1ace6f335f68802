#include "webcapture/Quembimain.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QStatusBar>
#include <QStringListModel>
#include <QTimer>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "controls/FormPlacement.h"
#include "controls/PngButton.h"
#include "foundation/Log.h"
#include "foundation/Support/Supportfiles.h"
#include "foundation/Support/Supportlanguage.h"
#include "foundation/SystemError.h"
#include "imaging/Bmpfile.h"
#include "imaging/Graphicfiles.h"
#include "imaging/Rawrgb.h"
#include "platform/HandBack.h"
#include "ui/DialogFolders.h"
#include "ui/Support/Supportform.h"
#include "ui/Support/Supportlanguage.h"
#include "ui/Support/Supportmsg.h"
#include "webcapture/Browserframe.h"
#include "webcapture/Browserpage.h"

namespace ravelo {
namespace {

constexpr int kSeparatorLength = 426;
constexpr const char* kClearUrls = "Clear URLs...";
// How often a whole page awaited is looked at for its loads having gone quiet.
constexpr int kLoadQuietPollMs = 200;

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
  loadWait_ = new QTimer(this);
  loadWait_->setSingleShot(true);
  qApp->installEventFilter(this);
  connect(loadWait_, &QTimer::timeout, this, [this] {
    // The view still shows the page before: the page asked for is not there to be captured.
    if (awaitingLoad_.value_or(false) && !page_->DocumentArrived()) {
      ShowAppError(PageNotReadyText());
      StopWaitingForLoad(QString());
      return;
    }
    CaptureAwaited();
  });
  loadQuiet_ = new QTimer(this);
  loadQuiet_->setInterval(kLoadQuietPollMs);
  // A busy machine may take seconds to bring the page's document at all: quiet counts only
  // once it is there.
  connect(loadQuiet_, &QTimer::timeout, this, [this] {
    if (page_->DocumentArrived() && page_->LoadsQuietMs() >= TWholePageCapture::kSettleMs) CaptureAwaited();
  });
  history_.Load();
  FillUrlCombo();
  FormPlacement = new TFormPlacement(this);
  BindFormPlacementToFile(FormPlacement, PlacementFileName(), "Quembi");
  if (!args_.Language.empty())
    TranslateForm(this, args_.Language);
  else
    SpeakBuiltInLanguage();
  LoadButtonImages();
}

void TFormQuembiMain::SpeakBuiltInLanguage() {
  // Started on its own the program speaks its built-in Italian, and Qt's dialogs with it. The
  // built-in texts leave a refusal's reason in the system's English: the Italian language file
  // words it as the main program's Italian boxes do. Without that file the built-in texts stand.
  InstallQtTranslations("Italiano");
  const std::string italian = GetAppSubFolder("Langs") + "Italiano.lng";
  if (!FileExists(italian)) return;
  try {
    LoadMessageLines(ReadWindows1252Lines(italian));
  } catch (const std::exception& e) {
    LogLine("Quembi: " + ExceptionText(e));
  }
}

std::string TFormQuembiMain::HistoryFileName() { return GetAppDataSubFolder("Data") + "TypedHistory.txt"; }

std::string TFormQuembiMain::PlacementFileName() { return GetAppDataFolder() + "Quembi.ini"; }

void TFormQuembiMain::CreateComponents() {
  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(CreateButtonBar());
  auto* frame = new TBrowserFrame(central);
  WebBrowser = frame->View();
  WebBrowser->setObjectName(QStringLiteral("WebBrowser"));
  page_ = new TBrowserPage(WebBrowser);
  WebBrowser->setPage(page_);
  layout->addWidget(frame, 1);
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
  connect(SalvaFile, &QFileDialog::fileSelected, this, [this](const QString& file) {
    try {
      WritePictureFile(file.toStdString(), pendingSave_);
    } catch (const std::exception& e) {
      ShowAppError(ExceptionText(e));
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
  // A long text is cut, never widens the window: the page's view keeps its size.
  PnlMessaggiStato->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  PnlMessaggiStato->setMinimumWidth(1);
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
    // A capture under way would go on in a page that is being replaced.
    CancelCapture(Translate("Messages.QuembiNavigazione",
                            "La cattura è stata annullata: la pagina ha cominciato a caricarne un'altra."));
    pageShown_ = loading_ = true;
    GifProgress->setVisible(true);
  });
  connect(WebBrowser, &QWebEngineView::loadFinished, this, [this](bool) {
    pageShown_ = true;
    loading_ = false;
    GifProgress->setVisible(false);
    UpdateHistoryButtons();
    CaptureAwaited();
  });
  // An address changed by the page itself (an anchor, a rewritten history entry) is no
  // navigation: a capture goes on.
  connect(WebBrowser, &QWebEngineView::urlChanged, this, [this](const QUrl&) { UpdateHistoryButtons(); });
  connect(WebBrowser, &QWebEngineView::loadProgress, ProgressBar, &QProgressBar::setValue);
  connect(WebBrowser->page(), &QWebEnginePage::linkHovered, this,
          [this](const QString& url) { PnlMessaggiStato->setText(QStringLiteral(" ") + url); });
  connect(page_, &QWebEnginePage::renderProcessTerminated, this,
          [this](QWebEnginePage::RenderProcessTerminationStatus, int) { RendererEnded(); });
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
  // whole, after the capture, so that those answers reach nothing.
  delete pageCapture_;
  WebBrowser->page()->disconnect(this);
  WebBrowser->disconnect(this);
  delete WebBrowser;
}

void TFormQuembiMain::CaptureView() { Capture(false); }

void TFormQuembiMain::CapturePage() { Capture(true); }

void TFormQuembiMain::Capture(bool wholePage) {
  if (capturing_ || !pageShown_ || !pendingSave_.empty()) return;
  capturing_ = true;
  if (loading_)
    AwaitLoadThenCapture(wholePage);
  else
    StartCapture(wholePage);
}

void TFormQuembiMain::AwaitLoadThenCapture(bool wholePage) {
  ShowStatus(QString::fromStdString(
      TranslateFormat("Messages.QuembiAttesaCaricamento",
                      "Attesa della fine del caricamento della pagina (al massimo {0} s)...",
                      {std::to_string((LoadWaitMs + 999) / 1000)})));
  awaitingLoad_ = wholePage;
  loadWait_->start(LoadWaitMs);
  if (wholePage) loadQuiet_->start();
}

void TFormQuembiMain::CaptureAwaited() {
  if (!awaitingLoad_) return;
  loadWait_->stop();
  loadQuiet_->stop();
  StartCapture(*std::exchange(awaitingLoad_, std::nullopt));
}

void TFormQuembiMain::StartCapture(bool wholePage) {
  ShowStatus(QString());
  if (!wholePage) {
    capturing_ = false;
    DeliverView(GrabBrowserView(*WebBrowser));
    return;
  }
  pageCapture_ = new TWholePageCapture(*WebBrowser, *page_,
                                       std::min<std::int64_t>(PageBudget, platform::kMaxHandBackFileBytes), this);
  connect(pageCapture_, &TWholePageCapture::Status, this, [this](const QString& text) { ShowStatus(text); });
  pageCapture_->OnFinished = [this](TPageCaptureResult result) { PageCaptured(std::move(result)); };
  pageCapture_->Start();
}

void TFormQuembiMain::ShowStatus(const QString& text) {
  PnlMessaggiStato->setText(text.isEmpty() ? QString() : QStringLiteral(" ") + text);
  // A window narrower than the text cuts it: the hint shows it whole.
  PnlMessaggiStato->setToolTip(text);
}

void TFormQuembiMain::RendererEnded() {
  // The view is left blank: there is nothing to capture until the page is loaded again.
  pageShown_ = false;
  const std::string message =
      Translate("Messages.QuembiRendererTerminato",
                "Il processo che disegna la pagina è terminato: la pagina non può essere mostrata né catturata. "
                "Premere \"Aggiorna\" per caricarla di nuovo.");
  if (pageCapture_) {
    // The capture reports the failure itself.
    pageCapture_->Cancel(message);
    return;
  }
  ShowAppError(message);
  if (awaitingLoad_) StopWaitingForLoad(QString());
}

void TFormQuembiMain::StopWaitingForLoad(const QString& status) {
  loadWait_->stop();
  loadQuiet_->stop();
  awaitingLoad_.reset();
  capturing_ = false;
  ShowStatus(status);
  emit CaptureDone();
}

QString TFormQuembiMain::StoppedText() {
  return QString::fromStdString(Translate("Messages.QuembiCatturaInterrotta", "La cattura è stata interrotta."));
}

bool TFormQuembiMain::eventFilter(QObject* watched, QEvent* event) {
  // Once the page is there, the capture itself hears Escape.
  if (awaitingLoad_ && IsStopKey(*event)) {
    StopWaitingForLoad(StoppedText());
    return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

void TFormQuembiMain::CancelCapture(const std::string& message) {
  // A capture that waits for the load goes on waiting: the navigation is what it waits for.
  if (pageCapture_) pageCapture_->Cancel(message);
}

void TFormQuembiMain::PageCaptured(TPageCaptureResult result) {
  pageCapture_->deleteLater();
  pageCapture_ = nullptr;
  capturing_ = false;
  if (!result.File && result.Stopped) {
    ShowStatus(StoppedText());
    emit CaptureDone();
    return;
  }
  if (!result.File) {
    ShowAppError(result.Message.empty() ? CaptureFileErrorText(0) : result.Message);
    emit CaptureDone();
    return;
  }
  if (!result.Message.empty()) ShowInfoMessage(result.Message, "Quembi");
  if (!args_.Standalone()) {
    HandBack(result.File->Keep() ? std::optional(result.File->Id()) : std::nullopt);
    return;
  }
  std::string bmp;
  try {
    bmp = result.File->Read().value_or(std::string());
  } catch (const std::bad_alloc&) {
    bmp.clear();  // no memory for the file's bytes: reported like any failed write
  }
  result.File.reset();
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
    ShowAppError(CaptureFileErrorText(ENOMEM));
    emit CaptureDone();
  } else if (args_.Standalone()) {
    SaveCaptureAs(std::move(bmp));
  } else {
    HandBack(platform::WriteHandBackFile(bmp));
  }
}

void TFormQuembiMain::SaveCaptureAs(std::string bmp) {
  pendingSave_ = std::move(bmp);
  // Named when shown, in the language the window speaks by then.
  SalvaFile->setNameFilters(
      {QString::fromStdString(Translate("Messages.FileBitmap", "File Bitmap")) + QStringLiteral(" (*.bmp *.BMP)"),
       QString::fromStdString(Translate("Messages.FileQualunque", "Tutti i file")) + QStringLiteral(" (*)")});
  SalvaFile->open();
}

void TFormQuembiMain::HandBack(std::optional<platform::HandBackId> file) {
  if (!file) {
    ShowAppError(CaptureFileErrorText(errno));
  } else if (!platform::SendHandBack(args_.Receiver, *file)) {
    platform::RemoveHandBackFile(file->Number);
    ShowAppError(Translate("Messages.RiceventeAssente",
                           "Il programma che ha chiesto la cattura non risponde: la cattura è stata scartata."));
  }
  emit CaptureDone();
}

}  // namespace ravelo
