#include "webcapture/Pagecapture.h"

#include <QPainter>
#include <algorithm>

namespace ravelo {

TPagePlan PlanPageCapture(const TPageMetrics& metrics, int maxSide, std::int64_t maxPixels) {
  TPagePlan plan;
  const QSize client(std::max(1, metrics.Client.width()), std::max(1, metrics.Client.height()));
  const QSize bars(std::max(0, metrics.View.width() - client.width()),
                   std::max(0, metrics.View.height() - client.height()));
  const int pageWidth = std::max(client.width(), metrics.Page.width());
  const int pageHeight = std::max(client.height(), metrics.Page.height());
  const int width = std::min(pageWidth, maxSide - bars.width());
  const std::int64_t rowsByPixels = maxPixels / (width + bars.width()) - bars.height();
  const int height = static_cast<int>(std::min<std::int64_t>({pageHeight, maxSide - bars.height(), rowsByPixels}));
  plan.PagePart = QSize(width, height);
  plan.Size = plan.PagePart + bars;
  plan.Cut = width < pageWidth || height < pageHeight;
  for (int y = 0; y < height; y += client.height())
    for (int x = 0; x < width; x += client.width()) plan.Scrolls.emplace_back(x, y);
  return plan;
}

void PlaceView(QImage& bitmap, const TPagePlan& plan, const TPageMetrics& metrics, const QImage& view,
               QPoint scrolled) {
  const QSize client = metrics.Client;
  QPainter painter(&bitmap);
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  const QRect part = QRect(QPoint(0, 0), plan.PagePart);
  painter.setClipRect(part);
  painter.drawImage(scrolled, view, QRect(QPoint(0, 0), client));
  // The scroll bars: the right strip beside the rows this view shows, the bottom strip below
  // the columns it shows.
  painter.setClipping(false);
  const int right = plan.PagePart.width();
  const int bottom = plan.PagePart.height();
  const int rows = std::min(client.height(), bottom - scrolled.y());
  const int columns = std::min(client.width(), right - scrolled.x());
  if (rows > 0 && view.width() > client.width())
    painter.drawImage(QPoint(right, scrolled.y()), view, QRect(client.width(), 0, view.width() - client.width(), rows));
  if (columns > 0 && view.height() > client.height())
    painter.drawImage(QPoint(scrolled.x(), bottom), view,
                      QRect(0, client.height(), columns, view.height() - client.height()));
  if (view.width() > client.width() && view.height() > client.height())
    painter.drawImage(QPoint(right, bottom), view, QRect(QPoint(client.width(), client.height()), view.size()));
}

}  // namespace ravelo
