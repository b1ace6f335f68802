#pragma once

#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QTimer>
#include <cstdint>
#include <memory>
#include <vector>

#include "capture/Pickform.h"

namespace ravelo {

// The marching-ants frame of the selection forms: the four edges between two corners, walked
// pixel by pixel, repeat five white pixels and three red ones; each timer tick moves the
// pattern on by two pixels.
class TRubberBand {
 public:
  struct Pixel {
    QPoint at;
    bool white;
  };

  // The pixels of the edges from the start corner to (moving x, start y), to the moving
  // corner, to (start x, moving y) and back, each edge without its last point (which the next
  // edge starts with); none when the corners are equal.
  static std::vector<Pixel> Pixels(QPoint start, QPoint moving, std::uint8_t startByte);
  // The next tick's start byte: shifted right by 2, 0 becoming 128 (128, 32, 8, 2, 128 ...).
  static std::uint8_t NextStartByte(std::uint8_t startByte);

  QPoint Start() const { return start_; }
  QPoint Moving() const { return moving_; }
  std::uint8_t StartByte() const { return startByte_; }
  void SetCorners(QPoint start, QPoint moving);
  void Tick() { startByte_ = NextStartByte(startByte_); }
  // The one-pixel ring the frame lies on, with the pixel on either side of it: what must be
  // painted again when the frame moves.
  QRegion Ring() const;
  void Paint(QPainter& painter) const;

 private:
  QPoint start_, moving_;
  std::uint8_t startByte_ = 128;
};

// A pick form with a marching-ants frame drawn with the left button. A press of any button
// starts the frame at its point; moving with the left button held drags the moving corner; a
// release of the left button hands the selection to Released(). In show-only mode the frame
// stays where SetBand put it and the mouse only ends the form.
class TBandForm : public TPickForm {
  Q_OBJECT

 public:
  explicit TBandForm(QWidget* parent = nullptr);

  // The last selection, corners normalised, in the form's coordinates.
  const QRect& Selection() const { return selection_; }
  const TRubberBand& Band() const { return band_; }
  // The selection cut out of the frozen copy by FinishWithCut; the caller owns it.
  std::unique_ptr<TRawBMP> TakeCut() { return std::move(cut_); }

 protected:
  void SetShowOnly(bool showOnly) { showOnly_ = showOnly; }
  void SetBand(QPoint start, QPoint moving);
  virtual void Released() = 0;
  // Cuts the selection out of the frozen copy and ends the form with kResultOk; a selection
  // without a size (a click without a drag) cancels instead.
  void FinishWithCut();

  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  TRubberBand band_;
  QRect selection_;
  std::unique_ptr<TRawBMP> cut_;
  QTimer timer_;
  bool showOnly_ = false;
};

}  // namespace ravelo
