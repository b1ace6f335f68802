#pragma once

#include <QImage>
#include <QMainWindow>
#include <QPointer>
#include <optional>
#include <string>

#include "webcapture/Pagecapture.h"
#include "webcapture/Quembiargs.h"
#include "webcapture/Urlhistory.h"
#include "webcapture/Wholepagecapture.h"

class QComboBox;
class QFileDialog;
class QLabel;
class QMenu;
class QAction;
class QProgressBar;
class QWebEngineView;
class QTimer;
class QStringListModel;

namespace ravelo {

class TBrowserPage;
class TFormPlacement;
class TPNGButton;

// The companion program's window: a web browser whose page is captured, the visible view or
// the whole page, and handed back to the program that started it, or saved where the user
// chooses when it runs alone.
class TFormQuembiMain : public QMainWindow {
  Q_OBJECT

 public:
  explicit TFormQuembiMain(TQuembiArgs args, QWidget* parent = nullptr);
  ~TFormQuembiMain() override;

  TPNGButton *BtnBack, *BtnForward, *BtnRefresh, *BtnHome, *BtnStop;
  TPNGButton *BtnGo, *BtnCattura, *BtnAltroCattura;
  QComboBox* EditS_URL;
  QWidget* PnlURL;
  QProgressBar* GifProgress;
  QWebEngineView* WebBrowser;
  QLabel* PnlMessaggiStato;
  QProgressBar* ProgressBar;
  QMenu* PopupCattura;
  QAction *PopCatturaVista, *PopCatturaPagina;
  // The standalone save dialog; open while a capture waits for its file name.
  QFileDialog* SalvaFile;
  TFormPlacement* FormPlacement;
  // The memory a whole-page picture may take; a larger page is cut and the user told.
  std::int64_t PageBudget = kMaxPageBytes;

  void NavigateToTypedUrl();
  void CaptureView();
  void CapturePage();
  bool Capturing() const { return capturing_; }
  const TUrlHistory& History() const { return history_; }

  // A capture asked for while a page loads waits for it at most this long, then takes the
  // page as it is drawn; a whole page whose document has not come by then is not captured.
  int LoadWaitMs = 15000;

  // "<user data>Data/TypedHistory.txt".
  static std::string HistoryFileName();
  // "<user data>Quembi.ini": the window's placement.
  static std::string PlacementFileName();

 signals:
  // A capture ended: handed back, offered for saving, or dropped after an error.
  void CaptureDone();

 protected:
  // Escape stops a capture that waits for its page to load.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CreateComponents();
  void SpeakBuiltInLanguage();
  QWidget* CreateButtonBar();
  void CreateStatusBar();
  void ConnectBrowser();
  void LoadButtonImages();
  void FillUrlCombo();
  void EditS_URLChange(int index);
  void UpdateHistoryButtons();
  void Capture(bool wholePage);
  void AwaitLoadThenCapture(bool wholePage);
  // The load awaited ended, or its wait: the capture starts.
  void CaptureAwaited();
  // The capture waiting for the page's load ends without capturing, leaving status on the
  // status line.
  void StopWaitingForLoad(const QString& status);
  // What the status line says of a capture stopped with Escape.
  static QString StoppedText();
  void StartCapture(bool wholePage);
  // The page's renderer ended (crashed or killed): the user is told and a capture under way
  // fails.
  void RendererEnded();
  void CancelCapture(const std::string& message);
  void PageCaptured(TPageCaptureResult result);
  void ShowStatus(const QString& text);
  void DeliverView(const QImage& view);
  // Hands the BMP file back, or offers it in the save dialog when the program runs alone.
  void Deliver(std::string bmp);
  void SaveCaptureAs(std::string bmp);
  // Tells the receiver the hand-back file written, or the user that none could be.
  void HandBack(std::optional<platform::HandBackId> file);

  TQuembiArgs args_;
  TBrowserPage* page_ = nullptr;
  QStringListModel* urlItems_ = nullptr;
  TUrlHistory history_;
  // A page has been navigated to: there is something in the view to capture.
  bool pageShown_ = false;
  // A navigation is under way: from its start to its end.
  bool loading_ = false;
  bool capturing_ = false;
  // The capture that waits for the page to load: whole page or view; the wait's bound.
  std::optional<bool> awaitingLoad_;
  QTimer* loadWait_ = nullptr;
  // Looks often whether a whole page awaited has stopped loading anything new: what it still
  // loads then (a script or a stream that never ends) is left to the capture's watch.
  QTimer* loadQuiet_ = nullptr;
  QPointer<TWholePageCapture> pageCapture_;
  // The BMP file the save dialog is open for.
  std::string pendingSave_;
};

}  // namespace ravelo
