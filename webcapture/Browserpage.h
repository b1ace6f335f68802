#pragma once

#include <QImage>
#include <QWebEnginePage>
#include <map>
#include <vector>

#include "webcapture/Capturescript.h"

class QQuickWidget;
class QWebEngineView;

namespace ravelo {

// The browser's page. Each of its documents, in every frame, gets the capture's probe as it is
// created; it passes on what the capture's helper logs in the page; the page's own console
// messages go their usual way. It knows what the engine still loads for the document shown,
// whatever asked for it: the requests the engine makes, less those the documents' probes
// saw end, and whether the document asked for last is there yet.
class TBrowserPage : public QWebEnginePage {
  Q_OBJECT

 public:
  explicit TBrowserPage(QObject* parent = nullptr);

  // When the loads still under way were asked for, in milliseconds since the epoch.
  std::vector<qint64> LoadsUnderWay() const;
  // How long since a load began or ended or the document's own load went on, in milliseconds.
  qint64 LoadsQuietMs() const;
  // Whether the document the latest navigation asked for is there, with its body (or parsed):
  // until then the browser shows the page before it, or nothing.
  bool DocumentArrived() const { return documentArrived_; }

 signals:
  void CaptureScriptMessage(const ravelo::TCaptureScriptMessage& message);
  // A load began or ended.
  void LoadsChanged();

 protected:
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                const QString& source) override;

 private:
  class TRequestWatch;

  void Requested(const QUrl& url, bool newDocument);
  void Loaded(const QString& url);

  // The address of each load under way and when it was asked for; when a load last began or
  // ended or the document's own load went on.
  std::multimap<QString, qint64> loads_;
  qint64 loadNews_ = 0;
  bool documentArrived_ = false;
};

// The widget the browser draws the page into: a new one comes with each renderer, and the old
// one may linger hidden. Null before the browser has drawn.
QQuickWidget* BrowserSurface(const QWebEngineView& view);

// The view as the browser last drew it, in device pixels, scroll bars included: opaque, in a
// 32-bit format whose pixels read as RGB32's (RGB32 or ARGB32, premultiplied or not).
QImage GrabBrowserView(QWebEngineView& view);

}  // namespace ravelo
