#include "app/Ravelo.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <thread>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include "app/CatalogViewController.h"
#include "app/Ravelomain.h"
#include "app/Startboxes.h"
#include "capture/Fakebackground.h"
#include "capture/Screengrabber.h"
#include "catalog/Datamodule.h"
#include "catalog/Percorsi.h"
#include "catalog/Zipperthread.h"
#include "foundation/AtomicFile.h"
#include "foundation/Folders.h"
#include "foundation/ProductInfo.h"
#include "foundation/Settings.h"
#include "foundation/Support/Supportmsg.h"
#include "imaging/Bmpfile.h"
#include "imaging/Conversioni.h"
#include "platform/DesktopAccessibility.h"
#include "platform/Services.h"
#include "platform/SingleInstance.h"
#include "platform/Termination.h"
#include "ui/Application.h"
#include "ui/Exceptmessage.h"
#include "ui/Support/Supportmsg.h"
#include "ui/Support/Supporto.h"

namespace ravelo {

namespace {

// The error report's picture of the desktop, written as a BMP file.
bool WriteScreenshot(const std::string& bmpPath) {
  try {
    TScreenGrabber grabber;
    grabber.Auto = false;
    grabber.Minimize = false;
    const std::unique_ptr<TRawBMP> picture = grabber.CaptureDesktop();
    if (!picture) return false;
    SaveBmpFile(picture->MemoryImage(), bmpPath);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// How often a box of the process is looked at for a window that covers it: a quarter of a
// second, so that a covered box is back before the user looks for it.
constexpr int kCoveredBoxCheckMs = 250;

// Keeps the process's boxes above every other window, those of the instance already running
// included, and gives them the keys once, when they show: a box that another window covers is
// raised again (without a window manager nothing else would raise it, and it could not be
// answered), but the keys stay with the window the user has turned to since.
class TBoxesOnTop : public QObject {
 public:
  TBoxesOnTop() {
    qApp->installEventFilter(this);
    raise_.setInterval(kCoveredBoxCheckMs);
    connect(&raise_, &QTimer::timeout, this, [] {
      platform::WindowSource& windows = platform::CurrentServices().Windows();
      for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!qobject_cast<QMessageBox*>(window) || !window->isVisible()) continue;
        const auto box = static_cast<platform::WindowId>(window->winId());
        if (windows.TopLevelWindowAt(window->frameGeometry().center()) != box) windows.RaiseWindow(box);
      }
    });
    raise_.start();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show)
      if (auto* box = qobject_cast<QMessageBox*>(watched)) {
        box->raise();
        box->activateWindow();
      }
    return false;
  }

 private:
  QTimer raise_;
};

// An end ordered from outside before the main window was there, for the window to carry out.
bool terminationPending = false;

void Terminate() {
  if (FormRaveloMain)
    FormRaveloMain->Terminate();
  else
    terminationPending = true;
}

// The program's objects in their order and the message loop; returns the loop's exit code.
int CreateObjectsAndRun(TApplication& app) {
  auto dataModule = std::make_unique<TDC>();
  DC = dataModule.get();
  UseTemporaryFilesJournal();
  const bool restored = FinishInterruptedExtraction(ScreensFolder());
  // The catalog is read while the windows are made and shown.
  dataModule->StartLoadingCatalog([dispatcher = QAbstractEventDispatcher::instance()] { dispatcher->wakeUp(); });
  auto mainWindow = std::make_unique<TFormRaveloMain>();
  FormRaveloMain = mainWindow.get();
  if (terminationPending) QTimer::singleShot(0, mainWindow.get(), [window = mainWindow.get()] { window->Terminate(); });
  auto background = std::make_unique<TFormFakeBackground>();
  FormFakeBackground = background.get();

  mainWindow->ShowCatalogOnceRead();
  // What the start could not make or use of the user's folders and settings, told in the
  // user's language over the window.
  QTimer::singleShot(0, mainWindow.get(), [] {
    for (const std::string& held : TakeHeldErrorBoxes()) ShowAppError(held);
    for (const std::string& warning : StartSettingsWarnings(ScreensFolder())) ShowAppError(warning);
  });
  // What interrupted writes of earlier runs left goes once the window is up; the writes of
  // this run are safe from it.
  std::jthread leftovers;
  QTimer::singleShot(0, mainWindow.get(), [&leftovers] { leftovers = std::jthread(InterruptedWritesRemoval()); });
  if (restored) {
    // The files of a restore that the last run could not finish are in place now: the rest of
    // it runs as the restore itself would have.
    QTimer::singleShot(0, mainWindow.get(), [window = mainWindow.get()] {
      const std::function<void()> tell = ReloadCatalogTables(window);
      window->CatalogView().ShowRestoredCatalog();
      tell();
      window->CatalogView().MakeRestoredThumbnails();
    });
  }
  const int rc = app.exec();

  FormFakeBackground = nullptr;
  background.reset();
  FormRaveloMain = nullptr;
  mainWindow.reset();
  DC = nullptr;
  dataModule.reset();
  return rc;
}

}  // namespace

int WinMain(int argc, char** argv) {
  TApplication app(argc, argv);
  QApplication::setApplicationName(QString::fromUtf8(kProductWord.data(), kProductWord.size()));
  SetApplicationTitle(std::string(kProductWord));
  // The program ends through its exit command or with the session, never because its last shown
  // window closed while it sits in the notification area.
  QApplication::setQuitOnLastWindowClosed(false);

  platform::SingleInstanceGuard guard(platform::ExecutableFileName());
  if (!guard.Acquired()) {
    TBoxesOnTop onTop;
    LoadLanguageForStartBoxes();
    if (guard.AlreadyRunning()) {
      ShowAppError(InstanceRunningMessage(guard.ErrorCode()));
      return 0;
    }
    std::fprintf(stderr, "Start failed: %s\n", guard.FailureText().c_str());
    ShowAppError(InstanceGuardFailedMessage(guard.FailureText()));
    return 1;
  }

  // A logout or a kill ends the program as its exit command does: the catalog is saved, and the
  // switch below and the guard above are put back as the run ends.
  platform::OnTermination(Terminate);
  // On for the whole run, so that the Qt programs the user starts from now on show their views
  // to the scrolling capture.
  const platform::DesktopAccessibility accessibility(platform::AccessibilityRecordPath());
  SetErrorReportScreenshot(WriteScreenshot);
  SetErrorReportPngConverter(BmpFileToPng);
  CreateShellImageLists();
  try {
    return CreateObjectsAndRun(app);
  } catch (const std::exception& e) {
    // What was built is gone again: nothing may reach it any more.
    FormFakeBackground = nullptr;
    FormRaveloMain = nullptr;
    DC = nullptr;
    std::fprintf(stderr, "Start failed: %s\n", e.what());
    ShowAppError(e.what());
    guard.Release();
    return 1;
  }
}

}  // namespace ravelo
