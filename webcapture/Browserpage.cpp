/*
 * Keeps account of what the engine is loading for the page and relays what the capture's scripts
 * log in it. A request seen by TRequestWatch adds an entry through Requested; the probe in the
 * document reports its end on the console, where javaScriptConsoleMessage hands it to Loaded,
 * which removes the entry. A new main document empties the account. The two free functions find
 * the widget the page is drawn into and copy its picture.
 */
#include "webcapture/Browserpage.h"

#include <QDateTime>
#include <QQuickWidget>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

namespace ravelo {
namespace {

// Loads are matched by their address without its fragment, as the documents tell them.
QString LoadKey(const QUrl& url) { return url.toString(QUrl::RemoveFragment | QUrl::FullyEncoded); }

}  // namespace

// Sees every request the engine makes for the page: the loads a document awaits (pictures,
// fonts, styles, scripts, fetches, streams, frames' documents) are counted; a new document of
// the page's own starts the count afresh. Requests the documents never see end (workers',
// favicons, pings) are not counted.
class TBrowserPage::TRequestWatch : public QWebEngineUrlRequestInterceptor {
 public:
  // The page is also the parent, so Qt deletes the watch along with it and the reference does not
  // outlive its page.
  explicit TRequestWatch(TBrowserPage& page) : QWebEngineUrlRequestInterceptor(&page), page_(page) {}

  // Only looks on: info is left as it is, so requests are neither blocked nor redirected.
  void interceptRequest(QWebEngineUrlRequestInfo& info) override {
    switch (info.resourceType()) {
      case QWebEngineUrlRequestInfo::ResourceTypeMainFrame:
        // True marks a new document of the page itself. Frames' documents, below, are ordinary
        // loads of the document around them and must not empty the account.
        page_.Requested(info.requestUrl(), true);
        break;
      case QWebEngineUrlRequestInfo::ResourceTypeSubFrame:
      case QWebEngineUrlRequestInfo::ResourceTypeStylesheet:
      case QWebEngineUrlRequestInfo::ResourceTypeScript:
      case QWebEngineUrlRequestInfo::ResourceTypeImage:
      case QWebEngineUrlRequestInfo::ResourceTypeFontResource:
      case QWebEngineUrlRequestInfo::ResourceTypeSubResource:
      case QWebEngineUrlRequestInfo::ResourceTypeObject:
      case QWebEngineUrlRequestInfo::ResourceTypeMedia:
      case QWebEngineUrlRequestInfo::ResourceTypeXhr:
        page_.Requested(info.requestUrl(), false);
        break;
      default:
        break;
    }
  }

 private:
  TBrowserPage& page_;
};

TBrowserPage::TBrowserPage(QObject* parent) : QWebEnginePage(parent) {
  // Set before anything can be loaded into the page, so that the first document's requests are
  // seen as well.
  setUrlRequestInterceptor(new TRequestWatch(*this));
  QWebEngineScript probe;
  probe.setName(QStringLiteral("ravelo-probe"));
  probe.setSourceCode(CaptureProbeScript());
  // The probe replaces the page's timer and request functions, so it has to run before a script of
  // the page can call them or keep a reference to the originals.
  probe.setInjectionPoint(QWebEngineScript::DocumentCreation);
  // Functions replaced in an isolated world would not be the ones the page calls; the probe has to
  // share the page's own world.
  probe.setWorldId(QWebEngineScript::MainWorld);
  // Frames need it too: their requests are counted here, and without a probe inside them nobody
  // would report those loads as ended.
  probe.setRunsOnSubFrames(true);
  scripts().insert(probe);
  // Progress of the document's own load counts as news, though it changes no entry in loads_;
  // without this a slow main document would look quiet.
  connect(this, &QWebEnginePage::loadProgress, this, [this] { loadNews_ = QDateTime::currentMSecsSinceEpoch(); });
}

// The times come in the order of the addresses, as the map is sorted by them, not from oldest to
// newest. A caller that wants the oldest has to look for the smallest.
std::vector<qint64> TBrowserPage::LoadsUnderWay() const {
  std::vector<qint64> since;
  for (const auto& load : loads_) since.push_back(load.second);
  return since;
}

// Before the first news loadNews_ is 0, so the result is the whole time since the epoch, which
// passes for a very long quiet. It uses the wall clock, as the times of LoadsUnderWay do, so the
// two can be compared.
qint64 TBrowserPage::LoadsQuietMs() const { return QDateTime::currentMSecsSinceEpoch() - loadNews_; }

// Runs as a request is made, before its outcome is known.
void TBrowserPage::Requested(const QUrl& url, bool newDocument) {
  loadNews_ = QDateTime::currentMSecsSinceEpoch();
  if (newDocument) {
    // What was still loading belonged to the document being left. A late report of its end finds
    // no entry in Loaded and changes nothing, unless the new document has asked for the same
    // address.
    loads_.clear();
    documentArrived_ = false;
  } else {
    // The same address may be asked for more than once at a time, and each request gets its own
    // entry: two requests for a.png need two reports of an end before the page counts as loaded.
    loads_.emplace(LoadKey(url), QDateTime::currentMSecsSinceEpoch());
  }
  emit LoadsChanged();
}

void TBrowserPage::Loaded(const QString& url) {
  // Both sides go through LoadKey, so page.html#a as requested and page.html as reported meet
  // under one key.
  const auto load = loads_.find(LoadKey(QUrl(url)));
  // Ends of loads that were not counted, or that were dropped with an earlier document, are no
  // news: neither the time nor the signal is touched.
  if (load == loads_.end()) return;
  // Erases by iterator, which removes one entry. Erasing by key would drop the other requests for
  // that address as well, though they are still under way.
  loads_.erase(load);
  loadNews_ = QDateTime::currentMSecsSinceEpoch();
  emit LoadsChanged();
}

// The console is the way the scripts in the page report back. Lines of the scripts' form are used
// here and go no further; others are left to the base class.
void TBrowserPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                            const QString& source) {
  TCaptureScriptMessage parsed;
  if (ParseCaptureScriptMessage(message, parsed)) {
    if (parsed.What == QLatin1String("loaded")) {
      Loaded(parsed.Data.value(QStringLiteral("url")).toString());
    } else if (parsed.What == QLatin1String("document")) {
      // Emits no signal, LoadsChanged included: whoever waits for the document has to ask
      // DocumentArrived() again.
      documentArrived_ = true;
      loadNews_ = QDateTime::currentMSecsSinceEpoch();
    } else {
      // The remaining kinds, such as view, quiet, prepass or restored, are answers to calls of the
      // helper and carry the number the call was given.
      emit CaptureScriptMessage(parsed);
    }
    return;
  }
  QWebEnginePage::javaScriptConsoleMessage(level, message, line, source);
}

// The focus proxy is the surface of the renderer in use. When it is not a QQuickWidget, the first
// visible one among the view's children is taken; the visibility test passes over a surface left
// behind by an earlier renderer.
QQuickWidget* BrowserSurface(const QWebEngineView& view) {
  if (auto* quick = qobject_cast<QQuickWidget*>(view.focusProxy())) return quick;
  for (auto* quick : view.findChildren<QQuickWidget*>())
    if (quick->isVisible()) return quick;
  return nullptr;
}

// Reads the surface's framebuffer where there is one; before the browser has drawn, the widget
// itself is rendered instead, so the caller still gets an image.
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
  // Makes one unit of the image one device pixel. A view of 800 by 600 at a ratio of 1.5 is
  // grabbed as 1200 by 900, and with the ratio left at 1.5 Qt would treat it as 800 by 600 when
  // painting it.
  grabbed.setDevicePixelRatio(1);
  return grabbed;
}

}  // namespace ravelo
