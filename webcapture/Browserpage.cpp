#include "webcapture/Browserpage.h"

#include <QQuickWidget>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

namespace ravelo {

TBrowserPage::TBrowserPage(QObject* parent) : QWebEnginePage(parent) {
  QWebEngineScript probe;
  probe.setName(QStringLiteral("ravelo-probe"));
  probe.setSourceCode(CaptureProbeScript());
  probe.setInjectionPoint(QWebEngineScript::DocumentCreation);
  probe.setWorldId(QWebEngineScript::MainWorld);
  probe.setRunsOnSubFrames(false);
  scripts().insert(probe);
}

void TBrowserPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                            const QString& source) {
  TCaptureScriptMessage parsed;
  if (ParseCaptureScriptMessage(message, parsed)) {
    emit CaptureScriptMessage(parsed);
    return;
  }
  QWebEnginePage::javaScriptConsoleMessage(level, message, line, source);
}

QQuickWidget* BrowserSurface(const QWebEngineView& view) {
  if (auto* quick = qobject_cast<QQuickWidget*>(view.focusProxy())) return quick;
  for (auto* quick : view.findChildren<QQuickWidget*>())
    if (quick->isVisible()) return quick;
  return nullptr;
}

QImage GrabBrowserView(QWebEngineView& view) {
  QImage grabbed;
  if (auto* quick = BrowserSurface(view))
    grabbed = quick->grabFramebuffer();
  else
    grabbed = view.grab().toImage();
  // The view is opaque: its 32-bit formats hold their colours as RGB32 does.
  if (grabbed.format() != QImage::Format_RGB32 && grabbed.format() != QImage::Format_ARGB32_Premultiplied &&
      grabbed.format() != QImage::Format_ARGB32)
    grabbed = grabbed.convertToFormat(QImage::Format_RGB32);
  grabbed.setDevicePixelRatio(1);
  return grabbed;
}

}  // namespace ravelo
