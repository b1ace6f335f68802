#pragma once

#include <QImage>
#include <QWebEnginePage>

#include "webcapture/Capturescript.h"

class QQuickWidget;
class QWebEngineView;

namespace ravelo {

// The browser's page. Each of its documents gets the capture's probe as it is created; it
// passes on what the capture's helper logs in the page; the page's own console messages go
// their usual way.
class TBrowserPage : public QWebEnginePage {
  Q_OBJECT

 public:
  explicit TBrowserPage(QObject* parent = nullptr);

 signals:
  void CaptureScriptMessage(const ravelo::TCaptureScriptMessage& message);

 protected:
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                const QString& source) override;
};

// The widget the browser draws the page into: a new one comes with each renderer, and the old
// one may linger hidden. Null before the browser has drawn.
QQuickWidget* BrowserSurface(const QWebEngineView& view);

// The view as the browser last drew it, in device pixels, scroll bars included: opaque, in a
// 32-bit format whose pixels read as RGB32's (RGB32 or ARGB32, premultiplied or not).
QImage GrabBrowserView(QWebEngineView& view);

}  // namespace ravelo
