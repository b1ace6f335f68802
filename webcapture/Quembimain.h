#pragma once

#include <QImage>
#include <QMainWindow>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "webcapture/Pagecapture.h"
#include "webcapture/Quembiargs.h"
#include "webcapture/Urlhistory.h"

class QComboBox;
class QFileDialog;
class QLabel;
class QMenu;
class QAction;
class QProgressBar;
class QWebEngineView;
class QVariant;
class QTimer;
class QStringListModel;
class QQuickWidget;

namespace ravelo {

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

  // "<user data>Data/TypedHistory.txt".
  static std::string HistoryFileName();
  // "<user data>Quembi.ini": the window's placement.
  static std::string PlacementFileName();

 signals:
  // A capture ended: handed back, offered for saving, or dropped after an error.
  void CaptureDone();

 private:
  void CreateComponents();
  QWidget* CreateButtonBar();
  void CreateStatusBar();
  void ConnectBrowser();
  void LoadButtonImages();
  void FillUrlCombo();
  void EditS_URLChange(int index);
  void UpdateHistoryButtons();
  void Capture(bool wholePage);
  void CancelCapture();
  void StartPieces(const QVariant& metrics);
  void CapturePiece();
  // Runs a script that scrolls the page and marks the frame that draws it; then is called with
  // the view once the browser shows that frame.
  void ScrollAndAwaitView(const QString& script, std::function<void(const QImage&)> then);
  void FrameMarked(int mark);
  void TakeView();
  void FrameDrawn();
  void GrabAwaitedView();
  void ViewReady(QImage view);
  void FinishPageCapture();
  void EndPageCapture(std::string bmp, bool cut, QSize size);
  // The view as the browser last drew it, in device pixels, scroll bars included.
  QImage GrabView() const;
  // The widget the browser draws the page into: a new one comes with each renderer, and the
  // old one may linger hidden.
  QQuickWidget* BrowserSurface() const;
  void DeliverView(const QImage& view);
  // Hands the BMP file back, or offers it in the save dialog when the program runs alone.
  void Deliver(std::string bmp);
  void SaveCaptureAs(std::string bmp);
  void HandBack(std::string_view bmp);

  TQuembiArgs args_;
  QStringListModel* urlItems_ = nullptr;
  TUrlHistory history_;
  // A page has been navigated to: there is something in the view to capture.
  bool pageShown_ = false;
  bool capturing_ = false;
  // Bumped by every capture and every navigation: answers of an older run are ignored.
  int captureRun_ = 0;
  std::unique_ptr<TPageStitcher> stitcher_;
  QPointF startScroll_;
  // The view last taken and where the page was scrolled for it.
  QImage lastView_;
  QPointF lastScroll_;
  // The view awaited: its mark, the mark whose scroll has answered and the last the page has
  // drawn, whether the view moved, what to do with it.
  int frameMark_ = 0;
  int scrolledMark_ = 0;
  int markSeen_ = 0;
  bool viewMoved_ = false;
  std::function<void(const QImage&)> viewThen_;
  // Frames the browser has shown; a view that showed an older frame waits for the next one.
  int framesDrawn_ = 0;
  int frameAwaited_ = 0;
  // Frames shown when the page was last asked to scroll or mark a frame.
  int framesAtScroll_ = 0;
  bool awaitingFrame_ = false;
  // The view awaited is taken once two views agree.
  bool confirmView_ = false;
  QTimer* frameDeadline_ = nullptr;
  QTimer* frameSettle_ = nullptr;
  QMetaObject::Connection frameConnection_;
  // The BMP file the save dialog is open for.
  std::string pendingSave_;
};

}  // namespace ravelo
