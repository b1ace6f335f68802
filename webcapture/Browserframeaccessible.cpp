/*
 * Gives accessibility clients a scroll bar for the web page, which they can read and set as a
 * value. Qt asks the installed factory for an interface to a TBrowserFrame and gets a pane, which
 * creates the bar, registers it with Qt's accessibility cache and lists it after the frame's real
 * children. Reading or setting the bar's value goes to the frame, which asks the page by script
 * and runs an event loop while it waits, so these calls can take noticeable time and other events
 * are handled meanwhile.
 */
#include "webcapture/Browserframeaccessible.h"

#include <QAccessibleWidget>
#include <QPointer>
#include <QWindow>
#include <algorithm>

#include "webcapture/Browserframe.h"

namespace ravelo {
namespace {

// Chromium's move for one press of an arrow key, in CSS pixels.
constexpr double kLineStep = 40;

// The page's vertical scroll bar, drawn by the engine at the view's right edge (a strip of a
// pixel where the page shows none).
class TPageScrollBarAccessible final : public QAccessibleInterface, public QAccessibleValueInterface {
 public:
  // Keeps only a guarded pointer to the frame: a client may still hold this interface after the
  // frame is gone, so the methods that use the frame test it first.
  explicit TPageScrollBarAccessible(TBrowserFrame* frame) : frame_(frame) {}

  // Turns false by itself when the frame is destroyed, as QPointer then becomes null; this tells
  // Qt to stop using the interface.
  bool isValid() const override { return frame_ != nullptr; }
  // No QObject stands behind the bar, so Qt cannot find its interface by object; that is why the
  // pane registers it by hand and keeps its id.
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return frame_ ? frame_->window()->windowHandle() : nullptr; }
  // Asks Qt for the frame's interface rather than storing it: the answer comes from Qt's cache,
  // and a frame that is gone gives nullptr.
  QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(frame_.data()); }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* focusChild() const override { return nullptr; }
  QString text(QAccessible::Text t) const override {
    // The value as text goes through currentValue(), so this too asks the page and may wait for
    // it. Other kinds of text are empty.
    return t == QAccessible::Value ? QString::number(currentValue().toDouble()) : QString();
  }
  void setText(QAccessible::Text, const QString&) override {}
  QAccessible::Role role() const override { return QAccessible::ScrollBar; }
  QAccessible::State state() const override {
    QAccessible::State state;
    state.invisible = !frame_ || !frame_->isVisible();
    return state;
  }
  QRect rect() const override {
    if (!frame_) return {};
    // At least one pixel, so that a page without a bar still has a strip that can be found, and at
    // most half the frame. In a frame 800 wide, a bar of 15 stays 15 and one of 0 becomes 1. The
    // inner max keeps the upper bound at 1 or more for a very narrow frame, since std::clamp needs
    // its bounds in order.
    const int width = std::clamp(frame_->PageScrollBarWidth(), 1, std::max(1, frame_->width() / 2));
    // Clients expect screen coordinates. In a frame 800 wide with a bar of 15, the strip starts
    // 785 from the frame's left edge and runs its full height.
    return QRect(frame_->mapToGlobal(QPoint(frame_->width() - width, 0)), QSize(width, frame_->height()));
  }
  void* interface_cast(QAccessible::InterfaceType type) override {
    // Qt finds the value methods only through this cast. The static_cast matters: the value
    // interface is the second base and lies at another address than this object's first base, and
    // a void pointer would carry the wrong one.
    return type == QAccessible::ValueInterface ? static_cast<QAccessibleValueInterface*>(this) : nullptr;
  }

  // Asks the page afresh; when it does not answer within the frame's read wait, the last offset it
  // told is given.
  QVariant currentValue() const override { return frame_ ? frame_->PageTop() : 0.0; }
  // Returns once the page has drawn at the new place or the frame's wait is over. The interface
  // has no result to give, so a client learns where the page ended up by reading the value again.
  void setCurrentValue(const QVariant& value) override {
    // The largest offset is asked of the page at this moment, since pages grow and shrink. With a
    // largest offset of 2400, a request for 9000 goes to 2400 and one for -5 to 0. The page's
    // script never tells a largest offset below 0, which keeps the bounds in order.
    if (frame_) frame_->ScrollPageTo(std::clamp(value.toDouble(), 0.0, frame_->PageBottomMost()));
  }
  QVariant maximumValue() const override { return frame_ ? frame_->PageBottomMost() : 0.0; }
  QVariant minimumValue() const override { return 0.0; }
  QVariant minimumStepSize() const override { return kLineStep; }

 private:
  QPointer<TBrowserFrame> frame_;
};

// The frame: the browser's view, then the page's scroll bar.
class TBrowserFrameAccessible final : public QAccessibleWidget {
 public:
  // bar_ is declared before barId_ and so is set first; registering needs the finished pointer.
  // From then on the cache owns the bar, and barId_ is the handle by which it is given up.
  explicit TBrowserFrameAccessible(TBrowserFrame* frame)
      : QAccessibleWidget(frame, QAccessible::Pane),
        bar_(new TPageScrollBarAccessible(frame)),
        barId_(QAccessible::registerAccessibleInterface(bar_)) {}
  // Takes the bar out of the cache and deletes it. Deleting bar_ as well would free it twice.
  ~TBrowserFrameAccessible() override { QAccessible::deleteAccessibleInterface(barId_); }
  TBrowserFrameAccessible(const TBrowserFrameAccessible&) = delete;
  TBrowserFrameAccessible& operator=(const TBrowserFrameAccessible&) = delete;

  // The bar is no child widget, so the base class does not count it. Count, child and indexOfChild
  // must agree on its place, or clients walking the tree miss it or run past the end.
  int childCount() const override { return QAccessibleWidget::childCount() + 1; }
  QAccessibleInterface* child(int index) const override {
    // The bar comes after the widgets: with the view as the only child, index 0 is the view and 1
    // the bar. Other indexes, those out of range too, are left to the base class.
    return index == QAccessibleWidget::childCount() ? bar_ : QAccessibleWidget::child(index);
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    return child == bar_ ? QAccessibleWidget::childCount() : QAccessibleWidget::indexOfChild(child);
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    // The bar is asked first because the view fills the frame and lies under the same strip; the
    // base class would answer with the view there. Both the point and the bar's rectangle are in
    // screen coordinates.
    return bar_->rect().contains(x, y) ? bar_ : QAccessibleWidget::childAt(x, y);
  }

 private:
  // Owned by the accessibility cache, under barId_.
  TPageScrollBarAccessible* bar_;
  QAccessible::Id barId_;
};

// Qt calls this for objects of many classes. nullptr means that this factory has nothing for the
// object, and Qt goes on looking elsewhere; an interface that is returned belongs to Qt's cache.
// The class name is not needed, as the cast tells.
QAccessibleInterface* BrowserFrameAccessible(const QString&, QObject* object) {
  auto* frame = qobject_cast<TBrowserFrame*>(object);
  return frame ? new TBrowserFrameAccessible(frame) : nullptr;
}

}  // namespace

// Called by the constructor of TBrowserFrame, so it runs again with further frames; Qt knows the
// factory by its function pointer and keeps it once.
void InstallBrowserFrameAccessible() { QAccessible::installFactory(&BrowserFrameAccessible); }

}  // namespace ravelo
