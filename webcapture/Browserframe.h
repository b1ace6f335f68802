#pragma once

#include <QWidget>

class QWebEngineView;

namespace ravelo {

// The browser's view in a frame of its own size, through which the desktop's accessibility
// interface sees the page's vertical scroll as a scroll bar: where the page stands, how far it
// goes, and a way to move it that returns once the page is there. (The engine gives the page
// no scroll bar, and its view's own accessible must stay the engine's.)
class TBrowserFrame : public QWidget {
  Q_OBJECT

 public:
  explicit TBrowserFrame(QWidget* parent = nullptr);

  QWebEngineView* View() const { return view_; }
  // The page's scroll offset from its top, and the largest it can take, in CSS pixels.
  double PageTop() const;
  double PageBottomMost() const;
  // The width of the page's own vertical scroll bar in the view, in device pixels; 0 for none.
  int PageScrollBarWidth() const;
  // Scrolls the page at once (never smoothly) and waits, briefly, until the view has it there,
  // so that PageTop() never gives a place the page has not reached; false when it did not get
  // there in time.
  bool ScrollPageTo(double top);

 private:
  // Takes what the page said of its place and its scroll bar: [scrollY, bar width in CSS px].
  void Measured(const QVariant& result);

  QWebEngineView* view_;
  double scrollBarCss_ = 0;
};

}  // namespace ravelo
