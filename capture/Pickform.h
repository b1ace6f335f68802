#pragma once

#include <QPixmap>
#include <QRect>
#include <QWidget>
#include <memory>

#include "imaging/Rawbmp.h"

class QEventLoop;

namespace ravelo {

namespace platform {
class InputGrab;
}

// Shows a window and handles events until the X server has put it on the screen (at most a
// couple of seconds).
void ShowExposed(QWidget& widget);

// The base of the full-screen pick forms: a window outside the window manager's control that
// covers one screen rectangle with a frozen copy of it, holds the pointer and the keyboard
// while it is shown, and runs a modal loop until a pick ends it. Escape and closing the window
// cancel the pick.
class TPickForm : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kResultNone = 0;
  static constexpr int kResultOk = 1;
  static constexpr int kResultCancel = 2;

  explicit TPickForm(QWidget* parent = nullptr);
  ~TPickForm() override;

  // Shows the form and returns the result that ended it.
  int ShowModal();
  int ModalResult() const { return result_; }
  // True while the modal loop runs with the pointer held (a pick can be made).
  bool Ready() const;

 protected:
  // Covers the screen rectangle `area` with `image`, a copy of it (a missing image shows
  // black).
  void Freeze(const QRect& area, std::unique_ptr<TRawBMP> image);
  // Covers the screen rectangle with a grab of it, taken once the screen is clear of the
  // menus (ClearScreenForGrab).
  void FreezeScreen(const QRect& area);
  const TRawBMP& Frozen() const { return *frozen_; }
  const QRect& Area() const { return area_; }
  // Ends the modal loop with the result.
  void Finish(int result);

  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void HoldInput();

  std::unique_ptr<TRawBMP> frozen_;
  QPixmap picture_;
  QRect area_;
  int result_ = kResultNone;
  QEventLoop* loop_ = nullptr;
  std::unique_ptr<platform::InputGrab> grab_;
};

}  // namespace ravelo
