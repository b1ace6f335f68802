#pragma once

#include <QImage>
#include <QRect>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>

class QFrame;
class QLineEdit;
class QMenu;
class QAction;
class QToolButton;

namespace ravelo {

namespace platform {
class GlobalHotKeys;
}

class TCppMagnifier;
class TFlatPanel;

// What the magnifier window uses of the main window.
struct TMagnifyHost {
  platform::GlobalHotKeys* HotKeys = nullptr;  // borrowed; null: no hot keys
  int LensHotKeyId = 0;
  int ColorHotKeyId = 0;
  // Stores the screen rectangle under the lens as a new capture.
  std::function<void(const QRect&)> CaptureLens;
  // The monitor the lens reads in several-monitor mode; nullopt for the whole screen.
  std::function<std::optional<QRect>()> CurrentMonitor;
};

// The magnifier window: the lens and, below it, the colour under the cursor. While it is open
// the lens key stores the screen under the lens as a capture and the colour key puts the
// colour's record on the clipboard and appends it to the captured colours. A parentless window
// that stays on top, so that it does not go with the main window when that is minimised. Its
// owner frees it once it has closed; it releases its hot keys when it is freed.
class TFormMagnify : public QWidget {
  Q_OBJECT

 public:
  explicit TFormMagnify(TMagnifyHost host);
  ~TFormMagnify() override;

  TCppMagnifier* Magnifier() const { return magnifier_; }
  QMenu* PopupMenu() const { return popupMenu_; }
  // The colour shown (0x00RRGGBB).
  std::uint32_t ShownColor() const { return color_; }

  // Above every window at its place and size, shown.
  void ShowTopmost();
  // A hot key of the host's ids was pressed.
  void HotKeyPressed(int id);
  void PopZoomLevelClick(QAction* item);
  // The lens control's size becomes a multiple of the zoom, the window growing to it.
  void SnapSizeToZoom();
  void BtnMinimizzaLenteClick();
  void BtnMinimizzaColoreClick();
  // After every lens refresh: the overlays and the colour under the cursor.
  void MagnifierTimerPaint();
  // The colour record of the colour shown at the last cursor position, onto the clipboard and
  // the captured colours.
  void HotKeyColoreHotKey();

 signals:
  // The window has closed; it is still there, for its owner to free.
  void Closed();

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void SetupHotKeys();
  // The window's height for its titles, the lens body of that height (0 while collapsed) and
  // the colour panel as it is.
  void FitToPanels(int lensBody);
  void ShowColorUnderCursor();
  void PaintCursorOverlay();

  TMagnifyHost host_;
  TCppMagnifier* magnifier_;
  QFrame *pnlLens_, *pnlMagnifier_, *pnlColorInfo_, *pnlCntColore_, *pnlColor_;
  TFlatPanel *pnlTtlLente_, *pnlTtlColore_;
  QLineEdit *editR_, *editG_, *editB_, *editHtml_;
  QMenu* popupMenu_;
  QAction *popMostraCursore_, *popMostraHotSpot_;
  QImage hotspot_;
  std::uint32_t color_ = 0;
  int lensHeight_ = 0;
  int colorHeight_ = 0;
  bool snapping_ = false;
};

// The magnifier window while one exists, set and cleared by its owner; it never owns the window.
extern TFormMagnify* FormMagnify;

}  // namespace ravelo
