#pragma once

#include <cstdint>
#include <vector>

#include <QImage>
#include <QPoint>
#include <QSize>

// The whole-page capture put together from views of the page scrolled piece by piece: the
// browser draws only what its view shows, so a page taller than the view is scrolled and
// each view copied into its place.
namespace ravelo {

// The largest whole-page bitmap: each side and the pixel count stay below what the imaging
// code accepts and what the main program reads back.
inline constexpr int kMaxPageSide = 16384;
inline constexpr std::int64_t kMaxPagePixels = std::int64_t{1} << 26;

// Sizes in view pixels: the page's scroll size, the part of the view the page shows (the
// view without its scroll bars) and the whole view.
struct TPageMetrics {
  QSize Page;
  QSize Client;
  QSize View;
};

struct TPagePlan {
  // The bitmap: the page, cut to the caps, with the view's scroll-bar strips beside it.
  QSize Size;
  // The part of the page captured.
  QSize PagePart;
  // True when the page is larger than the caps allow.
  bool Cut = false;
  // Where the page is scrolled for each piece, row by row.
  std::vector<QPoint> Scrolls;
};

TPagePlan PlanPageCapture(const TPageMetrics& metrics, int maxSide = kMaxPageSide,
                          std::int64_t maxPixels = kMaxPagePixels);

// Copies one view into the bitmap: the view's page part at the scroll position the browser
// really took (it stops at the page's end), its scroll-bar strips at the bitmap's edges.
void PlaceView(QImage& bitmap, const TPagePlan& plan, const TPageMetrics& metrics, const QImage& view,
               QPoint scrolled);

}  // namespace ravelo
