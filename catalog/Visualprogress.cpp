#include "catalog/Visualprogress.h"

#include <algorithm>
#include <exception>
#include <mutex>

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWindow>

#include "catalog/Progressthread.h"
#include "foundation/ProductInfo.h"
#include "foundation/Settings.h"
#include "foundation/Support/Supportlanguage.h"
#include "ui/Support/Supportlanguage.h"
#include "ui/Support/Supportmsg.h"

namespace ravelo {

TFormVisualProgress* FormVisualProgress = nullptr;

// ---------------------------------------------------------------------------------------------
// The model

void TProgressModel::BeginJob(const std::string& caption, int min, int max, bool showBalloon) {
  JobCaption = caption;
  Caption = caption;
  TrayHint = TrayHintPrefix + caption;
  ShowBalloon = showBalloon;
  Min = min;
  Max = max;
}

void TProgressModel::SetProgressText(int position, const std::string& text, bool updateHint) {
  Position = position;
  Label = text;
  if (updateHint) TrayHint = TrayHintPrefix + text;
}

void TProgressModel::SetRangeAndProgress(int min, int max, int position, const std::string& text) {
  Min = min;
  Max = max;
  SetProgressText(position, text, true);
}

void TProgressModel::EndJob(bool interrupted, bool failed, const std::string& applicationTitle) {
  if (interrupted) {
    Label = Translate("Messages.InterrottoUtente", "Interrotto dall'utente");
  } else if (failed) {
    Label = Translate("Messages.ElaborazioneConErrori", "Elaborazione terminata con errori");
  } else {
    Position = Max;
    Label = Translate("Messages.ElaborazioneTerminata", "Elaborazione terminata");
  }
  TrayHint = applicationTitle;
  AnnullaEnabled = false;
  MinimizzaEnabled = false;
  ChiudiEnabled = true;
}

TProgressModel::Press TProgressModel::ButtonPressed(bool hasJob, bool jobCancelled, bool jobDone) {
  if (!hasJob || (jobCancelled && jobDone)) return Press::Close;
  return Press::CancelJob;
}

// ---------------------------------------------------------------------------------------------
// The notification-area icon

namespace {

std::mutex gTrayMutex;
TProgressTray gTray;

TProgressTray Tray() {
  std::lock_guard lock(gTrayMutex);
  return gTray;
}

// The window's design size; it grows downwards when the error line needs more room.
constexpr int kDesignWidth = 278, kDesignHeight = 133;

// The error line may break after a path separator too, so that a long file name wraps instead
// of being cut at the window's edge.
QString WrappableText(const std::string& text) {
  QString shown = QString::fromStdString(text);
  shown.replace(QLatin1Char('/'), QStringLiteral("/\u200B"));
  return shown;
}

template <typename Widget>
Widget* Named(Widget* widget, const char* name) {
  widget->setObjectName(name);
  return widget;
}

// Names a panel and gives it a layout with the margins.
template <typename Layout>
Layout* NamedPanelLayout(QWidget* panel, const char* name, QMargins margins) {
  panel->setObjectName(name);
  auto* layout = new Layout(panel);
  layout->setContentsMargins(margins);
  return layout;
}

// Keeps every dialog or box that opens while the window shows a job above it: the window stays
// on top of the others, and a question of the job must be seen and answered.
class TDialogsAboveJob : public QObject {
 public:
  explicit TDialogsAboveJob(QWidget* window) : QObject(window), window_(window) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && watched != window_ && watched->isWidgetType())
      KeepAbove(static_cast<QWidget*>(watched));
    return false;
  }

 private:
  void KeepAbove(QWidget* dialog) const {
    if (!dialog->isWindow() || dialog->windowType() != Qt::Dialog) return;
    if (window_->isMinimized() || !window_->isVisible()) return;
    QWindow* handle = dialog->windowHandle();
    if (!handle || !window_->windowHandle()) return;
    // Before the dialog is mapped: it goes up as a transient of the job's window, in its layer.
    handle->setTransientParent(window_->windowHandle());
    handle->setFlags(handle->flags() | Qt::WindowStaysOnTopHint);
  }

  QWidget* window_;
};

}  // namespace

void SetProgressTray(TProgressTray tray) {
  std::lock_guard lock(gTrayMutex);
  gTray = std::move(tray);
}

// ---------------------------------------------------------------------------------------------
// The window

TFormVisualProgress::TFormVisualProgress(QWidget* owner) : TModalForm(owner) {
  setObjectName("FormVisualProgress");
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  setWindowTitle(QString::fromStdString(model_.Caption));
  setFixedSize(kDesignWidth, kDesignHeight);
  model_.TrayHintPrefix = Translate("Messages.OperazioneInCorso", "Operazione in corso") + ": ";

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* pnlAvanzamento = new QWidget(this);
  auto* top = NamedPanelLayout<QVBoxLayout>(pnlAvanzamento, "PnlAvanzamento", {9, 6, 9, 2});
  progressLabel_ = Named(new QLabel(pnlAvanzamento), "ProgressLabel");
  progressBar_ = Named(new QProgressBar(pnlAvanzamento), "ProgressBar");
  progressBar_->setFixedSize(260, 23);
  progressBar_->setTextVisible(false);
  top->addWidget(progressLabel_);
  top->addWidget(progressBar_);

  auto* panel1 = new QWidget(this);
  auto* middle = NamedPanelLayout<QVBoxLayout>(panel1, "Panel1", {9, 0, 9, 0});
  lblError_ = Named(new QLabel(panel1), "LblError");
  QFont bold = lblError_->font();
  bold.setBold(true);
  lblError_->setFont(bold);
  lblError_->setStyleSheet("color: #800000");
  lblError_->setWordWrap(true);
  middle->addWidget(lblError_);

  auto* pnlPulsanti = new QWidget(this);
  auto* bottom = NamedPanelLayout<QHBoxLayout>(pnlPulsanti, "PnlPulsanti", {6, 2, 6, 4});
  btnAnnulla_ = Named(new QPushButton("Annulla", pnlPulsanti), "BtnAnnulla");
  btnMinimizza_ = Named(new QPushButton("Minimizza", pnlPulsanti), "BtnMinimizza");
  btnChiudi_ = Named(new QPushButton("Chiudi", pnlPulsanti), "BtnChiudi");
  for (QPushButton* button : {btnAnnulla_, btnMinimizza_, btnChiudi_}) {
    button->setAutoDefault(false);
    bottom->addWidget(button);
  }
  layout->addWidget(pnlAvanzamento);
  layout->addWidget(panel1, 1);
  layout->addWidget(pnlPulsanti);

  connect(btnAnnulla_, &QPushButton::clicked, this, &TFormVisualProgress::BtnAnnullaClick);
  connect(btnChiudi_, &QPushButton::clicked, this, &TFormVisualProgress::BtnAnnullaClick);
  connect(btnMinimizza_, &QPushButton::clicked, this, &TFormVisualProgress::BtnMinimizzaClick);
  Render();
}

TFormVisualProgress::~TFormVisualProgress() {
  // Closing is refused while a job is attached; should the window go another way, its job is
  // stopped and waited for.
  if (job_) job_->Cancel();
  FreeJob();
  if (FormVisualProgress == this) FormVisualProgress = nullptr;
}

void TFormVisualProgress::Render() {
  setWindowTitle(QString::fromStdString(model_.Caption));
  progressLabel_->setText(QString::fromStdString(model_.Label));
  progressBar_->setRange(model_.Min, model_.Max);
  progressBar_->setValue(model_.Position);
  if (const QString error = WrappableText(model_.ErrorText); lblError_->text() != error) {
    lblError_->setText(error);
    FitToErrorLine();
  }
  btnAnnulla_->setEnabled(model_.AnnullaEnabled);
  btnMinimizza_->setEnabled(model_.MinimizzaEnabled);
  btnChiudi_->setEnabled(model_.ChiudiEnabled);
  if (!model_.TrayHint.empty())
    if (const TProgressTray tray = Tray(); tray.SetHint) tray.SetHint(model_.TrayHint);
  repaint();
}

void TFormVisualProgress::FitToErrorLine() {
  // The window grows (or shrinks back) by what the wrapped line needs beyond the room it has.
  layout()->activate();
  const int needed = lblError_->heightForWidth(lblError_->width()) - lblError_->height();
  setFixedSize(kDesignWidth, std::max(kDesignHeight, height() + needed));
}

int TFormVisualProgress::RunJob(std::unique_ptr<TProgressThread> job) {
  job_ = std::move(job);
  return exec();
}

void TFormVisualProgress::FreeJob() {
  if (!job_) return;
  job_->Join();
  job_.reset();
}

void TFormVisualProgress::showEvent(QShowEvent* event) {
  TModalForm::showEvent(event);
  if (started_) return;
  started_ = true;
  qApp->installEventFilter(new TDialogsAboveJob(this));
  TranslateForm(this, ProgramSettings.Lingua);
  // What the window shows until the job says more is the language's, not the design's.
  model_.Caption = windowTitle().toStdString();
  model_.Label = progressLabel_->text().toStdString();
  if (!job_) return;
  try {
    job_->Resume(*this);
  } catch (const std::exception& e) {
    // The job cannot run: the window ends in its final state with the reason, without a job.
    ShowError(e.what());
    FreeJob();
    EndJob(false, true);
  }
}

void TFormVisualProgress::BeginJob(const std::string& caption, int min, int max, bool showBalloon) {
  model_.BeginJob(caption, min, max, showBalloon);
  Render();
}

void TFormVisualProgress::SetProgress(int position, const std::string& text) {
  SetProgressText(position, text, true);
}

void TFormVisualProgress::SetProgressText(int position, const std::string& text, bool updateHint) {
  model_.SetProgressText(position, text, updateHint);
  Render();
}

void TFormVisualProgress::SetRangeAndProgress(int min, int max, int position, const std::string& text) {
  model_.SetRangeAndProgress(min, max, position, text);
  Render();
}

void TFormVisualProgress::EndJob(bool interrupted, bool failed) {
  model_.EndJob(interrupted, failed, ApplicationTitle());
  Render();
  if (model_.ShowBalloon)
    if (const TProgressTray tray = Tray(); tray.ShowBalloon)
      tray.ShowBalloon(ApplicationTitle() + std::string(kSeparator) + model_.Label, model_.JobCaption);
}

void TFormVisualProgress::ShowError(const std::string& text) {
  model_.ErrorText = text;
  Render();
}

void TFormVisualProgress::TerminateJob() {
  if (!job_) return;
  FreeJob();
  JobTerminated();
}

void TFormVisualProgress::JobTerminated() {
  if (AutoClose) done(QDialog::Accepted);
}

void TFormVisualProgress::BtnAnnullaClick() {
  if (TProgressModel::ButtonPressed(job_ != nullptr, job_ && job_->IsCancelled(), job_ && job_->IsDone()) ==
      TProgressModel::Press::CancelJob) {
    job_->Cancel();
    return;
  }
  FreeJob();
  done(QDialog::Accepted);
}

void TFormVisualProgress::BtnMinimizzaClick() {
  // The main window goes its own way, so that it comes back from the notification area as it
  // does at any other time.
  const TProgressTray tray = Tray();
  for (QWidget* window : QApplication::topLevelWidgets())
    if (window->isVisible() && !(tray.MinimiseApplication && qobject_cast<QMainWindow*>(window)))
      window->showMinimized();
  if (tray.MinimiseApplication) tray.MinimiseApplication();
}

void TFormVisualProgress::done(int result) {
  if (!TProgressModel::MayClose(job_ != nullptr)) {
    job_->Cancel();
    return;
  }
  TModalForm::done(result);
}

void ShowJobError(const std::string& text) { ShowJobError(text, Translate("Messages.TtlErrore", "Errore")); }

void ShowJobError(const std::string& text, const std::string& caption) {
  OwnerMessageBox(FormVisualProgress, text, caption, kMbError);
}

// ---------------------------------------------------------------------------------------------
// Starting jobs

namespace {

// The window a job blocks: the active one, else the application's main window (which may sit
// hidden in the notification area).
QWidget* JobOwner() {
  if (QWidget* active = QApplication::activeWindow()) return active;
  for (QWidget* window : QApplication::topLevelWidgets())
    if (qobject_cast<QMainWindow*>(window)) return window;
  return nullptr;
}

}  // namespace

void CreateProgressWindow(bool autoClose) {
  try {
    QWidget* owner = JobOwner();
    FormVisualProgress = new TFormVisualProgress(owner);
    // Modal to its owner only: the notification-area icon, with its hint and its menu, stays in
    // reach while the job runs.
    if (owner) FormVisualProgress->setWindowModality(Qt::WindowModal);
    FormVisualProgress->AutoClose = autoClose;
  } catch (const std::exception& e) {
    FormVisualProgress = nullptr;
    ShowAppError(e.what());
  }
}

int RunJob(std::unique_ptr<TProgressThread> job, bool autoClose) {
  try {
    CreateProgressWindow(autoClose || ProgramSettings.CloseOnDone);
    if (!FormVisualProgress) return 0;
    return FormVisualProgress->RunJob(std::move(job));
  } catch (const std::exception& e) {
    ShowAppError(e.what());
    return 0;
  }
}

}  // namespace ravelo
