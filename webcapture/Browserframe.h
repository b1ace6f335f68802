#pragma once

#include <QPointer>
#include <QVariant>
#include <QWebEngineView>
#include <QWidget>
#include <optional>

namespace ravelo {

// The browser's view in a frame of its own size, through which the desktop's accessibility
// interface sees the page's vertical scroll as a scroll bar: where the page stands, how far it
// goes, and a way to move it that returns once the page is there. (The engine gives the page
// no scroll bar, and its view's own accessible must stay the engine's.)
class TBrowserFrame : public QWidget {
  Q_OBJECT

 public:
  explicit TBrowserFrame(QWidget* parent = nullptr);

  QWebEngineView* View() const { return view_.data(); }
  // The page's scroll offset from its top, and the largest it can take, in CSS pixels, as the
  // page tells them (the last it told when it does not answer at once).
  double PageTop();
  double PageBottomMost();
  // The width of the page's own vertical scroll bar in the view, in device pixels; 0 for none.
  int PageScrollBarWidth() const;
  // Scrolls the page at once (never smoothly) and waits, briefly, until the page has drawn a
  // frame there; false when the page did not answer, or draw, in time.
  bool ScrollPageTo(double top);

 private:
  // What the page answers `script` with, if it does within `waitMs`: [scrollY, its largest, bar
  // width in CSS px, the last move drawn, the last move made]; taken in as it comes.
  std::optional<QVariantList> Ask(const QString& script, int waitMs);
  void Measured(const QVariantList& place);

  // Deleted by its window, ahead of the frame, as it goes.
  QPointer<QWebEngineView> view_;
  double top_ = 0, bottomMost_ = 0, scrollBarCss_ = 0;
};

}  // namespace ravelo
