#pragma once

#include <QString>
#include <QVariantMap>

// The helper a whole-page capture puts into the page. It runs in a script world of its own,
// apart from the page's scripts, and works on the page's document: it finds what scrolls (the
// document, or else the largest scrolling element of the view), brings the page through its
// whole height so that what it reveals on scroll is there, keeps fixed and sticky elements
// from repeating in every view, scrolls to each view, waits for it to settle and paints the
// view's mark, counts the page's own changes, and at the end puts the page back as it was.
//
// Its calls (each returns null when the helper is not in the page, after a navigation):
//   __ravelo.start(viewMs, budgetMs) {scale}: the scale; a view settles within viewMs, all
//                                    views together within budgetMs
//   __ravelo.bringIn(id, boundMs)    from the top to the end, one view a frame, within boundMs,
//                                    unless nothing in the page could tell; logs "brought id {}"
//                                    once done
//   __ravelo.prepass(id, boundMs)    from where the page is to its end and back to its top;
//                                    logs "prepass id {timedOut}" once done
//   __ravelo.measure(cellCss)        the sizes, the captured part of the view ("region",
//                                    [x, y, w, h] in CSS pixels, null for the whole view),
//                                    whether the mark stands where it should ("markOk") and the
//                                    count of the page's changes so far ("touched")
//   __ravelo.view(id, x, y, first, last, thorough)
//                                    logs "view id {x, y, w, h, frames, footer, touched,
//                                    unsettled, moved, changed}" once the view has settled and
//                                    shows mark id; frames are the rectangles of other origins'
//                                    frames in the view, footer the top of the footers shown in
//                                    a last view, unsettled what still moved when a bound was
//                                    spent (null when nothing did): {images: [hosts],
//                                    imageRows: the rows of those pictures ([[top, bottom], ...],
//                                    CSS pixels from the page's top), motion, waiting,
//                                    changing}; moved: the page scrolled itself away
//                                    (the mark is not drawn); changed: the rows of what the page
//                                    changed or loaded since the last log ([[top, bottom], ...],
//                                    CSS pixels from the page's top). Should the page move
//                                    itself while the mark is shown, the mark goes and
//                                    "moved id {x, y}" is logged, with where the page went.
//   __ravelo.quiet(id, settleMs, boundMs)
//                                    logs "quiet id {touched, w, h, changed, changing}" once
//                                    every part of the page has been quiet settleMs since the
//                                    helper last brought it into the view or it last changed
//                                    (at once when the page is still), or once boundMs have
//                                    passed; changing: then the rows that changed within the
//                                    last settleMs or move ([[top, bottom], ...], CSS)
//   __ravelo.still()                 whether the page can neither tell its parts coming into
//                                    the view nor change by itself (no timers, requests,
//                                    workers, sockets, channels, loads, finite animations)
//   __ravelo.loads(since)            the loads the engine has under way for the page: when each
//                                    was asked for, in ms since the epoch
//   __ravelo.clearMark()             takes the mark away
//   __ravelo.restore(id, mark)       puts the page back as it was, scrolled where the user had
//                                    it, with mark drawn (none for -1); logs "restored id {}"
//   __ravelo.resume()                holds the page again for more views after restore
//   __ravelo.finish()                takes the mark away and the helper out of the page
namespace ravelo {

// The helper's source: installs window.__ravelo in the world it runs in.
QString CaptureScript();

// What the helper needs of the page's own world, put there as each document is created, before
// the page's scripts run: it knows whether the page keeps anything scheduled or under way, so
// that a page with nothing at work is not watched for late content, and follows the timers and
// requests the page starts in reaction to the capture's scrolling, so that a view waits for them.
// In every frame it logs each load the document's engine finished: "loaded 0 {url}"; the top
// document logs "document 0 {}" once it has its body or is parsed.
QString CaptureProbeScript();

// A call of the helper, or null when it is not there: "window.__ravelo ? __ravelo.<call> : null".
QString CaptureScriptCall(const QString& call);

// What the helper logs: "\x01ravelo <what> <number> <JSON>".
inline constexpr const char* kCaptureScriptMessage = "\x01ravelo ";

struct TCaptureScriptMessage {
  QString What;
  int Number = 0;
  QVariantMap Data;
};

// The message in a console line, or false when the line is not the helper's.
bool ParseCaptureScriptMessage(const QString& line, TCaptureScriptMessage& message);

}  // namespace ravelo
