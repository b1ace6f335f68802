#pragma once

#include <QImage>
#include <QMainWindow>
#include <functional>
#include <memory>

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
  void CapturePiece(std::size_t piece);
  // Calls then with the view once the page, scrolled to `scrolled`, is drawn there.
  void AwaitFrame(QPoint scrolled, const std::function<void(const QImage&)>& then);
  void PollFrame(bool moved, const QImage& previous, int waited, const std::function<void(const QImage&)>& then);
  void FinishPageCapture();
  void DeliverPage();
  void Deliver(const QImage& bitmap);
  void SaveCaptureAs(const QImage& bitmap);
  void HandBack(const QImage& bitmap);

  TQuembiArgs args_;
  TUrlHistory history_;
  bool pageLoaded_ = false;
  bool capturing_ = false;
  // Bumped by every capture and every navigation: answers of an older run are ignored.
  int captureRun_ = 0;
  TPageMetrics metrics_;
  TPagePlan plan_;
  QPoint startScroll_;
  QImage page_;
  // The view last taken and where the page was scrolled for it.
  QImage lastView_;
  QPoint lastScroll_;
  QImage pendingSave_;
};

}  // namespace ravelo
